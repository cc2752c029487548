// Scripts and reports: the binding's registrations in their order, every method and property it serves, the
// process-wide variables, and dictionaries assigned from scripts and freed elsewhere.
#include "engine/ScriptApp.h"

#include "platform/report/Report.h"
#include "platform/report/ReportDesigner.h"
#include "platform/report/ReportPreview.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "shared/ProjectFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Runs Action on the first modal window of class T once it is up.
template <class T> void WhenModal(std::function<void(T *)> Action) {
    // Looks for the window after 5 ms and sets itself up again until one is found, then runs
    // Action once and stops. The call returns at once, so it's made before the script starts; the
    // timer then fires inside the modal window's own event loop, while the script is held up. A
    // form of another class gives null from the cast and is passed over.
    QTimer::singleShot(5, [Action] {
        for (Integer i = 0; i < Screen->FormCount(); ++i)
            if (auto *f = dynamic_cast<T *>(Screen->Forms(i)); f && f->Visible() && f->Modal())
                return Action(f);
        WhenModal<T>(Action);
    });
}

class ReportBinding : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureQtApplication();
        // Message boxes go to FBoxes with caption, text and flags, other dialogs to FSaid, so a
        // warning box doesn't mix with what the script said. Both get their default answer at
        // once.
        FOldHook = SetDialogAnswerHook([this](TDialogRequest &R) {
            if (R.DialogKind == TDialogRequest::MessageBox)
                FBoxes << QStringLiteral("%1|%2|%3").arg(R.Caption, R.Text).arg(R.Flags);
            else
                FSaid << R.Text;
            return R.DefaultResult;
        });
    }
    void TearDown() override {
        FApp.reset();
        SetDialogAnswerHook(FOldHook);
    }
    // Runs a main program (with Path standing for the test's folder); what it said with ShowMessage.
    QStringList Run(QString Main) {
        Main.replace(QStringLiteral("%DIR%"), FDir.path());
        ProjectFile::TCategoryModules categories;
        categories[mcBasic].push_back({QStringLiteral("Main"), QString(), Main});
        TProjOptions options;
        const QString path = FDir.filePath(QStringLiteral("p.xmd"));
        ProjectFile::SaveLines(path, ProjectFile::WriteProjectItems(ProjectFile::OptionsText(&options), categories));
        // A second Run in the same test returns just its own texts; FBoxes isn't cleared.
        FSaid.clear();
        // Reset first, because the assignment alone would build the new engine while the old one
        // still exists.
        FApp.reset();
        FApp = std::make_unique<TScriptApp>();
        FApp->Start({path});
        EXPECT_FALSE(FApp->CompileFailed()) << FBoxes.join(u'\n').toStdString();
        return FSaid;
    }
    QTemporaryDir FDir;
    std::unique_ptr<TScriptApp> FApp;
    QStringList FBoxes, FSaid;
    TDialogAnswerHook FOldHook;
};

