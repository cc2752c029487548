// The control set in the engine: a form text with the data grid and the edits loads, scripts reach the column
// collection, the grids' extents and cells, the click events of the data grid reach their procedures with the
// column, and assigning read-only members is refused.
#include "engine/ScriptApp.h"

#include "controls/ExDDBGrid.h"
#include "controls/ExStdCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "shared/ProjectFile.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Runs a project made of a main script and one form unit, and leaves the judging of the outcome to
// the test: one test needs the compile to succeed, the other expects a refusal.
class ExControlsEngine : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureQtApplication();
        // Dialogs get their default answer without waiting, and only their text is kept, for use
        // in a failure message.
        FOldHook = SetDialogAnswerHook([this](TDialogRequest &R) {
            FBoxes.push_back(R.Text);
            return R.DefaultResult;
        });
    }
    void TearDown() override {
        // May find FApp already empty, as after the loop in the read-only test; resetting an empty
        // pointer does nothing.
        FApp.reset();
        SetDialogAnswerHook(FOldHook);
    }
    // The returned reference is valid only until the next Run or a reset of FApp. An exception
    // from Start passes through to the caller, with FApp already holding the new app.
    TScriptApp &Run(const QString &Main, const QString &FormText, const QString &FormScript) {
        ProjectFile::TCategoryModules categories;
        categories[mcBasic].push_back({QStringLiteral("Main"), QString(), Main});
        categories[mcBasic].push_back({QStringLiteral("Form1Unit"), FormText, FormScript});
        TProjOptions options;
        // The name is fixed, so a second Run in the same test overwrites the project of the first.
        const QString path = FDir.filePath(QStringLiteral("p.xmd"));
        ProjectFile::SaveLines(path, ProjectFile::WriteProjectItems(ProjectFile::OptionsText(&options), categories));
        // The new app is built before the assignment destroys an old one. A test that calls Run
        // repeatedly has to reset FApp in between if two apps must not exist together.
        FApp = std::make_unique<TScriptApp>();
        FApp->Start({path});
        return *FApp;
    }
    QTemporaryDir FDir;
    std::unique_ptr<TScriptApp> FApp;
    std::vector<QString> FBoxes;
    TDialogAnswerHook FOldHook;
};

// The handler names must match procedures in FormScript. Neither SG nor DG states its column or
// row counts or widths, so the test's cell and width indexes rest on the grids' defaults.
const QString FormText = QStringLiteral("object Form1: TForm\r\n"
                                        "  Width = 400\r\n"
                                        "  Height = 300\r\n"
                                        "  object Grid1: TExDDBGrid\r\n"
                                        "    Left = 0\r\n"
                                        "    Top = 0\r\n"
                                        "    Width = 300\r\n"
                                        "    Height = 150\r\n"
                                        "    OnCellClick = Grid1CellClick\r\n"
                                        "    OnTitleClick = Grid1TitleClick\r\n"
                                        "  end\r\n"
                                        "  object Edit1: TButtonEdit\r\n"
                                        "    Left = 0\r\n"
                                        "    Top = 160\r\n"
                                        "    EditStyle = esCombo\r\n"
                                        "  end\r\n"
                                        "  object SG: TStringGrid\r\n"
                                        "    Top = 190\r\n"
                                        "  end\r\n"
                                        "  object DG: TDrawGrid\r\n"
                                        "    Top = 240\r\n"
                                        "  end\r\n"
                                        "end\r\n");

// Main assigns Form1, while Clicked carries the result of a click back to C++. The two procedures
// write different prefixes, so it is visible which of them ran.
const QString FormScript = QStringLiteral("var Form1: TForm;\r\n"
                                          "    Clicked: string;\r\n"
                                          "procedure Grid1CellClick(Column: TColumn);\r\n"
                                          "begin\r\n"
                                          "  Clicked := 'cell ' + Column.FieldName;\r\n"
                                          "end;\r\n"
                                          "procedure Grid1TitleClick(Column: TColumn);\r\n"
                                          "begin\r\n"
                                          "  Clicked := 'title ' + Column.FieldName;\r\n"
                                          "end;\r\n"
                                          "begin\r\n"
                                          "end.");

