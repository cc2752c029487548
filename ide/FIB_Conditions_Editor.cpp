#include "ide/FIB_Conditions_Editor.h"

#include "controls/ExDDBGrid.h"
#include "designer/ColtnEdit.h"
#include "designer/Inspector.h"
#include "platform/db/DataLinks.h"
#include "platform/db/DataSet.h"
#include "platform/db/Fields.h"

TDataSet *TFieldNameProperty::FieldsDataSet() {
    TObject *obj = InstanceAt(0);
    // A grid column lists the fields of its grid's source.
    if (auto *column = dynamic_cast<ExDDBGrid::TColumn *>(obj))
        obj = column->Grid();
    PPropInfo p = obj ? GetPropInfo(obj, QStringLiteral("DataSource")) : nullptr;
    if (!p || !p->PropType || p->PropType->Kind != tkClass)
        return nullptr;
    auto *source = dynamic_cast<TDataSource *>(GetObjectProp(obj, p));
    return source ? source->DataSet() : nullptr;
}

void TFieldNameProperty::FillValueList(QStringList &List) {
    if (TDataSet *data = FieldsDataSet())
        for (Integer i = 0; i < data->FieldCount(); ++i)
            List << data->Fields()[i]->FieldName();
}

void TFieldNameProperty::TextToValue(const QString &Text) {
    TStringProperty::TextToValue(Text);
    // A collection item (a grid column) shows its new field in the open collection editors.
    auto *inspector = dynamic_cast<TCustomInspector *>(Inspector);
    if (auto *item = inspector ? dynamic_cast<TCollectionItem *>(inspector->SelectedObject(0)) : nullptr)
        RefreshCollectionItem(item->Collection(), item);
}
