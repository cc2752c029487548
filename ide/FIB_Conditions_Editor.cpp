#include "ide/FIB_Conditions_Editor.h"

#include "controls/ExDDBGrid.h"
#include "designer/ColtnEdit.h"
#include "designer/Inspector.h"
#include "platform/db/DataLinks.h"
#include "platform/db/DataSet.h"
#include "platform/db/Fields.h"
#include "platform/fib/FIBDataSet.h"
#include "platform/fib/FIBDatabase.h"
#include "platform/fib/FIBDesignDialogs.h"
#include "platform/fib/FIBQuery.h"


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

// The pack's own catalogue reader: the same rules for the editors' lists and the pack's dialogs.
QStringList ReadCatalogNames(TFIBDatabase *Database, const QString &Sql) { return FIBCatalogNames(Database, Sql); }

namespace {
// The row's object as the inspector shows it: a nested row (the generator inside the auto-update options) belongs to
// the selected dataset.
TPersistent *FirstSelected(TPropertyEditor *Editor) {
    if (auto *i = dynamic_cast<TCustomInspector *>(Editor->Inspector))
        if (TPersistent *p = i->SelectedObject(0))
            return p;
    return Editor->InstanceAt(0);
}
} // namespace

void TFIBGenNameProperty::FillValueList(QStringList &List) {
    auto *data = dynamic_cast<TFIBDataSet *>(FirstSelected(this));
    if (!data)
        return;
    List << ReadCatalogNames(data->Database(),
                             QStringLiteral("SELECT RDB$GENERATOR_NAME from RDB$GENERATORS WHERE (RDB$SYSTEM_FLAG IS "
                                            "NULL) OR ((RDB$SYSTEM_FLAG = 0))"));
}

void TFIBStoredProcNameProperty::FillValueList(QStringList &List) {
    auto *proc = dynamic_cast<TpFIBStoredProc *>(FirstSelected(this));
    if (!proc)
        return;
    // Packaged procedures are left out: their names are not unique outside the package. System ones too.
    List << ReadCatalogNames(proc->Database(),
                             QStringLiteral("select rdb$procedure_name from rdb$procedures where rdb$package_name is "
                                            "null and coalesce(rdb$system_flag, 0) = 0"));
}

void TConditionsProperty::PerformEdit() {
    // The dialog stores into the list on OK and marks nothing modified.
    EditConditions(dynamic_cast<TConditions *>(GetObjectProp(EntryObject(0), Entry(0).PropInfo)));
}

void TFIBAutoUpdOptProperty::PerformEdit() {
    EditAutoUpdateOptions(dynamic_cast<TFIBCustomDataSet *>(InstanceAt(0)));
}
