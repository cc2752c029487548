// Form text of designed modules: writing, reading, opening modules, and designed handler names.
#include "designer_fixture.h"

#include "platform/classes/Filer.h"
#include "platform/db/DataLinks.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// The text ends in CR LF, so the last element of the split is an empty string. The final "end" is
// therefore at size - 2, not size - 1.
QStringList Lines(const QString &Text) { return Text.split(QStringLiteral("\r\n")); }

// Goes the whole way round: set designed values, save, load into a second form, look at the value
// read, save again and compare the two texts.
TEST(FormText, ButtonHandlerIsWrittenAsItsNameAndReadBackAsADesignedValue) {
    TDesignFixture f(false);
    auto *b = f.Add<TButton>(QStringLiteral("Button1"), f.Form, 8, 8, 75, 25);
    b->OnClick = TNotifyEvent();
    TMethod m = DesignMethod(QStringLiteral("Button1Click"));
    SetMethodProp(b, QStringLiteral("OnClick"), m);
    // A designed value with no name and a value with no code write nothing.
    SetMethodProp(b, QStringLiteral("OnEnter"), DesignMethod(QString()));
    TMethod nilCode;
    // Keeps the name cell of a valid value but has no code, which shows that a name alone does not
    // get an event written.
    nilCode.Data = m.Data;
    SetMethodProp(b, QStringLiteral("OnExit"), nilCode);

    QString text;
    f.Designer->SaveModuleText(f.Form, text);
    const QStringList l = Lines(text);
    // Guards the indexing below, which reads both the first line and the third from the end.
    ASSERT_GE(l.size(), 4);
    EXPECT_EQ(l[0], QStringLiteral("object Form1: TForm"));
    const qsizetype at = l.indexOf(QStringLiteral("  object Button1: TButton"));
    ASSERT_GE(at, 0) << text.toStdString();
    EXPECT_TRUE(l.contains(QStringLiteral("    OnClick = Button1Click")));
    EXPECT_FALSE(text.contains(QStringLiteral("OnEnter")));
    EXPECT_FALSE(text.contains(QStringLiteral("OnExit")));
    // The tail "  end", "end" and the empty element after the last line break sit at size - 3,
    // size - 2 and size - 1: the button closes first, then the form.
    EXPECT_EQ(l[l.size() - 3], QStringLiteral("  end"));
    EXPECT_EQ(l[l.size() - 2], QStringLiteral("end"));
    EXPECT_TRUE(text.endsWith(QStringLiteral("end\r\n")));

    // Read back into a new designed form: the same name, a stub value holding the name, the same text again.
    auto *designer = new TFormDesigner(nullptr);
    TDesForm *form = nullptr;
    TDataModule *module = nullptr;
    TDesForm *old = f.Form;
    // Gives up the name Form1, so that the form read next can carry it as the text says.
    old->SetName(QStringLiteral("Old"));
    QString again = text;
    designer->LoadModule(Application, form, text, module);
    ASSERT_TRUE(form);
    EXPECT_EQ(module, nullptr);
    EXPECT_EQ(form->Name(), QStringLiteral("Form1"));
    auto *read = dynamic_cast<TButton *>(form->FindComponent(QStringLiteral("Button1")));
    ASSERT_TRUE(read);
    const TMethod back = GetMethodProp(read, QStringLiteral("OnClick"));
    // A designed method value has two parts: Code is the shared stub and Data leads to the name.
    // Both must come back from the text for the handler to be written again.
    EXPECT_EQ(back.Code, DesignMethodStubCode());
    EXPECT_EQ(DesignMethodName(back), QStringLiteral("Button1Click"));
    // One cell per name: copying and replacing values need no release.
    EXPECT_EQ(back.Data, DesignMethod(QStringLiteral("Button1Click")).Data);
    QString saved;
    designer->SaveModuleText(form, saved);
    EXPECT_EQ(saved, again);
    // The form goes before the designer that made it, the order the other tests here keep as well.
    form->Free();
    designer->Free();
}

TEST(FormText, RootNameComesFromLineOneOnly) {
    auto *designer = new TFormDesigner(nullptr);
    struct Case {
        const char *Text;
        const char *Name;
    } cases[] = {
        {"object Dlg: TForm\r\n  Caption = 'a:b'\r\nend\r\n", "Dlg"},
        // No colon on line 1: the colon inside a caption renames nothing.
        {"object TForm\r\n  Caption = 'Title: x'\r\nend\r\n", "Keep"},
    };
    for (const Case &c : cases) {
        TDesForm *form = designer->CreateDesForm(Application);
        // A known name set beforehand makes "not renamed" visible: the second case must still read
        // Keep although its caption contains a colon.
        form->SetName(QStringLiteral("Keep"));
        designer->LoadModuleText(QString::fromLatin1(c.Text), form);
        EXPECT_EQ(form->Name(), QString::fromLatin1(c.Name)) << c.Text;
        form->Free();
    }
    designer->Free();
}

TEST(FormText, SaveChangesOnlyTheClassPartOfLineOne) {
    TDesignFixture f(false);
    // The name itself begins with TDesForm, the form's class, so replacing that text anywhere on
    // the line would damage it. Only the part after the colon may become TForm.
    f.Form->SetName(QStringLiteral("TDesFormX"));
    QString text;
    f.Designer->SaveModuleText(f.Form, text);
    EXPECT_TRUE(text.startsWith(QStringLiteral("object TDesFormX: TForm\r\n"))) << text.toStdString();
}