TEST_F(ReportBinding, RegistersItsClassesAndTheGlobalInOrderAfterTheOtherBindings) {
    // An empty program is enough to make the engine register its classes; FApp stays alive until
    // TearDown, so the global unit can be looked at here.
    Run(QStringLiteral("begin end."));
    TfsScript *g = fsGlobalUnit();
    std::vector<QString> names;
    int stringGrid = -1;
    for (int i = 0; i < g->ClassCount(); ++i) {
        const QString n = g->ClassAt(i)->Name();
        if (n == QLatin1String("TStringGrid"))
            stringGrid = i;
        if (n.startsWith(QLatin1String("Tfr"))) {
            // Name and ancestor in one string, so the single comparison below checks order,
            // parents and that there is no further Tfr class.
            names.push_back(n + u':' + g->ClassAt(i)->AncestorName());
            EXPECT_GT(i, stringGrid) << n.toStdString() << " comes after the control set's binding";
        }
    }
    EXPECT_EQ(names, (std::vector<QString>{"TfrObject:TObject", "TfrView:TfrObject", "TfrVariables:TObject",
                                           "TfrDataDictionary:TObject", "TfrReport:TComponent"}));
    // The script's frVariables must be the very object the C++ function returns, not a copy;
    // pointers are compared as TObject, the type AsObject gives.
    EXPECT_EQ(g->GetVariable(QStringLiteral("frVariables")).AsObject(), static_cast<TObject *>(frVariables()));
    const TfsClassVariable *vars = g->FindClass(QStringLiteral("TfrVariables"));
    for (const char *m : {"INSERT", "INDEXOF", "DELETE", "VARIABLE", "VALUE", "NAME", "COUNT", "SORTED"})
        EXPECT_NE(vars->FindMember(QString::fromLatin1(m)), nullptr) << m;
    EXPECT_TRUE(vars->FindMember(QStringLiteral("COUNT"))->OnSet == nullptr) << "Count is read-only";
    const TfsClassVariable *rep = g->FindClass(QStringLiteral("TfrReport"));
    for (const char *m : {"LOADFROMSTREAM", "SAVETOSTREAM", "LOADFROMFILE", "SAVETOFILE", "SHOWREPORT", "DESIGNREPORT",
                          "PREPAREREPORT", "SHOWPREPAREDREPORT", "CLEAR", "GETVARIABLEVALUE", "DICTIONARY"})
        EXPECT_NE(rep->FindMember(QString::fromLatin1(m)), nullptr) << m;
    EXPECT_TRUE(rep->FindMember(QStringLiteral("DESIGNREPORT"))->Decl.IsFunction == false);
    // Without a setter the list itself can't be exchanged, yet scripts still fill it through
    // R.Dictionary.Variables.Variable.
    EXPECT_TRUE(g->FindClass(QStringLiteral("TfrDataDictionary"))->FindMember(QStringLiteral("VARIABLES"))->OnSet ==
                nullptr);
}

