// The component clipboard and the proxies of non-visual components.
#include "designer_fixture.h"

#include "platform/vcl/Clipbrd.h"
#include "platform/vcl/Dialogs.h"

#include <gtest/gtest.h>

namespace {

// These tests run a real designer through copying and pasting components and then check what
// landed on the form. Most build a TDesignFixture, make a form the active root, set a selection
// and call CopySelection or PasteSelection, then read the form's components, the hook's selection
// and what the inspector was given. A timer has no window, so on the form it is selected and
// placed through its TNonVisual proxy. The clipboard outlives a test, so the tests that paste
// first fill it themselves.
QString Text(const char *S) { return QString::fromLatin1(S); }

TEST(Clipboard, ObjectTextRecognition) {
    // The word must come first after blanks, in upper or lower case, and something must follow it:
    // "OBJECT" alone fails while "OBJECTX" passes, so what follows need not be a space.
    struct Case {
        const char *Text;
        bool Is;
    } cases[] = {
        {"object Button1: TButton", true}, {"  \r\n\tobject X: TX", true}, {"INLINE Frame1: TFrame1", true},
        {"OBJECT", false},                 {"OBJECTX", true},             {"", false},
        {"objec", false},                  {"hello object X: TX", false}, {"Object", false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(IsObjectText(Text(c.Text)), c.Is) << c.Text;
        // The byte overload has to agree with the string one on the same cases.
        EXPECT_EQ(IsObjectText(QByteArray(c.Text)), c.Is) << c.Text;
    }
    // The object text starts at offset 2, behind "xx". The check must therefore look from the
    // current position, and must put that position back so a reader can start at the same place.
    TMemoryStream s(QByteArray("xx  object A: TButton\r\nend\r\n"));
    s.SetPosition(2);
    EXPECT_TRUE(StreamHasObjectText(s));
    EXPECT_EQ(s.Position(), 2);
}

TEST(Clipboard, CopyWritesBothFormsAndPasteLandsOneGridStepAway) {
    TDesignFixture f;
    auto *timer = Construct<TTimer>(f.Form);
    timer->SetName(QStringLiteral("Timer1"));
    // The position is packed into one value and has to be there before CreateProxies, which places
    // the proxy from it.
    timer->SetDesignInfo(TComponent::MakeDesignInfo(200, 200));
    f.Hook->CreateProxies();
    TControl *b1 = f.C(QStringLiteral("Button1"));
    TNonVisual *proxy = FindProxyOf(f.Form, timer);
    // The selection is filled by hand: the button directly, the timer through its proxy. Their
    // order is the order expected in the clipboard.
    f.Hook->FSelection = NewSelectionList();
    f.Hook->FSelection->Add(b1);
    f.Hook->FSelection->Add(proxy);
    f.Hook->FCurrentControl = b1;
    f.Designer->SetActiveRoot(f.Form);
    f.Designer->CopySelection();

    const QByteArray bin = Clipboard()->GetAsBytes(ComponentsClipboardFormat());
    // TPF0 is the signature that opens a component in the binary form, so two copied components
    // give two signatures, and a zero byte ends the data.
    EXPECT_TRUE(bin.startsWith("TPF0"));
    EXPECT_EQ(bin.count("TPF0"), 2);
    EXPECT_TRUE(bin.endsWith('\0'));
    EXPECT_TRUE(bin.contains("Button1"));
    const QString text = Clipboard()->AsText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("object Button1: TButton\r\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nobject Timer1: TTimer\r\n")));
    // An "end" at the start of a line closes a top-level object. Those of nested objects are
    // indented and do not match, so the count is the number of components copied.
    EXPECT_EQ(text.count(QStringLiteral("\r\nend\r\n")) + (text.startsWith(QStringLiteral("end")) ? 1 : 0), 2);
    EXPECT_TRUE(f.Designer->ClipboardHasComponents());

