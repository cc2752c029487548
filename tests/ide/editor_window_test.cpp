// The code editor window with a fake project manager.
#include "fake_host.h"

#include "ide/UsesUnits__Form.h"
#include "platform/rtl/Exceptions.h"
#include "platform/vcl/Dialogs.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

// Gives each test a fresh editor window on a fake host and answers its message boxes without a
// user. SetUp installs the answer hook, builds the styler and the window and links them through
// Host; TearDown undoes this in reverse. A test sets Answer before the step that asks and then
// reads the recorded requests in Boxes. Host and Styler are members, so they are still alive when
// TearDown deletes the window.
struct EditorWindow : ::testing::Test {
    TFakeHost Host;
    std::unique_ptr<TScriptMemoStyler> Styler;
    TScriptIDEEditor *Ed = nullptr;
    std::vector<TDialogRequest> Boxes;
    Integer Answer = IDYES;
    TDialogAnswerHook OldHook;

    void SetUp() override {
        // Answer is read when a box comes up, not when the hook is installed, so a test can change
        // it between two steps. The request is copied into Boxes and can be checked after the call
        // has returned.
        OldHook = SetDialogAnswerHook([this](TDialogRequest &r) {
            Boxes.push_back(r);
            return Answer;
        });
        Styler = std::make_unique<TScriptMemoStyler>(nullptr);
        Styler->ApplyScriptDefaults();
        // The host must already know the styler when the window is constructed with it, while
        // Host.Editor can be filled only once the window exists.
        Host.TheStyler = Styler.get();
        Ed = new TScriptIDEEditor(nullptr, &Host);
        Host.Editor = Ed;
        Ed->Show();
        QApplication::processEvents();
    }
    void TearDown() override {
        // Events still pending from the test run first, so a window that was closing has the
        // chance to free itself before the check below.
        QApplication::processEvents();
        // Ed may point to a window that has already freed itself. The global is null in that case
        // and differs from Ed, so nothing is deleted twice. If the test has set Ed to null as
        // well, the two are equal and deleting null does nothing.
        if (ScriptIDEEditor == Ed)
            delete Ed;
        QApplication::processEvents();
        // The old hook returns last, so a box raised while the window is being destroyed still
        // gets an automatic answer.
        SetDialogAnswerHook(OldHook);
    }
    QStringList Messages() const {
        QStringList l;
        for (int i = 0; i < Ed->ListBox1->Items()->Count(); ++i)
            l << Ed->ListBox1->Items()->Get(i);
        return l;
    }
    // Lists the top level of the page's tree as "caption:image index", for example "A:1". It
    // follows siblings from the first node and does not go down into children.
    QStringList TreeOf(TScriptModule *P) const {
        QStringList l;
        for (TTreeNode *n = P->Tree->Items()->GetFirstNode(); n; n = n->GetNextSibling())
            l << QStringLiteral("%1:%2").arg(n->Text()).arg(n->ImageIndex());
        return l;
    }
};

TEST_F(EditorWindow, PagesAreReusedByCaption) {
    EXPECT_EQ(Ed->Caption(), QStringLiteral("Редактор кода"));
    EXPECT_TRUE(Host.WindowItems.contains(QStringLiteral("Редактор")));
    TScriptModule *u = Ed->OpenUnitPage(QStringLiteral("Unit1"));
    // A page opened by name alone starts with a skeleton program. A page opened with a script
    // holds exactly that script, as the next one shows.
    EXPECT_EQ(u->Memo->Text(), QStringLiteral("{@$-$@}\r\n\r\nbegin\r\n\r\nend.\r\n"));
    TScriptModule *a = Ed->OpenModulePage(nullptr, nullptr, QStringLiteral("Main"), QStringLiteral("x := 1;"));
    EXPECT_EQ(a->Memo->Text(), QStringLiteral("x := 1;"));
    a->Memo->SetCaretPos(3, 0);
    // The caption is matched without regard to case, so "MAIN" finds the page "Main". The script
    // passed with the second call is dropped, which keeps text the user may have edited.
    EXPECT_EQ(Ed->OpenModulePage(nullptr, nullptr, QStringLiteral("MAIN"), QStringLiteral("other")), a);
    EXPECT_EQ(a->Memo->Text(), QStringLiteral("x := 1;"));
    EXPECT_EQ(Ed->PageCount(), 2);
    EXPECT_EQ(Ed->OpenUnitPage(QStringLiteral("unit1")), u);
    EXPECT_EQ(Ed->Caption(), QStringLiteral("Unit1"));
    u->Memo->SetCaretPos(4, 2);
    u->Memo->UpdateCaret();
    EXPECT_EQ(static_cast<TStatusPanel *>(Ed->StatusBar1->Panels()->Items(0))->Text(),
              QStringLiteral("Строка: 3 Позиция: 5"));
}

