/*
 * Makes the controls, the grid columns and the dBase table known to a script interpreter and
 * serves the members it adds to them. RegisterModule hands over a factory; the TFunctions built
 * from it declares classes and members on the given TfsScript. From then on script calls come back
 * to the static CallMethod and GetProperty, which find the member by class and upper-case name.
 * They keep no state of their own and work only on the instance passed in.
 */
#include "engine/fs_iexctrlrtti.h"

#include "controls/ExDBCtrls.h"
#include "controls/ExDDBGrid.h"
#include "controls/ExStdCtrls.h"
#include "platform/dbf/Dbf.h"
#include "platform/script/ScriptObjects.h"
#include "platform/vcl/DialogsCommon.h"
#include "platform/vcl/Grids.h"
#include "platform/vcl/Mask.h"

namespace fs_iexctrlrtti {

TFunctions::TFunctions(TfsScript *AScript) : TfsRTTIModule(AScript) {
    TfsScript *s = AScript;
    // Set for the length of the registration and put back to null at the end, so that what is
    // added here is marked with this module and later additions are not.
    s->AddedBy = this;
    // A name registered before (the interpreter's own grids, masked edit and dialogs) is refused silently.
    auto add = [s](TClass k, const char *ancestor) { return fsAddClass(s, k, QString::fromLatin1(ancestor)); };
    add(TExEdit::ClassInfo(), "TEdit");
    add(TMaskEdit::ClassInfo(), "TWinControl");
    add(TExDBEdit::ClassInfo(), "TDBEdit");
    // Names TExDBEdit as ancestor, so it comes after the line that adds that class; the grid chain
    // further down also runs from base to derived.
    add(TButtonDBEdit::ClassInfo(), "TExDBEdit");
    add(ExDDBGrid::TColumnTitle::ClassInfo(), "TPersistent");
    add(TCustButtonEdit::ClassInfo(), "TWinControl");
    add(TButtonEdit::ClassInfo(), "TCustButtonEdit");
    add(ExDDBGrid::TColumn::ClassInfo(), "TCollectionItem");
    // A refused name gives null, and then the members are not added to the class already there.
    if (TfsClassVariable *k = add(TExDBGridColumns::ClassInfo(), "TCollection")) {
        k->AddMethod(QStringLiteral("function Add: TColumn"), CallMethod);
        k->AddMethod(QStringLiteral("procedure RebuildColumns"), CallMethod);
        k->AddMethod(QStringLiteral("procedure RestoreDefaults"), CallMethod);
        // Reading Columns[2] or Columns.Items[2] on such a collection reaches CallMethod as
        // ITEMS.GET with 2 in Params[0].
        k->AddDefaultProperty(QStringLiteral("Items"), QStringLiteral("Integer"), QStringLiteral("TColumn"), CallMethod,
                              true);
    }
    add(TExDDBGrid::ClassInfo(), "TWinControl");
    add(TFindDialog::ClassInfo(), "TCommonDialog");
    add(TReplaceDialog::ClassInfo(), "TCommonDialog");
    add(TPageSetupDialog::ClassInfo(), "TCommonDialog");
    if (TfsClassVariable *k = add(TDbf::ClassInfo(), "TDataSet"))
        k->AddProperty(QStringLiteral("RecordCount"), QStringLiteral("Integer"), GetProperty);
    // The interpreter's own module has the grids with Cells, ColWidths and RowHeights already.
    add(TCustomGrid::ClassInfo(), "TCustomControl");
    add(TCustomDrawGrid::ClassInfo(), "TCustomGrid");
    add(TDrawGrid::ClassInfo(), "TCustomDrawGrid");
    add(TStringGrid::ClassInfo(), "TDrawGrid");
    s->AddedBy = nullptr;
}

TfsValue TFunctions::CallMethod(void *Instance, TfsClassId ClassType, const QString &MethodName, TfsParams &Params) {
    auto *obj = static_cast<TObject *>(Instance);
    // Classes are compared by identity, so this must be the very class the methods were registered
    // on.
    if (ClassType == TExDBGridColumns::ClassInfo()) {
        auto *cols = dynamic_cast<TExDBGridColumns *>(obj);
        if (!cols)
            return TfsValue(0);
        if (MethodName == QLatin1String("ADD"))
            return fsObjectValue(cols->Add());
        if (MethodName == QLatin1String("ITEMS.GET"))
            return fsObjectValue(cols->Items(Integer(Params[0].AsInt64())));
        // The two procedures have no result and fall through to the 0 returned at the end, as an
        // unknown name does.
        if (MethodName == QLatin1String("REBUILDCOLUMNS"))
            cols->RebuildColumns();
        else if (MethodName == QLatin1String("RESTOREDEFAULTS"))
            cols->RestoreDefaults();
    }
    return TfsValue(0);
}

TfsValue TFunctions::GetProperty(void *Instance, TfsClassId ClassType, const QString &PropName) {
    if (ClassType == TDbf::ClassInfo() && PropName == QLatin1String("RECORDCOUNT"))
        if (auto *d = dynamic_cast<TDbf *>(static_cast<TObject *>(Instance)))
            return TfsValue(d->RecordCount());
    return TfsValue(0);
}

void RegisterModule() {
    // The initialiser of a function-local static runs once, so repeated calls register the module
    // a single time.
    static const bool registered = [] {
        fsRegisterRTTIModule(QStringLiteral("fs_iexctrlrtti"),
                             [](TfsScript *Global) { return std::make_unique<TFunctions>(Global); });
        return true;
    }();
    (void)registered;
}

} // namespace fs_iexctrlrtti
