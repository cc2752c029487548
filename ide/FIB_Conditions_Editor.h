#pragma once
// FIB_Conditions_Editor: the data-access property editors of the designer. TFieldNameProperty gives the DataField
// and FieldName rows of data controls and grid columns the field names of their data source's dataset.
#include "designer/InspectEditors.h"

class TDataSet;

class TFieldNameProperty : public TStringProperty {
public:
    using TStringProperty::TStringProperty;
    TEditorFlags EditorFlags() override { return 41; }
    void FillValueList(QStringList &List) override;
    void TextToValue(const QString &Text) override;
    // The dataset whose fields the row offers (through the object's, or a grid column's grid's, DataSource), or nil.
    TDataSet *FieldsDataSet();
};