// Checks which routine headers reach the tree, how the timer tick refreshes it and where Enter on
// a node puts the caret. The tick works from the memo's outdated flag and clears it when done.
TEST_F(EditorWindow, ProcedureTree) {
    TScriptModule *p = Ed->OpenModulePage(
        nullptr, nullptr, QStringLiteral("Unit1"),
        QStringLiteral("procedure A;\r\nbegin end;\r\nfunction B: Integer;\r\nbegin end;\r\n"
                       "procedure A(X: Integer);\r\nbegin end;\r\nprocedure TForm1.Button1Click(S: TObject);\r\n"
                       "// procedure C;\r\nprocedure\r\nD;"));
    ASSERT_TRUE(p->Memo->TreeOutdated());
    Ed->Timer1Timer(Ed->Timer1);
    // Image 1 marks a procedure and 2 a function. The second A adds no node, since its name is
    // already there. The dotted method, the commented header and the header with its name on the
    // next line are not listed.
    EXPECT_EQ(TreeOf(p), (QStringList{"A:1", "B:2"}));
    EXPECT_FALSE(p->Memo->TreeOutdated());
    // A routine that went is removed at the next refresh; an unchanged text is not scanned again.
    p->Memo->SetText(QStringLiteral("function B: Integer;"));
    // The flag is raised by hand, so the following tick has a reason to scan whatever SetText does
    // with it.
    p->Memo->SetTreeOutdated(true);
    Ed->Timer1Timer(Ed->Timer1);
    EXPECT_EQ(TreeOf(p), (QStringList{"B:2"}));
    // Enter on a node puts the caret into the routine's body.
    p->Memo->SetText(QStringLiteral("procedure A;\r\nvar x: Integer;\r\nbegin\r\n  x := 1;\r\nend;"));
    p->Memo->SetTreeOutdated(true);
    Ed->Timer1Timer(Ed->Timer1);
    p->Tree->SetSelected(p->Tree->Items()->GetFirstNode());
    Word k = VK_RETURN;
    p->TreeKeyDown(p->Tree, k, TShiftState());
    // Column 2, row 3 is the "x" of "x := 1;", the first statement after begin, and not the header
    // in row 0 or the var line in row 1.
    EXPECT_EQ(p->Memo->GetCaretPos(), (TPoint{2, 3}));
}

// The refresh lets events through while it scans, so its page can be closed under it. This test
// makes that happen and expects the refresh to return normally with the other page left.
TEST_F(EditorWindow, RefreshLetsGoOfAPageClosedMeanwhile) {
    QStringList lines;
    // The text is this long so that the scan is still busy when the zero timer fires.
    for (int i = 0; i < 40000; ++i)
        lines << QStringLiteral("procedure P%1; begin end;").arg(i);
    TScriptModule *p = Ed->OpenModulePage(nullptr, nullptr, QStringLiteral("Big"), lines.join(QStringLiteral("\r\n")));
    Ed->OpenUnitPage(QStringLiteral("Other"));
    Ed->PageControl1->SetActivePage(p);
    int reentered = 0;
    // The timer can fire only when events are processed. Nothing between here and the check does
    // that except the refresh itself, so a count of 1 shows that the handler ran inside it.
    QTimer::singleShot(0, [&] {
        // A second tick while the first runs does nothing; then the page goes.
        Ed->RefreshProcedureTree();
        ++reentered;
        // From here on p is gone, so the checks after the refresh look at the remaining page only.
        Ed->ClosePage(p->PageIndex());
    });
    Ed->RefreshProcedureTree();
    EXPECT_EQ(reentered, 1);
    ASSERT_EQ(Ed->PageCount(), 1);
    EXPECT_EQ(Ed->Page(0)->Caption(), QStringLiteral("Other"));
}