// The list belongs to the process, so it may hold entries already: counts are taken relative to n,
// and the test removes what it adds. Insert puts 'Клиент' at index 0, so Value[0] and Name[0]
// address that entry until sorting moves it. IndexOf and Variable ignore case, and assigning to an
// unknown name adds it.
TEST_F(ReportBinding, VariablesThroughTheProcessList) {
    const QStringList said =
        Run(QStringLiteral("var n: Integer; v: Variant;\r\n"
                           "begin\r\n"
                           "  n := frVariables.Count;\r\n"
                           "  frVariables.Insert(0, 'Клиент');\r\n"
                           "  ShowMessage(IntToStr(frVariables.Count - n));\r\n"
                           "  frVariables.Variable['Клиент'] := 'Иванов';\r\n"
                           "  ShowMessage(frVariables.Value[frVariables.IndexOf('КЛИЕНТ')]);\r\n"
                           "  frVariables.Value[0] := 42;\r\n"
                           "  ShowMessage(IntToStr(frVariables.Variable['клиент'] + 1));\r\n"
                           "  frVariables.Name[0] := 'Покупатель';\r\n"
                           "  ShowMessage(frVariables.Name[0] + ' ' + IntToStr(frVariables.IndexOf('Клиент')));\r\n"
                           "  frVariables.Variable['Новая'] := 1;\r\n"
                           "  frVariables.Sorted := True;\r\n"
                           "  if frVariables.Sorted then ShowMessage(frVariables.Name[0]);\r\n"
                           "  frVariables.Delete(frVariables.IndexOf('Новая'));\r\n"
                           "  frVariables.Delete(frVariables.IndexOf('Покупатель'));\r\n"
                           "  frVariables.Sorted := False;\r\n"
                           "  ShowMessage(IntToStr(frVariables.Count - n));\r\n"
                           "  try frVariables.Value[99] := 1; except ShowMessage(ExceptionMessage); end;\r\n"
                           "  try ShowMessage(frVariables.Name[-1]); except ShowMessage(ExceptionMessage); end;\r\n"
                           "  try frVariables.Delete(99); except ShowMessage(ExceptionMessage); end;\r\n"
                           "  try frVariables.Free; except ShowMessage('free: ' + ExceptionMessage); end;\r\n"
                           "  frVariables.Variable['После'] := 'жив';\r\n"
                           "  ShowMessage(frVariables.Variable['После']);\r\n"
                           "end."));
    ASSERT_EQ(said.size(), 11) << said.join(u'\n').toStdString();
    EXPECT_EQ(said[0], QStringLiteral("1"));
    EXPECT_EQ(said[1], QStringLiteral("Иванов"));
    EXPECT_EQ(said[2], QStringLiteral("43"));
    // After the rename the old name is unknown, so IndexOf gives -1.
    EXPECT_EQ(said[3], QStringLiteral("Покупатель -1"));
    // With Sorted on, Н comes before П; without it, index 0 would still be 'Покупатель'. The
    // script turns sorting off again because the list outlives it.
    EXPECT_EQ(said[4], QStringLiteral("Новая"));
    EXPECT_EQ(said[5], QStringLiteral("0"));
    for (int i = 6; i < 9; ++i)
        EXPECT_TRUE(said[i].contains(QLatin1String("List index out of bounds"))) << said[i].toStdString();
    // A script may not free the shared list: Free raises, and the next assignment shows that the
    // list still works.
    EXPECT_TRUE(said[9].startsWith(QLatin1String("free: "))) << said[9].toStdString();
    EXPECT_EQ(said[10], QStringLiteral("жив"));
    // Read from C++ after the script has ended, so the value lies in the process's list and not in
    // the script. It's deleted afterwards, as a leftover would be seen by later tests in this
    // process.
    EXPECT_EQ(frVariables()->Variable(QStringLiteral("После")).AsString(), QStringLiteral("жив"));
    frVariables()->Delete(frVariables()->IndexOf(QStringLiteral("После")));
}

// The variable 'Итог' travels from R to a file, into R2, from there to a stream and back into R,
// which was cleared in between; so finding it at the end proves that it came through the stream.
TEST_F(ReportBinding, FilesStreamsAndTheMissingFileBox) {
    const QString missing = FDir.filePath(QStringLiteral("нет.qrp"));
    // S.Position is set to 0 because saving leaves the stream at its end, where loading would find
    // nothing. LoadFromFile on a missing file shows a box and returns False, so the script tests
    // the result instead of catching an exception.
    const QStringList said =
        Run(QStringLiteral("var R, R2: TfrReport; S: TMemoryStream;\r\n"
                           "begin\r\n"
                           "  R := TfrReport.Create(nil);\r\n"
                           "  if not R.LoadFromFile('%DIR%/нет.qrp') then ShowMessage('нет файла');\r\n"
                           "  R.Dictionary.Variables.Variable['Итог'] := '1 + 2';\r\n"
                           "  R.SaveToFile('%DIR%/a.qrp');\r\n"
                           "  R2 := TfrReport.Create(nil);\r\n"
                           "  if R2.LoadFromFile('%DIR%/a.qrp') then ShowMessage('загружен ' + "
                           "IntToStr(R2.Dictionary.Variables.Count));\r\n"
                           "  S := TMemoryStream.Create;\r\n"
                           "  R2.SaveToStream(S);\r\n"
                           "  R.Clear;\r\n"
                           "  if not R.Dictionary.IsVariable('Итог') then ShowMessage('очищен');\r\n"
                           "  S.Position := 0;\r\n"
                           "  R.LoadFromStream(S);\r\n"
                           "  if R.Dictionary.IsVariable('итог') then ShowMessage('из потока');\r\n"
                           "  R.Dictionary.Clear;\r\n"
                           "  ShowMessage(IntToStr(R.Dictionary.Variables.Count));\r\n"
                           "  S.Free; R.Free; R2.Free;\r\n"
                           "end."));
    EXPECT_EQ(said, (QStringList{"нет файла", "загружен 1", "очищен", "из потока", "0"}));
    ASSERT_EQ(FBoxes.size(), 1);
    EXPECT_EQ(FBoxes[0],
              QStringLiteral("Загрузка отчета|Файл %1 не найден|%2").arg(missing).arg(MB_OK | MB_ICONWARNING));
}

