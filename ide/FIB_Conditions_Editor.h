#pragma once
// FIB_Conditions_Editor: the data-access property editors of the designer. TFieldNameProperty gives the DataField
// and FieldName rows of data controls and grid columns the field names of their data source's dataset; the
// generator and stored-procedure rows list the names the connected database holds.
#include "designer/InspectEditors.h"

class TDataSet;
class TFIBDatabase;

class TFieldNameProperty : public TStringProperty {
public:
    using TStringProperty::TStringProperty;
    TEditorFlags EditorFlags() override { return 41; }
    void FillValueList(QStringList &List) override;
    void TextToValue(const QString &Text) override;
    // The dataset whose fields the row offers (through the object's, or a grid column's grid's, DataSource), or nil.
    TDataSet *FieldsDataSet();
};

// The names in the first column of Sql's rows, right-trimmed (the catalogue pads them), in row order. Nothing when
// Database is nil or not connected: it is never connected here. A transaction of its own is started and ended.
QStringList ReadCatalogNames(TFIBDatabase *Database, const QString &Sql);

class TFIBGenNameProperty : public TStringProperty {
public:
    using TStringProperty::TStringProperty;
    TEditorFlags EditorFlags() override { return 41; }
    void FillValueList(QStringList &List) override;
};

class TFIBStoredProcNameProperty : public TStringProperty {
public:
    using TStringProperty::TStringProperty;
    TEditorFlags EditorFlags() override { return 41; }
    void FillValueList(QStringList &List) override;
};

// The Conditions row of a pack dataset: the ellipsis opens the pack's "Edit Conditions", which writes the list
// itself when closed with OK.
class TConditionsProperty : public TStringsProperty {
public:
    using TStringsProperty::TStringsProperty;
    void PerformEdit() override;
};

// The AutoUpdateOptions row: expands into the options, cannot be typed into, and its ellipsis opens the pack's
// options dialog for the first inspected dataset.
class TFIBAutoUpdOptProperty : public TClassProperty {
public:
    using TClassProperty::TClassProperty;
    TEditorFlags EditorFlags() override { return 78; }
    void PerformEdit() override;
};
