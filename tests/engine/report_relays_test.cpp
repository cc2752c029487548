// The report events reach the script through the engine: OnGetValue and OnUserFunction carry no sender, so the
// handler is the one a report of the application's forms names; reports on forms with another owner are not asked.
#include "engine/ScriptApp.h"

#include "platform/report/Report.h"
#include "platform/report/ReportPrepared.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "shared/ProjectFile.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// This report names a handler for both events, so a search that reaches it can answer values as
// well as functions. Form2's text further down names OnGetValue alone, and the last test depends
// on that difference.
const QString Form1Text = QStringLiteral("object Form1: TForm\r\n"
                                         "  object frReport1: TfrReport\r\n"
                                         "    OnGetValue = frReport1GetValue\r\n"
                                         "    OnUserFunction = frReport1UserFunction\r\n"
                                         "  end\r\n"
                                         "  object frFIBQuery1: TfrFIBQuery\r\n"
                                         "  end\r\n"
                                         "end\r\n");
// Asked gets every name before any comparison, so a name the script has no answer for is logged
// too. ParValue is assigned for two names only; for others the caller's variant goes back as it
// came. JOIN writes the type number of p3 rather than its value, which makes a missing argument
// visible in the result.
const QString Form1Script = QStringLiteral(
    "var Form1: TForm; Asked: string;\r\n"
    "procedure frReport1GetValue(const ParName: String; var ParValue: Variant);\r\n"
    "begin\r\n"
    "  Asked := Asked + ParName + ';';\r\n"
    "  if ParName = 'Клиент' then ParValue := 'Иванов';\r\n"
    "  if ParName = 'Сумма' then ParValue := 12.5;\r\n"
    "end;\r\n"
    "procedure frReport1UserFunction(const Name: String; p1, p2, p3: Variant; var Val: Variant);\r\n"
    "begin\r\n"
    "  if Name = 'DOUBLE' then Val := p1 * 2\r\n"
    "  else if Name = 'JOIN' then Val := VarToStr(p1) + '-' + VarToStr(p2) + '-' + IntToStr(VarType(p3));\r\n"
    "end;\r\n"
    "begin\r\n"
    "end.");
// A form whose report names procedures of its own.
const QString Form2Text = QStringLiteral("object Form2: TForm\r\n"
                                         "  object frReport2: TfrReport\r\n"
                                         "    OnGetValue = frReport2GetValue\r\n"
                                         "  end\r\n"
                                         "end\r\n");
// The handler answers each name alike and logs it in Asked2, so an Asked2 that is still empty
// proves that this procedure did not run.
const QString Form2Script =
    QStringLiteral("var Form2: TForm; Asked2: string;\r\n"
                   "procedure frReport2GetValue(const ParName: String; var ParValue: Variant);\r\n"
                   "begin\r\n"
                   "  Asked2 := Asked2 + ParName;\r\n"
                   "  ParValue := 'второй';\r\n"
                   "end;\r\n"
                   "begin\r\n"
                   "end.");