// Walks through the answers to the save question and what ClosePage returns for them: false means
// the page stayed. The steps build on each other, since Answer, Host.StoreResult and the open
// pages carry over from one to the next.
TEST_F(EditorWindow, CloseRules) {
    auto *hostForm = new TForm(nullptr, 0);
    hostForm->SetName(QStringLiteral("Form1"));
    // The form is passed for both pointers, so closing the page has a designed window to free as
    // well. The test does not delete it.
    TScriptModule *f = Ed->OpenModulePage(hostForm, hostForm, QStringLiteral("Form1"), QStringLiteral("begin end."));
    Ed->OpenUnitPage(QStringLiteral("Unit1"));
    f->Memo->SetModified(true);
    Answer = IDCANCEL;
    EXPECT_FALSE(Ed->ClosePage(f->PageIndex()));
    EXPECT_EQ(Ed->PageCount(), 2);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, QStringLiteral("Сохранить изменения в Form1?"));
    EXPECT_EQ(Boxes[0].Caption, QStringLiteral("Form1"));
    EXPECT_EQ(Boxes[0].Flags, Cardinal(MB_ICONQUESTION | MB_YESNOCANCEL));
    // Yes with the store cancelled keeps the page.
    Answer = IDYES;
    // With Yes the outcome depends on the host: StorePage returns this value, and false must stop
    // the close so that unsaved text is not lost.
    Host.StoreResult = false;
    EXPECT_FALSE(Ed->ClosePage(f->PageIndex()));
    EXPECT_EQ(Ed->PageCount(), 2);
    // No frees the page and its designed window without storing.
    Answer = IDNO;
    // The Yes attempt above has already been counted by StorePage, so the counter starts again
    // before the check that No stores nothing.
    Host.Stored = 0;
    EXPECT_TRUE(Ed->ClosePage(f->PageIndex()));
    EXPECT_EQ(Host.Stored, 0);
    EXPECT_EQ(Ed->PageCount(), 1);
    EXPECT_EQ(Ed->FindHostForm(QStringLiteral("form1")), nullptr);
    // Out of range does nothing; the designer's own modified flag asks too.
    EXPECT_TRUE(Ed->ClosePage(5));
    auto *dm = new TForm(nullptr, 0);
    TScriptModule *d = Ed->OpenModulePage(dm, dm, QStringLiteral("DM"), QString());
    // The memo of this page is untouched; the question comes from the host's IsDesignModified,
    // which looks the form up in this list. Answer is still No, so one box appears and the page
    // closes.
    Host.ModifiedForms.push_back(dm);
    EXPECT_TRUE(Ed->IsPageModified(d));
    EXPECT_TRUE(Ed->AnyPageModified());
    Boxes.clear();
    EXPECT_TRUE(Ed->ClosePage(d->PageIndex()));
    EXPECT_EQ(Boxes.size(), 1u);
    // The form went with its page. Its pointer is dropped from the list so that it cannot match a
    // later form at the same address.
    Host.ModifiedForms.clear();
    // The last page closed closes the window, which frees itself.
    EXPECT_TRUE(Ed->ClosePage(0));
    // The window is not destroyed inside ClosePage but later from the event loop, so events are
    // processed before the global is expected to be null.
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(ScriptIDEEditor, nullptr);
    EXPECT_FALSE(Host.WindowItems.contains(QStringLiteral("Редактор")));
}