// A file that exists but isn't a report raises an exception, unlike a missing one, which gives
// False; the script must be able to catch it.
TEST_F(ReportBinding, APackErrorReachesTheScript) {
    QFile f(FDir.filePath(QStringLiteral("foreign.qrp")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\x01\x02 not a report");
    f.close();
    const QStringList said = Run(QStringLiteral("var R: TfrReport;\r\n"
                                                "begin\r\n"
                                                "  R := TfrReport.Create(nil);\r\n"
                                                "  try R.LoadFromFile('%DIR%/foreign.qrp');\r\n"
                                                "  except ShowMessage(ExceptionMessage); end;\r\n"
                                                "  R.Free;\r\n"
                                                "end."));
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].contains(QLatin1String("foreign.qrp"))) << said[0].toStdString();
}

TEST_F(ReportBinding, PrepareShowDesignAndGetVariableValue) {
    {
        // The block ends the C++ report before the run, so what the script works with comes from
        // t.qrp alone.
        TfrReport t(nullptr);
        auto *memo = new TfrMemoView;
        // The name in brackets is replaced by the variable's value when the report is prepared.
        // The script sets it in frVariables and not in the report's dictionary, so the text 'Итого
        // 17' shows that the report looks there too.
        memo->SetText(QStringLiteral("Итого [ЗначениеИзСкрипта]"));
        t.AddPage()->AddBand(new TfrBand(btReportTitle))->AddView(memo);
        t.SaveToFile(FDir.filePath(QStringLiteral("t.qrp")));
    }
    // The preview and the designer are modal: each closes itself once shown.
    int previews = 0, designers = 0;
    // Serves both previews, so both must have one page and the same text. It holds references to
    // local counters, so both windows have to be closed before Run returns.
    std::function<void(TfrPreviewForm *)> closePreview = [&](TfrPreviewForm *f) {
        ++previews;
        EXPECT_EQ(f->PageCount(), 1);
        EXPECT_TRUE(f->FindText(QStringLiteral("Итого 17")));
        f->Close();
    };
    WhenModal<TfrPreviewForm>(closePreview);
    // Two waits for the same class running together could both seize the first preview; the delay
    // is there to leave that one to the first wait.
    QTimer::singleShot(400, [&] { WhenModal<TfrPreviewForm>(closePreview); });
    // Another class, so this wait can run alongside the others without meeting a preview.
    WhenModal<TfrDesignerForm>([&](TfrDesignerForm *f) {
        ++designers;
        f->Close();
    });
    const QStringList said = Run(QStringLiteral("var R: TfrReport; v: Variant;\r\n"
                                                "begin\r\n"
                                                "  R := TfrReport.Create(nil);\r\n"
                                                "  R.LoadFromFile('%DIR%/t.qrp');\r\n"
                                                "  frVariables.Variable['ЗначениеИзСкрипта'] := 17;\r\n"
                                                "  R.GetVariableValue('ЗначениеИзСкрипта', v);\r\n"
                                                "  ShowMessage(IntToStr(v + 1));\r\n"
                                                "  if R.PrepareReport then ShowMessage('подготовлен');\r\n"
                                                "  R.ShowReport;\r\n"
                                                "  R.ShowPreparedReport;\r\n"
                                                "  R.DesignReport;\r\n"
                                                "  ShowMessage('после дизайнера');\r\n"
                                                "  R.Free;\r\n"
                                                "end."));
    // GetVariableValue puts 17 into v, its second argument, and the script adds 1. The last text
    // comes only after the designer has closed.
    EXPECT_EQ(said, (QStringList{"18", "подготовлен", "после дизайнера"}));
    EXPECT_EQ(previews, 2);
    EXPECT_EQ(designers, 1);
    frVariables()->Delete(frVariables()->IndexOf(QStringLiteral("ЗначениеИзСкрипта")));
}