// Each test writes a small project into a temporary directory through Run, starts the script
// application on it and then fires the report events from C++. What the script did is read back
// from the variants passed in and from the script variables Asked and Asked2.
class ReportRelays : public ::testing::Test {
protected:
    // The hook answers each dialog with its default result, so no message box can hold up a test
    // run, and keeps the text for the failure message in Run. It captures this, so it must not
    // outlive the fixture.
    void SetUp() override {
        EnsureQtApplication();
        FOldHook = SetDialogAnswerHook([this](TDialogRequest &R) {
            FBoxes << R.Text;
            return R.DefaultResult;
        });
    }
    // The application goes first, while the hook is still in place to answer a dialog raised
    // during its shutdown.
    void TearDown() override {
        FApp.reset();
        SetDialogAnswerHook(FOldHook);
    }
    // MainBody is pasted between "begin" and "end." of the main module, so its statements must
    // bring their own semicolons and line breaks. The returned reference is good only until FApp
    // is reset or Run is called again.
    TScriptApp &Run(const QString &MainBody) {
        ProjectFile::TCategoryModules categories;
        categories[mcBasic].push_back(
            {QStringLiteral("Main"), QString(),
             QStringLiteral("uses 'Form1Unit', 'Form2Unit';\r\nvar Form3: TForm;\r\nbegin\r\n") + MainBody +
                 QStringLiteral("end.")});
        categories[mcBasic].push_back({QStringLiteral("Form1Unit"), Form1Text, Form1Script});
        // The second form is stored under another category than the first, yet Main uses both
        // units by name in the same way.
        categories[mcReports].push_back({QStringLiteral("Form2Unit"), Form2Text, Form2Script});
        // A plain main form without a report.
        categories[mcBasic].push_back({QStringLiteral("Form3Unit"), QStringLiteral("object Form3: TForm\r\nend\r\n"),
                                       QStringLiteral("begin\r\nend.")});
        TProjOptions options;
        const QString path = FDir.filePath(QStringLiteral("p.xmd"));
        ProjectFile::SaveLines(path, ProjectFile::WriteProjectItems(ProjectFile::OptionsText(&options), categories));
        FApp = std::make_unique<TScriptApp>();
        FApp->Start({path});
        // A fatal assertion cannot be used in a function that returns a value, so a failed compile
        // is recorded here and the test runs on. The collected dialog texts say what went wrong.
        EXPECT_FALSE(FApp->CompileFailed()) << FBoxes.join(u'\n').toStdString();
        return *FApp;
    }
    // Gives null when the form is not found, is no TCustomForm or has no report of that name, so
    // callers assert the result before using it.
    static TfrReport *Report(const QString &Form, const QString &Name) {
        auto *f = dynamic_cast<TCustomForm *>(FindGlobalComponent(Form));
        return f ? dynamic_cast<TfrReport *>(f->FindComponent(Name)) : nullptr;
    }
    QTemporaryDir FDir;
    std::unique_ptr<TScriptApp> FApp;
    QStringList FBoxes;
    TDialogAnswerHook FOldHook;
};

TEST_F(ReportRelays, TheApplicationsReportAnswersWithTheScriptsValues) {
    // The first form made is the main form, the application's whatever owner it is given.
    TScriptApp &app = Run(QStringLiteral("  Form1 := CreateForm(Application, 'Form1');\r\n"
                                         "  Form2 := CreateForm(nil, 'Form2');\r\n"));
    TfrReport *r1 = Report(QStringLiteral("Form1"), QStringLiteral("frReport1"));
    TfrReport *r2 = Report(QStringLiteral("Form2"), QStringLiteral("frReport2"));
    ASSERT_TRUE(r1 && r2);
    ASSERT_TRUE(r1->OnGetValue && r1->OnUserFunction && r2->OnGetValue);

    Variant v;
    r1->OnGetValue(QStringLiteral("Клиент"), v);
    EXPECT_EQ(v.AsString(), QStringLiteral("Иванов"));
    Variant sum;
    r1->OnGetValue(QStringLiteral("Сумма"), sum);
    EXPECT_DOUBLE_EQ(sum.AsDouble(), 12.5);
    // The variant starts at 7 because neither comparison in the script matches this name; an empty
    // start could not show that the old value survives.
    Variant kept(7);
    r1->OnGetValue(QStringLiteral("Другое"), kept);
    EXPECT_EQ(kept.AsInteger(), 7) << "a name the script leaves alone keeps its value";

    Variant d;
    r1->OnUserFunction(QStringLiteral("DOUBLE"), Variant(21), Variant(), Variant(), d);
    EXPECT_EQ(d.AsInteger(), 42);
    Variant j;
    // Traced through the script: 'a', then 3 as text, then VarType of an empty variant, which is
    // 0, joined by dashes.
    r1->OnUserFunction(QStringLiteral("JOIN"), Variant(QStringLiteral("a")), Variant(3), Variant(), j);
    EXPECT_EQ(j.AsString(), QStringLiteral("a-3-0")) << "an absent argument arrives Empty";

    // The report of the form made with another owner: the events carry no sender, so the search decides, and it
    // finds the application's report; Form2's own procedure is never asked.
    Variant w;
    r2->OnGetValue(QStringLiteral("Клиент"), w);
    EXPECT_EQ(w.AsString(), QStringLiteral("Иванов"));
    EXPECT_EQ(app.Script()->GetVariable(QStringLiteral("Asked2")).AsString(), QString());
    // Three names came through r1 and the fourth through r2, in call order. The two function calls
    // leave no trace in Asked. This is checked before the report is prepared, since printing asks
    // for the name again.
    EXPECT_EQ(app.Script()->GetVariable(QStringLiteral("Asked")).AsString(),
              QStringLiteral("Клиент;Сумма;Другое;Клиент;"));

    // Prepared, the script's values print.
    auto *memo = new TfrMemoView;
    // The first bracket is a value and goes through OnGetValue; the second is a call and goes
    // through OnUserFunction with 21, giving 42. The text between them is printed as it stands.
    memo->SetText(QStringLiteral("[Клиент]: [DOUBLE(21)]"));
    memo->SetBounds(0, 0, 300, 20);
    r1->AddPage()->AddBand(new TfrBand(btReportTitle))->AddView(memo);
    ASSERT_TRUE(r1->PrepareReport());
    ASSERT_EQ(r1->PreparedPages()->PageCount(), 1);
    QStringList texts;
    for (const TfrPreparedItem &item : r1->PreparedPages()->Page(0).Items)
        texts << item.Text;
    EXPECT_EQ(texts, QStringList{QStringLiteral("Иванов: 42")});
}