    f.Designer->PasteSelection();
    auto *b3 = f.Find<TButton>(QStringLiteral("Button3"));
    auto *t2 = f.Find<TTimer>(QStringLiteral("Timer2"));
    ASSERT_TRUE(b3);
    ASSERT_TRUE(t2);
    // The grid step is 4. The originals are still on the form, so the copies also need new names.
    EXPECT_EQ(b3->Left(), b1->Left() + 4);
    EXPECT_EQ(b3->Top(), b1->Top() + 4);
    EXPECT_EQ(t2->DesignInfo(), TComponent::MakeDesignInfo(204, 204));
    TNonVisual *p2 = FindProxyOf(f.Form, t2);
    ASSERT_TRUE(p2);
    EXPECT_EQ(p2->Left(), 204);
    ASSERT_TRUE(f.Hook->FSelection);
    EXPECT_EQ(f.Hook->FSelection->Count(), 2);
    EXPECT_TRUE(f.Hook->IsSelected(b3));
    EXPECT_TRUE(f.Hook->IsSelected(p2));
    // The hook's selection holds the proxy, but the inspector is given the timer behind it.
    EXPECT_EQ(f.Inspector->Last(), (QStringList{QStringLiteral("Button3"), QStringLiteral("Timer2")}));
    EXPECT_TRUE(f.Hook->FProxiesLocked);
    EXPECT_TRUE(f.Designer->IsModified(f.Form));
    // Again: one more step, and Timer3 beside Timer1 and Timer2.
    f.Designer->PasteSelection();
    auto *t3 = f.Find<TTimer>(QStringLiteral("Timer3"));
    ASSERT_TRUE(t3);
    // The clipboard still holds the timer at 200, so a second paste has to count its steps: 200 +
    // 2 * 4 = 208, not 204 on top of Timer2.
    EXPECT_EQ(t3->DesignInfo(), TComponent::MakeDesignInfo(208, 208));
}

TEST(Clipboard, EditorTextPastesIntoTheTarget) {
    TDesignFixture f;
    f.Designer->SetActiveRoot(f.Form);
    // A panel takes the pasted control as its child. A label cannot hold one and a timer has no
    // surface, so in those two cases the control goes to the form.
    struct Case {
        const char *Current;
        const char *Parent;
    } cases[] = {{"Panel1", "Panel1"}, {"Label1", "Form1"}, {nullptr, "Form1"}};
    auto *timer = Construct<TTimer>(f.Form);
    timer->SetName(QStringLiteral("Timer1"));
    f.Hook->CreateProxies();
    int n = 10;
    for (const Case &c : cases) {
        const QString name = QStringLiteral("Edit%1").arg(n++);
        // The names run from Edit10 to Edit12 and are free, so the paste keeps them and Find can
        // look them up. The leading blanks are there to be skipped.
        Clipboard()->SetAsText(QStringLiteral("  object %1: TEdit\r\n    Left = 8\r\n    Top = 8\r\n    Width = 40\r\n"
                                              "    Height = 21\r\n  end\r\n").arg(name));
        EXPECT_TRUE(f.Designer->ClipboardHasComponents());
        f.Select(c.Current ? static_cast<TComponent *>(f.C(QString::fromLatin1(c.Current))) : timer);
        f.Designer->PasteSelection();
        auto *e = f.Find<TEdit>(name);
        ASSERT_TRUE(e) << name.toStdString();
        EXPECT_EQ(e->Parent()->Name(), QString::fromLatin1(c.Parent));
        EXPECT_EQ(f.Hook->FCurrentControl, e);
    }
    // Plain text is not offered and pastes nothing.
    Clipboard()->SetAsText(QStringLiteral("hello"));
    EXPECT_FALSE(f.Designer->ClipboardHasComponents());
    const Integer before = f.Form->ComponentCount();
    f.Designer->PasteSelection();
    EXPECT_EQ(f.Form->ComponentCount(), before);
}

TEST(Clipboard, AnEmptyCopyLeavesTheClipboardAlone) {
    TDesignFixture f;
    Clipboard()->SetAsText(QStringLiteral("keep"));
    f.Designer->SetActiveRoot(f.Form);
    // The form itself is not copied, so with nothing else selected there is nothing to write and
    // the old text must survive.
    f.Select(f.Form);
    f.Designer->CopySelection();
    EXPECT_EQ(Clipboard()->AsText(), QStringLiteral("keep"));
}

TEST(Clipboard, AFailedPasteFinishesWhatWasReadAndPassesTheErrorOn) {
    TDesignFixture f;
    f.Designer->SetActiveRoot(f.Form);
    f.Select(f.Form);
    // The first object reads well and the second names an unknown class, so the error comes when
    // Timer7 already exists.
    Clipboard()->SetAsText(QStringLiteral("object Timer7: TTimer\r\nend\r\nobject X1: TNoSuchThing\r\nend\r\n"));
    EXPECT_ANY_THROW(f.Designer->PasteSelection());
    auto *t = f.Find<TTimer>(QStringLiteral("Timer7"));
    ASSERT_TRUE(t);
    // The steps after reading still have to run for Timer7: its proxy is made and selected, the
    // proxies are locked again and the form is marked as modified.
    EXPECT_TRUE(FindProxyOf(f.Form, t));
    EXPECT_EQ(f.Hook->FCurrentControl, FindProxyOf(f.Form, t));
    EXPECT_TRUE(f.Hook->FProxiesLocked);
    EXPECT_TRUE(f.Designer->IsModified(f.Form));
    // A form or a data module in the text is refused like a class that is not registered.
    const Integer before = Application->ComponentCount(), owned = f.Form->ComponentCount();
    for (const char *t : {"object Form9: TForm\r\nend\r\n", "object DataModule9: TDataModule\r\nend\r\n"}) {
        Clipboard()->SetAsText(Text(t));
        EXPECT_ANY_THROW(f.Designer->PasteSelection()) << t;
    }
    // Neither the application nor the form may be left owning something from the refused text.
    EXPECT_EQ(Application->ComponentCount(), before);
    EXPECT_EQ(f.Form->ComponentCount(), owned);
}