// Feeds the window the engine's messages, split at "|": a numeric code, then for codes 0 and 1 a
// module, a "row:column" pair and a text. Code 1 reports an error, 0 a stop, 2 a plain text and
// 100 a watch value.
TEST_F(EditorWindow, EngineMessages) {
    QStringList lines;
    for (int i = 0; i < 20; ++i)
        lines << QStringLiteral("line %1").arg(i + 1);
    // The page is not open yet. The error makes the window ask the host for Unit1, so the host
    // needs a text with at least 12 lines for the caret to land in.
    Host.Modules[QStringLiteral("Unit1")] = lines.join(QStringLiteral("\r\n"));
    Ed->ShowEngineMessage(QStringLiteral("1|Unit1|12:5|Undeclared identifier|").split(QLatin1Char('|')));
    TScriptModule *p = Ed->ActiveModule();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Caption(), QStringLiteral("Unit1"));
    // The message counts from one and names the row first, the caret counts from zero and names
    // the column first: 12:5 becomes (4, 11). FErrorLine and ErrorRow keep the message's own 12.
    EXPECT_EQ(p->Memo->GetCaretPos(), (TPoint{4, 11}));
    EXPECT_EQ(p->Memo->FErrorLine, 12);
    EXPECT_EQ(Ed->ErrorModule, QStringLiteral("Unit1"));
    EXPECT_EQ(Ed->ErrorRow, 12);
    EXPECT_EQ(Messages().last(), QStringLiteral("Ошибка в модуле Unit1: Undeclared identifier в строке: 12 позиции: 5"));
    EXPECT_EQ(Ed->ListBox1->ItemIndex(), Messages().size() - 1);
    Ed->ClearErrorMark();
    // Zero means no marked line, which works because marked lines count from one.
    EXPECT_EQ(p->Memo->FErrorLine, 0);
    EXPECT_TRUE(Ed->ErrorModule.isEmpty());
    // A module the project lacks still lists the error; a stop only moves the caret.
    Ed->ShowEngineMessage(QStringLiteral("1|Nope|1:1|Bad|").split(QLatin1Char('|')));
    EXPECT_EQ(Messages().last(), QStringLiteral("Ошибка в модуле Nope: Bad в строке: 1 позиции: 1"));
    // The lower-case name still finds the open page Unit1, and 3:2 becomes the caret position (1,
    // 2).
    Ed->ShowEngineMessage(QStringLiteral("0|unit1|3:2|-").split(QLatin1Char('|')));
    EXPECT_EQ(p->Memo->GetCaretPos(), (TPoint{1, 2}));
    // Watch values keep their "|"; code 2 lists its text; short messages are ignored.
    const int before = Messages().size();
    Ed->ShowEngineMessage(QStringLiteral("100|a|b").split(QLatin1Char('|')));
    EXPECT_EQ(Messages().last(), QStringLiteral("Watch: a|b"));
    Ed->ShowEngineMessage(QStringLiteral("2|Объявлен несуществующий модуль X").split(QLatin1Char('|')));
    EXPECT_EQ(Messages().last(), QStringLiteral("Объявлен несуществующий модуль X"));
    Ed->ShowEngineMessage(QStringLiteral("1|Unit1").split(QLatin1Char('|')));
    Ed->ShowEngineMessage(QStringLiteral("2").split(QLatin1Char('|')));
    // The watch and the code 2 text add one line each. The two messages with too few fields add
    // none, so the count grows by exactly 2.
    EXPECT_EQ(Messages().size(), before + 2);
    // A code that is not a number is not ignored like a short message: the conversion error
    // reaches the caller.
    EXPECT_THROW(Ed->ShowEngineMessage(QStringLiteral("x|Unit1|1:1|t").split(QLatin1Char('|'))), EConvertError);
    Ed->N16Click(Ed->N16);
    EXPECT_TRUE(Messages().isEmpty());
}

// Toggling takes rows from zero, while the lists and bookmarks give lines from one. The test
// covers both ways to set a breakpoint, by row and at the caret.
TEST_F(EditorWindow, BreakPointLinesAndBookmarks) {
    TScriptModule *a = Ed->OpenModulePage(nullptr, nullptr, QStringLiteral("Main"), QStringLiteral("a\r\nb\r\nc"));
    Ed->OpenUnitPage(QStringLiteral("Empty"));
    a->Memo->ToggleBreakPoint(0);
    a->Memo->ToggleBreakPoint(2);
    TStringList l;
    Ed->GetBreakPointLines(&l);
    EXPECT_EQ(l.Text(), QStringLiteral("Main:1,3\r\n"));
    Ed->PageControl1->SetActivePage(a);
    a->Memo->SetCaretPos(0, 1);
    Ed->ToggleCaretBreakPoint();
    Ed->ToggleBookmark(4);
    EXPECT_EQ(a->Memo->Bookmark(4), 2);
    Ed->ToggleBookmark(4);
    EXPECT_EQ(a->Memo->Bookmark(4), 0);
    // The breakpoint at the caret comes last although its line lies between the others: the text
    // keeps the order of setting and is not sorted.
    EXPECT_EQ(a->Memo->GetBreakPointsText(), QStringLiteral("1,3,2"));
}