TEST_F(ExControlsEngine, ScriptsUseColumnsGridsAndTheClickRelays) {
    // The width is set before RestoreDefaults so that there is something to undo. The script
    // gathers its results in the form's caption, where a single comparison checks them.
    const QString main = QStringLiteral(
        "uses 'Form1Unit';\r\n"
        "var G: TExDDBGrid; C: TColumn; E: TButtonEdit;\r\n"
        "begin\r\n"
        "  Form1 := CreateForm(Application, 'Form1');\r\n"
        "  G := TExDDBGrid(Form1.FindComponent('Grid1'));\r\n"
        "  C := G.Columns.Add;\r\n"
        "  C.FieldName := 'NAME';\r\n"
        "  G.Columns.Add.FieldName := 'CITY';\r\n"
        "  G.Columns[0].Width := 77;\r\n"
        "  G.Columns.RestoreDefaults;\r\n"
        "  E := TButtonEdit(Form1.FindComponent('Edit1'));\r\n"
        "  E.Items.Add('один');\r\n"
        "  E.Items.Add('два');\r\n"
        "  E.ItemIndex := 1;\r\n"
        "  TStringGrid(Form1.FindComponent('SG')).Cells[1, 2] := 'x' + IntToStr(G.Columns.Count);\r\n"
        "  TDrawGrid(Form1.FindComponent('DG')).ColWidths[0] := 40;\r\n"
        "  Form1.Caption := TStringGrid(Form1.FindComponent('SG')).Cells[1, 2] + ' ' + E.Text + ' ' +\r\n"
        "    IntToStr(TDrawGrid(Form1.FindComponent('DG')).ColWidths[1]);\r\n"
        "end.");
    TScriptApp &app = Run(main, FormText, FormScript);
    ASSERT_FALSE(app.CompileFailed()) << (FBoxes.empty() ? std::string() : FBoxes.back().toStdString());
    auto *form = dynamic_cast<TCustomForm *>(FindGlobalComponent(QStringLiteral("Form1")));
    ASSERT_NE(form, nullptr);
    // Two added columns give 'x2', item index 1 selects the second entry 'два', and 64 is the
    // width of column 1, which must stay as it was when column 0 is set to 40.
    EXPECT_EQ(form->Caption(), QStringLiteral("x2 два 64"));
    auto *grid = dynamic_cast<TExDDBGrid *>(form->FindComponent(QStringLiteral("Grid1")));
    ASSERT_NE(grid, nullptr);
    // Asserted rather than expected, because the lines below index items 0 and 1.
    ASSERT_EQ(grid->Columns()->Count(), 2);
    EXPECT_EQ(grid->Columns()->Items(0)->FieldName(), QStringLiteral("NAME"));
    // The script's Width of 77 must no longer count as assigned, while the field name checked
    // above survives the restore.
    EXPECT_FALSE(grid->Columns()->Items(0)->AssignedValues().Contains(ExDDBGrid::cvWidth)) << "RestoreDefaults";

    // The cell click uses the second column and the title click the first, so a relay that passed
    // a fixed column or called the wrong procedure would give a different text.
    grid->OnCellClick(grid->Columns()->Items(1));
    EXPECT_EQ(app.Script()->GetVariable(QStringLiteral("Clicked")).AsString(), QStringLiteral("cell CITY"));
    grid->OnTitleClick(grid->Columns()->Items(0));
    EXPECT_EQ(app.Script()->GetVariable(QStringLiteral("Clicked")).AsString(), QStringLiteral("title NAME"));
}

TEST_F(ExControlsEngine, AssigningReadOnlyMembersIsRefused) {
    // Each entry is a complete statement with its line break, because it is pasted between the
    // CreateForm line and the closing end. One tries an indexed element, the other a plain
    // property.
    for (const char *body : {"  TExDDBGrid(Form1.FindComponent('Grid1')).Columns[0] := nil;\r\n",
                             "  TDbf.Create(Form1).RecordCount := 3;\r\n"}) {
        FBoxes.clear();
        const QString main = QStringLiteral("uses 'Form1Unit';\r\nbegin\r\n  Form1 := CreateForm(Application, 'Form1');\r\n") +
                             QString::fromLatin1(body) + QStringLiteral("end.");
        // Refused when compiled or, at the latest, when run: the assignment never happens.
        bool refused = false;
        // Stays empty unless an exception was caught, so a failure message without it means that
        // the script compiled and ran to its end.
        QString Why;
        try {
            // A failed compile counts as refused. If the script compiles and Start returns
            // normally, the assignment went through and this stays false.
            refused = Run(main, FormText, FormScript).CompileFailed();
        } catch (const Exception &e) {
            // Only a message that mentions read-only counts, so an unrelated run-time error, such
            // as a component that was not found, does not pass for a refusal.
            refused = e.Message().contains(QLatin1String("read-only"));
            Why = e.Message();
        }
        // EXPECT lets the loop go on to the second statement even if the first was accepted.
        EXPECT_TRUE(refused) << body << Why.toStdString();
        // Destroys this round's app before the next Run builds another, also when Start threw.
        FApp.reset();
    }
}

} // namespace