TEST(Clipboard, PasteIntoADataModuleWarnsAndGoesOn) {
    auto *designer = new TFormDesigner(nullptr);
    TDesForm *host = nullptr;
    TDataModule *module = nullptr;
    designer->NewDataModule(Application, host, module, 0, 0, 300, 200);
    designer->SetActiveRoot(host);
    QString warned;
    // The hook answers the dialog in place of a user and keeps its text. It captures a local by
    // reference, so the old hook is put back before the test ends.
    TDialogAnswerHook old = SetDialogAnswerHook([&](TDialogRequest &R) {
        warned = R.Caption + QStringLiteral("|") + R.Text;
        return Integer(IDOK);
    });
    Clipboard()->SetAsText(QStringLiteral("object Timer1: TTimer\r\nend\r\nobject X1: TNoSuchThing\r\nend\r\n"));
    // The same text makes a paste into a form throw; here the error ends in a message.
    EXPECT_NO_THROW(designer->PasteSelection());
    SetDialogAnswerHook(old);
    EXPECT_EQ(warned, QStringLiteral("Вставка из буфера|Невозможно вставить компоненты"));
    ASSERT_EQ(module->ComponentCount(), 1);
    TNonVisual *proxy = FindProxyOf(host, module->Components(0));
    ASSERT_TRUE(proxy);
    // The host form owns this proxy, not the component as on a plain form, and the module's own
    // list holds just the timer.
    EXPECT_EQ(proxy->Owner(), host);
    EXPECT_EQ(TFormDesigner::HookOf(host)->FCurrentControl, proxy);
    host->Free();
    module->Free();
    designer->Free();
}

TEST(Proxies, StayThirtyTwoSquareWithTheirLabelCentredBelow) {
    TDesignFixture f(false);
    auto *timer = Construct<TTimer>(f.Form);
    timer->SetName(QStringLiteral("Timer1"));
    timer->SetDesignInfo(TComponent::MakeDesignInfo(100, 60));
    f.Hook->CreateProxies();
    TNonVisual *proxy = FindProxyOf(f.Form, timer);
    ASSERT_TRUE(proxy);
    EXPECT_EQ(proxy->Owner(), timer);
    EXPECT_EQ(proxy->Left(), 100);
    EXPECT_EQ(proxy->Top(), 60);
    // SetBounds is obeyed while the lock is off. The new place is taken, but the size asked for,
    // 100 by 10, stays 32 by 32.
    f.Hook->FProxiesLocked = false;
    proxy->SetBounds(120, 80, 100, 10);
    EXPECT_EQ(proxy->Width(), 32);
    EXPECT_EQ(proxy->Height(), 32);
    TDesLabel *label = proxy->Label();
    ASSERT_TRUE(label);
    EXPECT_EQ(label->Parent(), proxy->Parent());
    EXPECT_EQ(label->Caption(), QStringLiteral("Timer1"));
    // The label sits 2 pixels below the 32 pixel square and is centred on it: a label 52 wide
    // would start at 120 - 10 = 110.
    EXPECT_EQ(label->Top(), 80 + 34);
    EXPECT_EQ(label->Left(), 120 - (label->Width() - 32) / 2);
    // Locked, a proxy refuses moves from outside.
    f.Hook->FProxiesLocked = true;
    proxy->SetBounds(10, 10, 32, 32);
    EXPECT_EQ(proxy->Left(), 120);
    // The accepted move was written back to the timer, and the refused one left that value alone.
    EXPECT_EQ(timer->DesignInfo(), TComponent::MakeDesignInfo(120, 80));
    // The proxies never appear in the form text.
    QString text;
    f.Designer->SaveModuleText(f.Form, text);
    EXPECT_FALSE(text.contains(QStringLiteral("TNonVisual")));
    EXPECT_FALSE(text.contains(QStringLiteral("TDesLabel")));
    EXPECT_TRUE(text.contains(QStringLiteral("    Left = 120\r\n    Top = 80\r\n")));
}

} // namespace