TEST_F(EditorWindow, ReplaceAll) {
    TScriptModule *p = Ed->OpenModulePage(nullptr, nullptr, QStringLiteral("U"), QStringLiteral("ab ab\r\nxab"));
    Ed->ReplaceDialog1->SetFindText(QStringLiteral("ab"));
    Ed->ReplaceDialog1->SetOptions(TFindOptions{frReplaceAll});
    // With an empty replacement the question still comes up and is answered Yes, but the text
    // stays as it was.
    Ed->ReplaceDialog1->SetReplaceText(QString());
    Ed->ReplaceDialog1Replace(Ed->ReplaceDialog1);
    EXPECT_EQ(p->Memo->Text(), QStringLiteral("ab ab\r\nxab"));
    ASSERT_FALSE(Boxes.empty());
    EXPECT_EQ(Boxes.back().Text, QStringLiteral("Заменить всё?"));
    EXPECT_EQ(Boxes.back().Caption, QStringLiteral("Замена"));
    p->Memo->SetCaretPos(0, 0);
    // The replacement contains the searched text, so the search has to go on behind what it
    // inserted, or it would never end. The three matches, one of them inside "xab", are each
    // replaced once.
    Ed->ReplaceDialog1->SetReplaceText(QStringLiteral("abab"));
    Ed->ReplaceDialog1Replace(Ed->ReplaceDialog1);
    EXPECT_EQ(p->Memo->Text(), QStringLiteral("abab abab\r\nxabab"));
    // Not found: the warning names the text.
    Boxes.clear();
    Ed->FindDialog1->SetFindText(QStringLiteral("zzz"));
    Ed->FindDialog1Find(Ed->FindDialog1);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, QStringLiteral("zzz не найден"));
    EXPECT_EQ(Boxes[0].Caption, QStringLiteral("Результат поиска"));
}

// Checks what the completion list offers for the text before the caret. The part up to the last
// dot selects the object, and its name is matched without regard to case.
TEST_F(EditorWindow, HelpListOfAPage) {
    auto *form = new TForm(nullptr, 0);
    form->SetName(QStringLiteral("Form1"));
    auto *edit = new TEdit(form);
    edit->SetName(QStringLiteral("Edit1"));
    TScriptModule *p = Ed->OpenModulePage(form, form, QStringLiteral("Form1"),
                                          QStringLiteral("procedure Go;\r\nbegin end;\r\nfunction F: Integer;"));
    // The tick fills the page's procedure tree before the list is asked for the routines Go and F.
    Ed->Timer1Timer(Ed->Timer1);
    // Returns the whole list for one path. It starts from an empty list on each call, so the
    // results of two paths do not mix.
    auto names = [&](const QString &path) {
        TStringList l(true);
        TStrings *list = &l;
        p->GetHelpList(list, path);
        QStringList out;
        for (int i = 0; i < l.Count(); ++i)
            out << l.Get(i);
        return out;
    };
    // Nothing before the dot: snippets, the pages' objects, the routines.
    const QStringList none = names(QStringLiteral("Fo"));
    EXPECT_TRUE(none.contains(QStringLiteral("CreateForm(Application, '');")));
    EXPECT_TRUE(none.contains(QStringLiteral("Form1")));
    EXPECT_TRUE(none.contains(QStringLiteral("Go")));
    EXPECT_TRUE(none.contains(QStringLiteral("F")));
    // The form: its properties, its family's members, its components.
    const QStringList f = names(QStringLiteral("form1.Ca"));
    EXPECT_TRUE(f.contains(QStringLiteral("Caption")));
    EXPECT_TRUE(f.contains(QStringLiteral("ShowModal")));
    EXPECT_TRUE(f.contains(QStringLiteral("Edit1")));
    // Events such as OnClick are left out of the form's list.
    EXPECT_FALSE(f.contains(QStringLiteral("OnClick")));
    // A component of the page's object without the form's name; the application; the form's canvas.
    EXPECT_TRUE(names(QStringLiteral("Edit1.")).contains(QStringLiteral("SetFocus")));
    const QStringList app = names(QStringLiteral("Application."));
    EXPECT_TRUE(app.contains(QStringLiteral("ProcessMessages")));
    EXPECT_TRUE(app.contains(QStringLiteral("Terminate")));
    const QStringList canvas = names(QStringLiteral("Form1.Canvas."));
    EXPECT_TRUE(canvas.contains(QStringLiteral("TextOut")));
    EXPECT_FALSE(canvas.contains(QStringLiteral("ShowModal")));
    EXPECT_TRUE(names(QStringLiteral("Form1.Edit1.")).contains(QStringLiteral("SetFocus")));
}