// Follows one data module through loading and reopening, then feeds texts that are turned down
// quietly: no exception, null results and nothing left behind.
TEST(FormText, LoadModuleRules) {
    auto *designer = new TFormDesigner(nullptr);
    const QString dmText = QStringLiteral("object DataModule1: TDataModule\r\n"
                                          "  object DataSource1: TDataSource\r\n"
                                          "  end\r\n"
                                          "end\r\n");
    TDataModule *module = nullptr;
    // Loads the module without a host form; LoadModule below adds the host.
    designer->LoadDataModule(Application, module, dmText);
    ASSERT_TRUE(module);
    EXPECT_EQ(module->ComponentCount(), 1);
    // Opened again: only a new host form, the components are not read twice.
    TDesForm *host = nullptr;
    TDataModule *found = nullptr;
    // The same text again must give the module already loaded. Its count staying at 1 shows that
    // DataSource1 was not created a second time.
    designer->LoadModule(Application, host, dmText, found);
    EXPECT_EQ(found, module);
    ASSERT_TRUE(host);
    EXPECT_EQ(module->ComponentCount(), 1);
    EXPECT_EQ(designer->Modules().size(), 1u);
    TDesignerHook *hook = TFormDesigner::HookOf(host);
    ASSERT_TRUE(hook);
    EXPECT_EQ(hook->FDataModule, module);
    // The component's proxy is on the host form, owned by it.
    ASSERT_TRUE(FindProxyOf(host, module->Components(0)));
    EXPECT_EQ(FindProxyOf(host, module->Components(0))->Owner(), host);

    const size_t before = designer->Modules().size();
    // Counts what Application owns, so a form or module created and then forgotten by a rejected
    // load would show up below.
    const Integer owned = Application->ComponentCount();
        // Neither class; a leading blank line; nothing; a colon at position 8 or before (no name).
    for (const char *t : {"object Thing1: TThing\r\nend\r\n", "\r\nobject Form1: TForm\r\nend\r\n", "",
                          "object: TForm\r\nend\r\n"}) {
        TDesForm *form = nullptr;
        TDataModule *dm = nullptr;
        // In "object: TForm" the colon is the 7th character, while a name could start at the 8th
        // at the earliest, so there is no name to read and the text is refused.
        designer->LoadModule(Application, form, QString::fromLatin1(t), dm);
        EXPECT_EQ(form, nullptr) << t;
        EXPECT_EQ(dm, nullptr) << t;
    }
    EXPECT_EQ(designer->Modules().size(), before);
    EXPECT_EQ(Application->ComponentCount(), owned);
    // Host and module are freed separately.
    host->Free();
    module->Free();
    designer->Free();
}

// Unlike the refused texts above, these have an acceptable first line, so loading starts and then
// throws. The half-built form or module must be gone again and the exception must still reach the
// caller.
TEST(FormText, AModuleThatFailsToReadIsFreedAndUnlisted) {
    auto *designer = new TFormDesigner(nullptr);
    const Integer owned = Application->ComponentCount();
    struct Case {
        const char *Text;
    } cases[] = {
        {"object Form1: TForm\r\n  object X1: TNoSuchClass\r\n  end\r\nend\r\n"},
        {"object DataModule1: TDataModule\r\n  object X1: TNoSuchClass\r\n  end\r\nend\r\n"},
        {"object Form1: TForm\r\n  Caption = 'unterminated\r\nend\r\n"},
    };
    for (const Case &c : cases) {
        TDesForm *form = nullptr;
        TDataModule *dm = nullptr;
        EXPECT_ANY_THROW(designer->LoadModule(Application, form, QString::fromLatin1(c.Text), dm)) << c.Text;
        // The output pointers must stay null after the throw, or the caller would hold a pointer
        // to something already freed.
        EXPECT_EQ(form, nullptr);
        EXPECT_EQ(dm, nullptr);
        EXPECT_TRUE(designer->Modules().empty()) << c.Text;
        EXPECT_EQ(Application->ComponentCount(), owned) << c.Text;
        TDataModule *lone = nullptr;
        // Sends the same three texts, the two form texts included, through the data module entry
        // point, which has to tidy up in the same way.
        EXPECT_ANY_THROW(designer->LoadDataModule(Application, lone, QString::fromLatin1(c.Text)));
        EXPECT_EQ(lone, nullptr);
        EXPECT_TRUE(designer->Modules().empty());
    }
    designer->Free();
}

TEST(FormText, StandardPageFormWithEventsSavesBackEqual) {
    QFile file(QStringLiteral(QORVEX_TEST_DATA "/designer/standard.dfm"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Reduces CR LF to LF first and then widens every LF, so the file may have either kind of line
    // ending. Widening alone would turn an existing CR LF into CR CR LF.
    const QString text = QString::fromUtf8(file.readAll()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                             .replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    auto *designer = new TFormDesigner(nullptr);
    TDesForm *form = nullptr;
    TDataModule *dm = nullptr;
    designer->LoadModule(Application, form, text, dm);
    ASSERT_TRUE(form);
    QString saved;
    designer->SaveModuleText(form, saved);
    // The whole text is compared, so a property that is lost, added or written in another order
    // fails the test.
    EXPECT_EQ(saved.toStdString(), text.toStdString());
    // The timer and the data source show as proxies, the controls do not.
    EXPECT_TRUE(FindProxyOf(form, form->FindComponent(QStringLiteral("Timer1"))));
    EXPECT_TRUE(FindProxyOf(form, form->FindComponent(QStringLiteral("DataSource1"))));
    EXPECT_FALSE(FindProxyOf(form, form->FindComponent(QStringLiteral("Button1"))));
    form->Free();
    designer->Free();
}

} // namespace