// Form1 is not created here, so no report owned through the application can answer in its place.
// Form3 is made first and takes the role of main form, which leaves Form2 with just the owner
// given in the loop.
TEST_F(ReportRelays, AReportOnAFormWithAnotherOwnerIsNotAsked) {
    for (const char *owner : {"nil", "Form3"}) {
        // Assigning the new application in Run would construct it before the old one is destroyed,
        // so the old one is dropped beforehand.
        FApp.reset();
        TScriptApp &app = Run(QStringLiteral("  Form3 := CreateForm(Application, 'Form3');\r\n"
                                             "  Form2 := CreateForm(%1, 'Form2');\r\n")
                                  .arg(QLatin1String(owner)));
        TfrReport *r2 = Report(QStringLiteral("Form2"), QStringLiteral("frReport2"));
        ASSERT_NE(r2, nullptr) << owner;
        // The report's owner is its form, and the form's owner is what the search goes by: null in
        // the first round, Form3 in the second.
        ASSERT_NE(r2->Owner()->Owner(), Application) << owner;
        ASSERT_TRUE(r2->OnGetValue) << "bound while the form text was read";
        Variant v(QStringLiteral("как было"));
        r2->OnGetValue(QStringLiteral("Клиент"), v);
        EXPECT_EQ(v.AsString(), QStringLiteral("как было"));
        EXPECT_EQ(app.Script()->GetVariable(QStringLiteral("Asked2")).AsString(), QString());
        Variant f;
        // Form2's text names no user function, so the event may be unbound. Bound or not, the
        // result must stay empty.
        if (r2->OnUserFunction)
            r2->OnUserFunction(QStringLiteral("DOUBLE"), Variant(1), Variant(), Variant(), f);
        EXPECT_TRUE(f.IsEmpty());
    }
}

TEST_F(ReportRelays, TheSearchTakesTheFirstReportThatNamesAProcedure) {
    // Form2 owned by the application comes first: its report names OnGetValue but not OnUserFunction, so the
    // function goes on to Form1's report.
    TScriptApp &app = Run(QStringLiteral("  Form2 := CreateForm(Application, 'Form2');\r\n"
                                         "  Form1 := CreateForm(Application, 'Form1');\r\n"));
    TfrReport *r1 = Report(QStringLiteral("Form1"), QStringLiteral("frReport1"));
    ASSERT_NE(r1, nullptr);
    Variant v;
    // The event is fired on Form1's report, but the answer comes from Form2's script: the order of
    // the forms decides, not the report that asked.
    r1->OnGetValue(QStringLiteral("Клиент"), v);
    EXPECT_EQ(v.AsString(), QStringLiteral("второй"));
    EXPECT_EQ(app.Script()->GetVariable(QStringLiteral("Asked2")).AsString(), QStringLiteral("Клиент"));
    Variant d;
    r1->OnUserFunction(QStringLiteral("DOUBLE"), Variant(5), Variant(), Variant(), d);
    EXPECT_EQ(d.AsInteger(), 10);
}

} // namespace