TEST_F(EditorWindow, UsesDialogOffersOnlyModulesNotUsed) {
    // The two spellings of Unit1 test the comparison with the page's own name, and "Tools" against
    // 'tools' in the script tests the one with used modules.
    Host.Names = {QStringLiteral("Unit1"), QStringLiteral("Lib"), QStringLiteral("Tools"), QStringLiteral("unit1")};
    TScriptModule *p = Ed->OpenModulePage(nullptr, nullptr, QStringLiteral("Unit1"),
                                          QStringLiteral("uses 'tools';\r\nbegin end."));
    auto *d = new TUnits__Form(nullptr, Ed);
    d->FormShow(d);
    QStringList offered;
    for (int i = 0; i < d->ListBox1->Items()->Count(); ++i)
        offered << d->ListBox1->Items()->Get(i);
    // The page's own module (same spelling) and the used ones are left out.
    EXPECT_EQ(offered, (QStringList{"Lib", "unit1"}));
    d->ListBox1->SetItemIndex(0);
    d->ListBox1DblClick(d);
    // It starts with another value so that caFree must come from the handler.
    TCloseAction a = caHide;
    d->FormClose(d, a);
    EXPECT_EQ(a, caFree);
    // Index 0 was "Lib". It is appended to the existing uses clause in quotes, and the rest of the
    // script is unchanged.
    EXPECT_EQ(p->Memo->Text(), QStringLiteral("uses 'tools', 'Lib';\r\nbegin end."));
    // FormClose was called directly, so it only reports caFree and nobody acts on it. The test has
    // to delete the dialog itself.
    delete d;
    EXPECT_EQ(Units__Form, nullptr);
}

TEST_F(EditorWindow, AddToTheSnippetList) {
    QTemporaryDir dir;
    Host.Folder = dir.path();
    TScriptModule *p = Ed->OpenModulePage(nullptr, nullptr, QStringLiteral("U"), QStringLiteral("MyCall(1);"));
    // Columns 0 to 6 of row 0 select "MyCall" without the bracket, and that selected text is what
    // the command adds.
    p->Memo->SetSelection(0, 0, 6, 0);
    // Without "HelpList.txt" the command ends with the file error.
    EXPECT_THROW(Ed->N10Click(nullptr), EFOpenError);
    TStringList l;
    l.Add(QStringLiteral("begin"));
    l.SaveToFile(dir.path() + QStringLiteral("/HelpList.txt"));
    Ed->N10Click(nullptr);
    Ed->N10Click(nullptr); // a text already listed is not added again
    TStringList back;
    back.LoadFromFile(dir.path() + QStringLiteral("/HelpList.txt"));
    EXPECT_EQ(back.Text(), QStringLiteral("begin\r\nMyCall\r\n"));
    // The command updates the styler's list as well as the file, so the new snippet is there
    // without a restart.
    EXPECT_EQ(Styler->HelpStringList()->Text(), QStringLiteral("begin\r\nMyCall\r\n"));
}

// Goes further than closing a page: the whole window is deleted from inside its own refresh, which
// then has to return without touching its members.
TEST_F(EditorWindow, RefreshSurvivesTheWindowGoing) {
    QStringList lines;
    for (int i = 0; i < 40000; ++i)
        lines << QStringLiteral("procedure P%1; begin end;").arg(i);
    Ed->OpenModulePage(nullptr, nullptr, QStringLiteral("Big"), lines.join(QStringLiteral("\r\n")));
    // The call needs its own pointer, since the handler sets Ed to null while the refresh is still
    // running. That null also keeps TearDown from deleting the window again.
    TScriptIDEEditor *ed = Ed;
    QTimer::singleShot(0, [&] {
        delete Ed;
        Ed = nullptr;
    });
    ed->RefreshProcedureTree();
    EXPECT_EQ(Ed, nullptr);
    EXPECT_EQ(ScriptIDEEditor, nullptr);
}
