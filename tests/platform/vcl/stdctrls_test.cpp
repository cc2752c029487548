// Standard controls: edit notifications and the editing messages, forwarded keys of a popup list, buttons,
// clipboard formats, starting programs.
#include "platform/vcl/Clipbrd.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/CheckLst.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Grids.h"
#include "platform/vcl/Mask.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/ShellApi.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/WinApi.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <functional>

namespace {

// An edit that refuses to paste.
class TNoPasteEdit : public TEdit {
public:
    using TEdit::TEdit;
    // Counts the paste requests that arrive, each of which is refused.
    int Pastes = 0;
    void Dispatch(TMessage &M) override {
        // Returning without the inherited Dispatch swallows the message, so the text stays as it
        // was. Other messages must still be passed on, or the edit would stop working.
        if (M.Msg == WM_PASTE) {
            ++Pastes;
            return;
        }
        TEdit::Dispatch(M);
    }
};

// The form is shown before a test begins, because its controls need a visible window to take the
// focus.
struct StdFixture : ::testing::Test {
    TForm *Form = nullptr;
    void SetUp() override {
        Form = new TForm(nullptr, 0);
        Form->SetBounds(0, 0, 300, 200);
        Form->Show();
    }
    // Controls created with Form as their owner are freed here along with it.
    void TearDown() override { delete Form; }
    // sendEvent delivers at once and does not take ownership, so the events can live on the stack
    // and their effect can be checked right after the call. Text must be what a real keyboard
    // would supply with the key, for instance a control character for Ctrl with a letter.
    static void Type(QWidget *W, int Key, Qt::KeyboardModifiers Mods, const QString &Text) {
        QKeyEvent press(QEvent::KeyPress, Key, Mods, Text);
        QApplication::sendEvent(W, &press);
        QKeyEvent release(QEvent::KeyRelease, Key, Mods, Text);
        QApplication::sendEvent(W, &release);
    }
};

TEST_F(StdFixture, EditChangeFiresForTypingAndForProgrammaticText) {
    auto *e = new TEdit(Form);
    e->SetParent(Form);
    int changes = 0;
    e->OnChange = [&](TObject *) { ++changes; };
    // Text set by the program is a change too; setting the same text again is none.
    e->SetText(QStringLiteral("set by program"));
    EXPECT_EQ(changes, 1);
    e->SetText(QStringLiteral("set by program"));
    EXPECT_EQ(changes, 1);
    e->SetFocus();
    QApplication::processEvents();
    // With everything selected, the typed letter replaces the whole text in one step, which must
    // count as one change.
    e->SelectAll();
    Type(e->Handle(), Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    EXPECT_EQ(e->Text(), QStringLiteral("x"));
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(e->Modified());
}

// The class library's rule for the other text controls: a memo reports text and lines the program sets, a masked
// edit its programmatic text as a plain edit does, a combo box only what the user does.
TEST_F(StdFixture, ProgrammaticTextChangesOfMemoMaskedEditAndComboBox) {
    int changes = 0;
    // One counter serves all three controls; it is set back to 0 before each of the later ones.
    auto count = [&](TObject *) { ++changes; };
    auto *m = new TMemo(Form);
    m->SetParent(Form);
    m->OnChange = count;
    m->SetText(QStringLiteral("one"));
    m->Lines()->Add(QStringLiteral("two"));
    // One change comes from SetText and one from the added line.
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(m->Lines()->Count(), 2);

    changes = 0;
    auto *me = new TMaskEdit(Form);
    me->SetParent(Form);
    me->OnChange = count;
    me->SetText(QStringLiteral("abc"));
    EXPECT_EQ(changes, 1);

    changes = 0;
    auto *c = new TComboBox(Form);
    c->SetParent(Form);
    c->Items()->Add(QStringLiteral("a"));
    c->Items()->Add(QStringLiteral("b"));
    // Attached only after the items are in, so the count covers just the text and the selection
    // set by the program.
    c->OnChange = count;
    c->SetText(QStringLiteral("typed"));
    c->SetItemIndex(1);
    EXPECT_EQ(changes, 0);
}

// Text read from a form text is the control's initial state, not a change.
TEST_F(StdFixture, EditLoadedFromFormTextReportsNoChange) {
    auto *e = new TEdit(Form);
    int changes = 0;
    e->OnChange = [&](TObject *) { ++changes; };
    // The state has to surround SetText: it tells the edit that the value is being loaded, so the
    // text is taken without a call to OnChange.
    e->IncludeState(csLoading);
    e->SetText(QStringLiteral("loaded"));
    e->ExcludeState(csLoading);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(e->Text(), QStringLiteral("loaded"));
}

TEST_F(StdFixture, KeyPressCanChangeTheCharacterTheEditGets) {
    auto *e = new TEdit(Form);
    e->SetParent(Form);
    // The key comes by reference, and the edit must insert what the handler leaves in it rather
    // than the character typed.
    e->OnKeyPress = [](TObject *, QChar &Key) { Key = Key.toUpper(); };
    e->SetFocus();
    QApplication::processEvents();
    Type(e->Handle(), Qt::Key_Q, Qt::NoModifier, QStringLiteral("q"));
    EXPECT_EQ(e->Text(), QStringLiteral("Q"));
}

TEST_F(StdFixture, PasteGoesThroughWmPasteSoAControlCanVetoIt) {
    QGuiApplication::clipboard()->setText(QStringLiteral("clip"));
    auto *e = new TNoPasteEdit(Form);
    e->SetParent(Form);
    e->SetFocus();
    QApplication::processEvents();
    // Character 22 is the control character that Ctrl+V produces, V being the 22nd letter.
    // Shift+Insert is the older paste key and carries no text.
    Type(e->Handle(), Qt::Key_V, Qt::ControlModifier, QString(QChar(22)));
    Type(e->Handle(), Qt::Key_Insert, Qt::ShiftModifier, QString());
    // Both keys must arrive as WM_PASTE; if the widget pasted by itself, the count would fall
    // short and the text would change.
    EXPECT_EQ(e->Pastes, 2);
    EXPECT_EQ(e->Text(), QString());
    // An ordinary edit takes the same key and does paste, so the empty text above is due to the
    // refusal and not to an empty clipboard or a lost key.
    auto *plain = new TEdit(Form);
    plain->SetParent(Form);
    plain->SetFocus();
    QApplication::processEvents();
    Type(plain->Handle(), Qt::Key_V, Qt::ControlModifier, QString(QChar(22)));
    EXPECT_EQ(plain->Text(), QStringLiteral("clip"));
}

TEST_F(StdFixture, EditMessagesSelectionAndModify) {
    auto *e = new TEdit(Form);
    e->SetParent(Form);
    e->SetText(QStringLiteral("abcdef"));
    // EM_SETSEL takes a start and an end, not a length: 1 to 4 selects three characters, "bcd".
    e->Perform(EM_SETSEL, 1, 4);
    EXPECT_EQ(e->SelStart(), 1);
    EXPECT_EQ(e->SelLength(), 3);
    EXPECT_EQ(e->SelText(), QStringLiteral("bcd"));
    // Text set by the program leaves the modified flag clear.
    EXPECT_EQ(e->Perform(EM_GETMODIFY), 0);
    e->Perform(EM_SETMODIFY, 1);
    EXPECT_TRUE(e->Modified());
    e->Perform(EM_LIMITTEXT, 3);
    EXPECT_EQ(e->MaxLength(), 3);
}

TEST_F(StdFixture, EditHeightFollowsTheFont) {
    auto *e = new TEdit(Form);
    e->SetParent(Form);
    // A negative height is the character height without the internal leading. Letters of about 20
    // pixels and a frame do not fit into 21, so the edit has to grow.
    e->Font()->SetHeight(-20);
    EXPECT_GT(e->Height(), 21);
}

TEST_F(StdFixture, PopupListTakesForwardedKeysWithoutTheFocus) {
    auto *l = new TListBox(Form);
    // Set before the list is shown; it gets no parent and becomes a window of its own.
    l->SetPopupMode(true);
    l->Items()->Add(QStringLiteral("one"));
    l->Items()->Add(QStringLiteral("two"));
    l->Items()->Add(QStringLiteral("three"));
    l->SetBounds(50, 50, 100, 80);
    l->SetVisible(true);
    ASSERT_TRUE(l->HandleAllocated());
    EXPECT_TRUE(l->Handle()->isWindow());
    // A pop-up list must leave the focus where it is, since the control that has it goes on
    // receiving the keys and forwards them.
    EXPECT_EQ(l->Handle()->focusPolicy(), Qt::NoFocus);
    l->SetItemIndex(0);
    // Sent straight to the list's handle, as a forwarding control would do it. Each VK_DOWN moves
    // one row: 0, 1, 2.
    SendMessage(l->Handle(), WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(l->ItemIndex(), 1);
    SendMessage(l->Handle(), WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(l->ItemIndex(), 2);
    QString what = QStringLiteral("on");
    // The message carries a pointer to a QString, which has to live until Perform returns. A start
    // of -1 searches from the first item, and "on" matches the beginning of "one", so the result
    // is index 0.
    EXPECT_EQ(l->Perform(LB_SELECTSTRING, WPARAM(-1), LPARAM(&what)), 0);
    EXPECT_EQ(l->ItemIndex(), 0);
    delete l;
}

// One OnClick per click or key move and one OnDblClick per double click, whichever way the row was chosen.
TEST_F(StdFixture, ListsClickAndDoubleClickOnceEach) {
    struct Case {
        const char *Name;
        // Builds the list to test, so both classes go through the same steps by way of their
        // common base.
        std::function<TCustomListBox *(TForm *)> Make;
    };
    const Case cases[] = {
        {"TListBox", [](TForm *F) -> TCustomListBox * { return new TListBox(F); }},
        {"TCheckListBox", [](TForm *F) -> TCustomListBox * { return new TCheckListBox(F); }},
    };
    for (const Case &k : cases) {
        TCustomListBox *l = k.Make(Form);
        l->SetParent(Form);
        l->SetBounds(10, 10, 120, 100);
        for (const char *t : {"a", "b", "c"})
            l->Items()->Add(QString::fromLatin1(t));
        int clicks = 0, dbls = 0;
        l->OnClick = [&](TObject *) { ++clicks; };
        l->OnDblClick = [&](TObject *) { ++dbls; };
        auto *w = qobject_cast<QListWidget *>(l->Handle());
        ASSERT_NE(w, nullptr) << k.Name;
        QApplication::processEvents();
        // Taking the focus chooses no row.
        l->SetFocus();
        QApplication::processEvents();
        // The value -1 means that no row is chosen. Qt's item views make the first row current
        // when they gain the focus without one, and the list must not report that as a choice or a
        // click.
        EXPECT_EQ(l->ItemIndex(), -1) << k.Name;
        EXPECT_EQ(clicks, 0) << k.Name;
        // To the right of the centre of the second row, so that the click falls on the row itself
        // and not on a check box at its left.
        const QPoint at = w->visualItemRect(w->item(1)).center() + QPoint(20, 0);
        // Item views receive the mouse on their viewport, so the events go there. Held is the set
        // of buttons down after the event, hence none for a release.
        auto mouse = [&](QEvent::Type T, Qt::MouseButtons Held) {
            QMouseEvent e(T, QPointF(at), QPointF(w->viewport()->mapToGlobal(at)), Qt::LeftButton, Held,
                          Qt::NoModifier);
            QApplication::sendEvent(w->viewport(), &e);
        };
        // Qt reports a double click as press, release, double click, release. The first pair makes
        // the one OnClick and the double click adds only an OnDblClick.
        mouse(QEvent::MouseButtonPress, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, Qt::NoButton);
        mouse(QEvent::MouseButtonDblClick, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, Qt::NoButton);
        EXPECT_EQ(l->ItemIndex(), 1) << k.Name;
        EXPECT_EQ(clicks, 1) << k.Name << ": the double click's first click";
        EXPECT_EQ(dbls, 1) << k.Name;
        // The chosen row clicked again is a click too.
        mouse(QEvent::MouseButtonPress, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, Qt::NoButton);
        EXPECT_EQ(clicks, 2) << k.Name;
        // A key moving the row clicks once; one that moves nothing does not.
        Type(w, Qt::Key_Down, Qt::NoModifier, QString());
        EXPECT_EQ(l->ItemIndex(), 2) << k.Name;
        EXPECT_EQ(clicks, 3) << k.Name;
        Type(w, Qt::Key_Down, Qt::NoModifier, QString());
        EXPECT_EQ(clicks, 3) << k.Name;
        EXPECT_EQ(dbls, 1) << k.Name;
        // The next list takes the same place on the form, so this one goes first.
        delete l;
    }
}

TEST_F(StdFixture, DefaultAndCancelButtonsAnswerEnterAndEscape) {
    auto *ok = new TButton(Form);
    ok->SetParent(Form);
    ok->SetDefault(true);
    ok->SetModalResult(mrOk);
    auto *cancel = new TButton(Form);
    cancel->SetParent(Form);
    cancel->SetCancel(true);
    int okClicks = 0, cancelClicks = 0;
    ok->OnClick = [&](TObject *) { ++okClicks; };
    cancel->OnClick = [&](TObject *) { ++cancelClicks; };
    auto *e = new TEdit(Form);
    e->SetParent(Form);
    e->SetFocus();
    QApplication::processEvents();
    // The key goes to the edit, which has the focus; the form has to find the default button for
    // it.
    Type(e->Handle(), Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    EXPECT_EQ(okClicks, 1);
    // The click also hands the button's modal result to the form, which is how a dialog would
    // learn its answer.
    EXPECT_EQ(Form->ModalResult(), mrOk);
    // Escape takes the same way to the button marked Cancel.
    Type(e->Handle(), Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
    EXPECT_EQ(cancelClicks, 1);
}

TEST_F(StdFixture, ActionShortCutRunsFromAnyControlOfTheForm) {
    auto *list = new TActionList(Form);
    auto *action = new TAction(Form);
    action->SetActionList(list);
    // Nothing but the action list knows this shortcut: there is no menu item or button for it.
    action->SetShortCut(ShortCut('O', TShiftState{ssCtrl}));
    int runs = 0;
    action->OnExecute = [&](TObject *) { ++runs; };
    auto *e = new TEdit(Form);
    e->SetParent(Form);
    e->SetFocus();
    QApplication::processEvents();
    // Character 15 is what Ctrl+O produces, O being the 15th letter. The edit has the focus, yet
    // the action must get the key.
    Type(e->Handle(), Qt::Key_O, Qt::ControlModifier, QString(QChar(15)));
    EXPECT_EQ(runs, 1);
    // A disabled action must not answer its shortcut, so the count stays at 1.
    action->SetEnabled(false);
    Type(e->Handle(), Qt::Key_O, Qt::ControlModifier, QString(QChar(15)));
    EXPECT_EQ(runs, 1);
}

TEST_F(StdFixture, ButtonShowsItsActionAndRunsIt) {
    auto *list = new TActionList(Form);
    auto *action = new TAction(Form);
    action->SetActionList(list);
    action->SetCaption(QStringLiteral("&Сохранить"));
    int runs = 0;
    action->OnExecute = [&](TObject *) { ++runs; };
    auto *b = new TButton(Form);
    b->SetParent(Form);
    // Linking takes over the action's caption, and later changes follow: disabling the action
    // below disables the button as well.
    b->SetAction(action);
    EXPECT_EQ(b->Caption(), QStringLiteral("&Сохранить"));
    action->SetEnabled(false);
    EXPECT_FALSE(b->Enabled());
    action->SetEnabled(true);
    // The button has no OnClick of its own, so the click runs the action.
    b->Click();
    EXPECT_EQ(runs, 1);
    // The button must drop its link when the action goes first; a pointer left behind would lead
    // to freed memory at the next click or when the form is freed.
    delete action;
    EXPECT_EQ(b->Action(), nullptr);
}

TEST_F(StdFixture, RadioGroupAsksCanModifyBeforeAButtonChanges) {
    // Refuses changes until the test sets Allow, so the same click can be tried both ways.
    struct TLocked : TRadioGroup {
        using TRadioGroup::TRadioGroup;
        bool Allow = false;
        bool CanModify() override { return Allow; }
    };
    auto *g = new TLocked(Form);
    g->SetParent(Form);
    g->SetBounds(0, 0, 150, 90);
    g->Items()->Add(QStringLiteral("a"));
    g->Items()->Add(QStringLiteral("b"));
    // The choice made by the program must take effect although Allow is still false; CanModify is
    // for what the user does.
    g->SetItemIndex(0);
    ASSERT_EQ(g->ButtonCount(), 2);
    EXPECT_EQ(g->Buttons(0)->Owner(), nullptr); // not the form's
    // This is the notification a click on the button causes: the code BN_CLICKED in the high word,
    // a control number of 0 in the low word. The refusal must leave the index at 0.
    g->Buttons(1)->Perform(CN_COMMAND, MAKEWPARAM(0, BN_CLICKED));
    EXPECT_EQ(g->ItemIndex(), 0);
    g->Allow = true;
    g->Buttons(1)->Perform(CN_COMMAND, MAKEWPARAM(0, BN_CLICKED));
    EXPECT_EQ(g->ItemIndex(), 1);
    // The choice has moved, so the button chosen before must no longer be checked.
    EXPECT_FALSE(g->Buttons(0)->Checked());
}

TEST(HintWindowTest, ShowsAtExactlyTheRectangleAskedFor) {
    auto *hint = new THintWindow(nullptr);
    // The first argument is the largest width the text may take; the result starts at 0, 0 and is
    // moved into place by the caller.
    TRect r = hint->CalcHintRect(200, QStringLiteral("Button1: TButton"), nullptr);
    EXPECT_EQ(r.Left, 0);
    EXPECT_EQ(r.Top, 0);
    EXPECT_GT(r.Width(), 6);
    EXPECT_GT(r.Height(), 2);
    TRect wrapped = hint->CalcHintRect(60, QStringLiteral("one two three four five six"), nullptr);
    // The limit of 60 applies to the text, and up to 6 pixels may be added around it. Text too
    // long for one line is wrapped, which makes the rectangle taller.
    EXPECT_LE(wrapped.Width(), 60 + 6);
    EXPECT_GT(wrapped.Height(), r.Height());
    const TRect at = Bounds(100, 120, r.Width(), r.Height());
    hint->ActivateHint(at, QStringLiteral("Button1: TButton"));
    ASSERT_TRUE(hint->HandleAllocated());
    // The window has to match the rectangle to the pixel, with no frame or shift added by the
    // platform.
    EXPECT_EQ(hint->Handle()->geometry(), QRect(100, 120, r.Width(), r.Height()));
    EXPECT_TRUE(hint->Handle()->isVisible());
    // A hint that took the focus would pull it away from the control it describes.
    EXPECT_EQ(hint->Handle()->focusPolicy(), Qt::NoFocus);
    hint->ReleaseHandle();
    EXPECT_FALSE(hint->Handle()->isVisible());
    delete hint;
}

TEST(ClipboardTest, TextInCodePage1251TermsAndCustomFormatsBesideText) {
    // Cyrillic letters and the euro sign exist in code page 1251 and come back unchanged. The
    // Chinese character below does not and turns into a question mark.
    Clipboard()->SetAsText(QStringLiteral("Привет €"));
    EXPECT_EQ(Clipboard()->AsText(), QStringLiteral("Привет €"));
    Clipboard()->SetAsText(QStringLiteral("中"));
    EXPECT_EQ(Clipboard()->AsText(), QStringLiteral("?"));
    Word fmt = RegisterClipboardFormat(QStringLiteral("Components"));
    // Registering a name again must return the number it already has, so separate users of a
    // format agree on it. Registered formats are numbered from 0xC000 up.
    EXPECT_EQ(RegisterClipboardFormat(QStringLiteral("Components")), fmt);
    EXPECT_GE(fmt, 0xC000);
    // What is set between Open and Close belongs together. The text set second must join the
    // custom format instead of replacing it.
    Clipboard()->Open();
    // The length is given explicitly, so the bytes are taken by count and not as a string.
    Clipboard()->SetAsBytes(fmt, QByteArray("TPF0\x01", 5));
    Clipboard()->SetAsText(QStringLiteral("object Button1"));
    Clipboard()->Close();
    EXPECT_TRUE(Clipboard()->HasFormat(fmt));
    EXPECT_TRUE(Clipboard()->HasFormat(CF_TEXT));
    EXPECT_EQ(Clipboard()->GetAsBytes(fmt), QByteArray("TPF0\x01", 5));
    EXPECT_EQ(Clipboard()->AsText(), QStringLiteral("object Button1"));
}

TEST(ShellTest, StartsProgramsWithArgumentsAndReportsMissingFiles) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_EQ(ShellExecute(nullptr, QStringLiteral("open"), dir.filePath(QStringLiteral("none")), QString(),
                           QString(), SW_SHOW),
              SE_ERR_FNF);
    // The program exists here and only the working folder does not, so the path error is expected
    // and not the missing file.
    EXPECT_EQ(ShellExecute(nullptr, QStringLiteral("open"), QStringLiteral("/bin/true"), QString(),
                           dir.filePath(QStringLiteral("missing-folder")), SW_SHOW),
              SE_ERR_PNF);
    const QString out = dir.filePath(QStringLiteral("out.txt"));
    // Once unescaped, the parameters are -c, a script and "two words", which the shell takes as
    // $0. Results above 32 mean success, as with the Windows call.
    EXPECT_GT(ShellExecute(nullptr, QString(), QStringLiteral("/bin/sh"),
                           QStringLiteral("-c \"echo \\\"$0\\\" > out.txt\" \"two words\""), dir.path(), SW_SHOW),
              32);
    // A quoted empty string is an argument of its own, so four parts come back; blanks inside
    // quotes do not split.
    EXPECT_EQ(SplitCommandLine(QStringLiteral("a \"b c\" \"\" d")),
              (QStringList{QStringLiteral("a"), QStringLiteral("b c"), QString(), QStringLiteral("d")}));
}

} // namespace

// Form texts write Items before Sorted: loading sorts once and ends; sorting a filled list at run time too.
TEST(SortedListsTest, ItemsThenSortedLoadSorted) {
    auto *form = new TForm(nullptr, 0);
    ReadComponentResFromText(QStringLiteral("object Form1: TForm\n"
                                            "  object ListBox1: TListBox\n"
                                            "    Items.Strings = (\n      'b'\n      'c'\n      'a')\n"
                                            "    Sorted = True\n"
                                            "  end\n"
                                            "  object ComboBox1: TComboBox\n"
                                            "    Items.Strings = (\n      'y'\n      'x')\n"
                                            "    Sorted = True\n"
                                            "  end\n"
                                            "end\n"),
                             form);
    auto *list = dynamic_cast<TListBox *>(form->FindComponent(QStringLiteral("ListBox1")));
    auto *combo = dynamic_cast<TComboBox *>(form->FindComponent(QStringLiteral("ComboBox1")));
    ASSERT_TRUE(list && combo);
    // Text ends each item, the last one too, with a carriage return and a line feed.
    EXPECT_EQ(list->Items()->Text(), QStringLiteral("a\r\nb\r\nc\r\n"));
    EXPECT_EQ(combo->Items()->Text(), QStringLiteral("x\r\ny\r\n"));
    form->Show();
    auto *run = new TListBox(form);
    run->SetParent(form);
    run->Items()->Add(QStringLiteral("2"));
    run->Items()->Add(QStringLiteral("1"));
    // Sorting is switched on with "2" and "1" already in the list, so the existing items must be
    // put in order at once.
    run->SetSorted(true);
    EXPECT_EQ(run->Items()->Text(), QStringLiteral("1\r\n2\r\n"));
    // Added later, "0" must go to its sorted place at the front, not to the end.
    run->Items()->Add(QStringLiteral("0"));
    EXPECT_EQ(run->Items()->Strings(0), QStringLiteral("0"));
    delete form;
}

// Released forms are freed at the top of the loop; one whose owner goes first is not freed twice.
TEST(ReleaseTest, ReleasedFormsGoOnceEvenWhenTheirOwnerGoesFirst) {
    auto *owner = new TForm(nullptr, 0);
    // Owned by the form above, so freeing that form frees this one too.
    auto *child = new TForm(owner, 0);
    auto *other = new TForm(nullptr, 0);
    bool ownerGone = false, otherGone = false;
    // The address of the flag serves as the key of the notice, and the callback sets the flag when
    // the form is destroyed.
    owner->AddDestroyNotice(&ownerGone, [&](TPersistent *) { ownerGone = true; });
    other->AddDestroyNotice(&otherGone, [&](TPersistent *) { otherGone = true; });
    // The owner is released first on purpose. Freeing it takes the child along while the child's
    // own release is still waiting, and that entry must then do nothing. The unrelated form, last
    // in line, must still be reached.
    owner->Release();
    child->Release();
    other->Release();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(ownerGone);
    EXPECT_TRUE(otherGone);
}

// Free takes a grid's children before the grid's destructor: the in-place editor a user opened goes once.
TEST(GridOnAForm, FreeingAFormWithTheGridsEditorOpen) {
    auto *form = new TForm(nullptr, 0);
    auto *grid = new TStringGrid(form);
    grid->SetParent(form);
    // Without goEditing the grid would not open its editor.
    grid->SetOptions(grid->Options() + TGridOptions{goEditing});
    form->Show();
    QApplication::processEvents();
    grid->SetEditorMode(true);
    ASSERT_TRUE(grid->EditorMode());
    // Frees the form while the editor is open. The events handled afterwards would bring up
    // anything still waiting for the freed widgets; the test passes by getting to its end.
    form->Free();
    QApplication::processEvents();
}

// The in-place editor shows the cell's text where the cell draws it: same top and left, not centred.
TEST(GridOnAForm, TheEditorsTextSitsWhereTheCellsTextIs) {
    std::unique_ptr<TForm> form(new TForm(nullptr, 0));
    auto *grid = new TStringGrid(form.get());
    grid->SetParent(form.get());
    grid->SetBounds(0, 0, 300, 150);
    grid->SetDefaultRowHeight(40); // room to tell the top from the middle
    grid->SetOptions(grid->Options() + TGridOptions{goEditing});
    grid->SetCells(1, 1, QStringLiteral("Wg"));
    form->Show();
    QApplication::processEvents();
    const TRect cell = grid->CellRect(1, 1);
    // The ink's top-left corner in the cell (dark pixels: the letters, inside the focus rectangle's dots).
    auto ink = [&](const QImage &img) {
        // Both start beyond any coordinate of the cell, so the first dark pixel replaces them. The
        // loops stay two pixels inside the cell to keep clear of its lines.
        int left = 1000, top = 1000;
        for (int y = cell.Top + 2; y < cell.Bottom - 2; ++y)
            for (int x = cell.Left + 2; x < cell.Right - 2; ++x)
                if (qGray(img.pixel(x, y)) < 100) {
                    left = std::min(left, x);
                    top = std::min(top, y);
                }
        return QPoint(left, top);
    };
    // Taken before the editor opens, as the editor covers the cell's own drawing afterwards.
    const QPoint drawn = ink(grid->Handle()->grab().toImage());
    grid->SetEditorMode(true);
    ASSERT_NE(grid->InplaceEditor(), nullptr);
    grid->InplaceEditor()->SetSelStart(2); // no selection: black letters on the window colour
    grid->InplaceEditor()->SetSelLength(0);
    QApplication::processEvents();
    const QPoint edited = ink(grid->Handle()->grab().toImage());
    // One pixel either way is allowed for differences in how the grid and the editor draw the same
    // letters.
    EXPECT_NEAR(edited.x(), drawn.x(), 1);
    EXPECT_NEAR(edited.y(), drawn.y(), 1);
}

namespace {
// A control whose caption still is its name takes a new name as its caption too (an edit its text); one captioned
// otherwise keeps it.
TEST_F(StdFixture, ACaptionThatIsTheNameFollowsARename) {
    auto *button = new TButton(Form);
    button->SetParent(Form);
    // The first name counts as a rename too: the caption has not been set yet and takes it over.
    button->SetName(QStringLiteral("Button1"));
    EXPECT_EQ(button->Caption(), QStringLiteral("Button1"));
    button->SetName(QStringLiteral("OkButton"));
    EXPECT_EQ(button->Caption(), QStringLiteral("OkButton"));
    button->SetCaption(QStringLiteral("OK"));
    // The caption "OK" differs from the current name "OkButton", so it is now the program's own
    // and must stay.
    button->SetName(QStringLiteral("Button2"));
    EXPECT_EQ(button->Caption(), QStringLiteral("OK"));
    auto *panel = new TPanel(Form);
    panel->SetParent(Form);
    panel->SetName(QStringLiteral("Panel1"));
    EXPECT_EQ(panel->Caption(), QStringLiteral("Panel1"));
    // An edit has no visible caption, so the name goes into its text.
    auto *edit = new TEdit(Form);
    edit->SetParent(Form);
    edit->SetName(QStringLiteral("Edit1"));
    EXPECT_EQ(edit->Text(), QStringLiteral("Edit1"));
}
} // namespace

// An open pop-up menu is freed when the next one opens and when its component goes (hiding it must not lose it).
TEST(PopupMenu, AnOpenMenuIsFreedByTheNextPopupAndWithItsComponent) {
    // Has no owner, so the test frees it by hand; the menu item belongs to it and goes with it.
    auto *popup = new TPopupMenu(nullptr);
    auto *item = new TMenuItem(popup);
    item->SetCaption(QStringLiteral("Открыть"));
    popup->Items()->Add(item);
    popup->Popup(10, 10);
    // A QPointer becomes null when its object is deleted, so the menu's end can be seen without
    // touching freed memory.
    const QPointer<QMenu> first(popup->OpenMenu());
    ASSERT_TRUE(first);
    ASSERT_TRUE(first->isVisible());
    popup->Popup(20, 20);
    const QPointer<QMenu> second(popup->OpenMenu());
    // A menu given up with deleteLater goes only when its deferred delete is delivered. This call
    // delivers those at once, without running an event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first) << "the menu opened before is freed";
    ASSERT_TRUE(second);
    // The second menu is still open here; its component must take it along, or it would stay
    // behind with nobody to free it.
    delete popup;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(second) << "the open menu goes with its component";
}