TEST_F(ReportBinding, DictionariesAssignedFromScriptsAreNotOwnedAndForgottenWhenFreed) {
    const QStringList said =
        Run(QStringLiteral("var R, R2: TfrReport; C: TfrCompositeReport; D: TfrDataDictionary;\r\n"
                           "begin\r\n"
                           "  R := TfrReport.Create(nil);\r\n"
                           "  R.Dictionary.Variables.Variable['Своя'] := '1';\r\n"
                           "  D := TfrDataDictionary.Create;\r\n"
                           "  D.Variables.Variable['Чужая'] := '2';\r\n"
                           "  R.Dictionary := D;\r\n"
                           "  if R.Dictionary.IsVariable('Чужая') then ShowMessage('назначен');\r\n"
                           "  D.Free;\r\n"
                           "  if R.Dictionary.IsVariable('Своя') then ShowMessage('снова свой');\r\n"
                           // One report uses another's dictionary; the other goes with its own.
                           "  R2 := TfrReport.Create(nil);\r\n"
                           "  R2.Dictionary.Variables.Variable['Второго'] := '3';\r\n"
                           "  R.Dictionary := R2.Dictionary;\r\n"
                           "  R2.Free;\r\n"
                           "  if R.Dictionary.IsVariable('Своя') then ShowMessage('после отчета');\r\n"
                           // The composite report's Dictionary is served as a report's.
                           "  C := TfrCompositeReport.Create(nil);\r\n"
                           "  C.Dictionary := R.Dictionary;\r\n"
                           "  if C.Dictionary.IsVariable('Своя') then ShowMessage('составной');\r\n"
                           "  C.Dictionary := nil;\r\n"
                           "  if not C.Dictionary.IsVariable('Своя') then ShowMessage('свой у составного');\r\n"
                           "  R.Free;\r\n"
                           "  C.Free;\r\n"
                           "end."));
    EXPECT_EQ(said, (QStringList{"назначен", "снова свой", "после отчета", "составной", "свой у составного"}));
}

} // namespace

namespace {

// A dialog page cancelled: PrepareReport gives the script false.
TEST_F(ReportBinding, PrepareReportIsFalseWhenTheDialogIsCancelled) {
    {
        // The first page is a dialog with one edit field, the second an ordinary page with a title
        // band; preparing has to show the dialog before it can go on.
        TfrReport t(nullptr);
        TfrPage *d = t.AddPage();
        d->SetPageType(ptDialog);
        d->AddControl(new TfrDialogControl(dcEdit))->SetName(QStringLiteral("Who"));
        t.AddPage()->AddBand(new TfrBand(btReportTitle));
        t.SaveToFile(FDir.filePath(QStringLiteral("d.qrp")));
    }
    // TForm fits any modal form, so the wait needs no class of the dialog's own. Closing the
    // window without confirming it counts as cancelling.
    WhenModal<TForm>([](TForm *f) { f->Close(); });
    const QStringList said = Run(QStringLiteral("var R: TfrReport;\r\n"
                                                "begin\r\n"
                                                "  R := TfrReport.Create(nil);\r\n"
                                                "  R.LoadFromFile('%DIR%/d.qrp');\r\n"
                                                "  if not R.PrepareReport then ShowMessage('отменен');\r\n"
                                                "  R.Free;\r\n"
                                                "end."));
    EXPECT_EQ(said, QStringList{QStringLiteral("отменен")});
}

} // namespace
