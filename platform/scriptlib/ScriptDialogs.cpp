/*
 * Gives scripts the application's dialogs in two forms: global functions that show a dialog and
 * hand back its answer, and dialog component classes that a script can hold and Execute. The
 * enumerations and mr constants are registered ahead of the function declarations that name them.
 * A function is a declaration text paired with a callback, which reads its arguments from p by
 * their position in that text, calls the window layer and wraps the answer in a TfsValue. No state
 * is kept between calls.
 */
#include "platform/scriptlib/ScriptDialogs.h"

#include "platform/scriptlib/ScriptClasses.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/DialogsCommon.h"

void fsRegisterDialogFunctions(TfsScript *g) {
    g->AddEnum(QStringLiteral("TMsgDlgType"), QStringLiteral("mtWarning, mtError, mtInformation, mtConfirmation, mtCustom"));
    g->AddEnumSet(QStringLiteral("TMsgDlgButtons"),
                  QStringLiteral("mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, "
                                 "mbYesToAll, mbHelp"));
    const char *const results[] = {"mrNone", "mrOk", "mrCancel", "mrAbort", "mrRetry", "mrIgnore",
                                   "mrYes",  "mrNo", "mrAll",    "mrNoToAll", "mrYesToAll"};
    // The position in the array is the constant's value, so mrNone is 0, mrOk 1 and mrYes 6;
    // inserting a name shifts those after it. The bound 11 must match the number of names.
    for (int i = 0; i < 11; ++i)
        g->AddConst(QString::fromLatin1(results[i]), QStringLiteral("Integer"), TfsValue(i));
    g->AddMethod(QStringLiteral("procedure ShowMessage(Msg: Variant)"),
                 [](void *, TfsClassId, const QString &, TfsParams &p) {
                     ShowMessage(p[0].AsString());
                     return TfsValue();
                 });
    g->AddMethod(QStringLiteral("function MessageDlg(const Msg: string; DlgType: TMsgDlgType; Buttons: "
                                "TMsgDlgButtons; HelpCtx: Longint): Integer"),
                 [](void *, TfsClassId, const QString &, TfsParams &p) {
                     // DlgType arrives as a number and is forced into the five registered types
                     // before the cast: 7 becomes 4 (mtCustom), -1 becomes 0 (mtWarning).
                     const int type = std::clamp(p[1].AsInteger(), 0, 4);
                     return TfsValue(MessageDlg(p[0].AsString(), static_cast<TMsgDlgType>(type),
                                                TMsgDlgButtons::FromBits(static_cast<Cardinal>(p[2].AsInt64())),
                                                p[3].AsInteger()));
                 });
    g->AddMethod(QStringLiteral("function InputBox(const ACaption, APrompt, ADefault: string): string"),
                 [](void *, TfsClassId, const QString &, TfsParams &p) {
                     return TfsValue(InputBox(p[0].AsString(), p[1].AsString(), p[2].AsString()));
                 });
    g->AddMethod(QStringLiteral("function InputQuery(const ACaption, APrompt: string; var Value: string): Boolean"),
                 [](void *, TfsClassId, const QString &, TfsParams &p) {
                     QString v = p[2].AsString();
                     const bool ok = InputQuery(p[0].AsString(), p[1].AsString(), v);
                     // The var parameter is written back whatever the answer was, so a script has
                     // to look at the Boolean result to know whether the input was confirmed.
                     p[2] = TfsValue(v);
                     return TfsValue(ok);
                 });
    // The dialog components; their options and results are published properties.
    const TClass dialogs[] = {TCommonDialog::ClassInfo(),      TOpenDialog::ClassInfo(),
                              TSaveDialog::ClassInfo(),        TOpenPictureDialog::ClassInfo(),
                              TSavePictureDialog::ClassInfo(), TFontDialog::ClassInfo(),
                              TColorDialog::ClassInfo(),       TPrintDialog::ClassInfo(),
                              TPrinterSetupDialog::ClassInfo(), TPageSetupDialog::ClassInfo(),
                              TFindDialog::ClassInfo(),        TReplaceDialog::ClassInfo()};
    for (TClass k : dialogs)
        fsAddClass(g, k, k->ClassParent() ? k->ClassParent()->ClassName() : QString());
    if (TfsClassVariable *k = g->FindClass(QStringLiteral("TCommonDialog")))
        k->AddMethod(QStringLiteral("function Execute: Boolean"),
                     [](void *I, TfsClassId, const QString &, TfsParams &) {
                         // A nil instance and an object of another class both come out of the cast
                         // as null, so both raise the same exception.
                         auto *d = dynamic_cast<TCommonDialog *>(static_cast<TObject *>(I));
                         if (!d)
                             throw EAccessViolation(QStringLiteral("Access violation: the object is nil"));
                         return TfsValue(d->Execute());
                     });
}
