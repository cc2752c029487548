// The project manager: new, open, save and close of projects, the tree's rules and the module dialog.
#include "project_fixture.h"

#include "platform/vcl/WinApi.h"

#include <gtest/gtest.h>

namespace {

const QString MainScript = QStringLiteral(
    "uses 'Главная_форма';\r\n\r\nbegin\r\n  MainForm := CreateForm(Application, 'MainForm');\r\nend.");

struct ProjectManager : ::testing::Test, TProjectFixture {
    // A project written by hand: five categories, in the file's order.
    QString WriteFixture(const QString &Name, const QStringList &Lines) {
        const QString path = Path(Name);
        WriteFile(path, ProjectFile::JoinLines(Lines));
        return path;
    }
};

TEST_F(ProjectManager, StartWithoutArgumentMakesTheNewProject) {
    Start();
    EXPECT_EQ(Main.Title(), QStringLiteral("Qorvex - NewProject"));
    EXPECT_EQ(Captions(), (QStringList{QStringLiteral("Основные(2)"), QStringLiteral("Справочники(0)"),
                                       QStringLiteral("Документы(0)"), QStringLiteral("Вспомогательные(0)"),
                                       QStringLiteral("Отчеты(0)")}));
    EXPECT_EQ(Modules(mcBasic), (QStringList{QStringLiteral("Main:4"), QStringLiteral("Главная_форма:3")}));
    EXPECT_TRUE(Project->FProjectOpen);
    EXPECT_FALSE(Project->FModified);
    EXPECT_EQ(Project->FProjectDir, QDir::homePath());
    ASSERT_NE(ScriptIDEEditor, nullptr);
    ASSERT_EQ(ScriptIDEEditor->PageCount(), 1);
    TScriptModule *page = ScriptIDEEditor->Page(0);
    EXPECT_EQ(page->Caption(), QStringLiteral("Главная_форма"));
    EXPECT_EQ(page->Memo->Text(),
              QStringLiteral("var MainForm: TForm;\r\n\r\n{@$-$@}\r\n\r\nbegin\r\n\r\nend."));
    EXPECT_FALSE(page->Memo->Modified());
    ASSERT_NE(page->DesignedObject, nullptr);
    EXPECT_EQ(page->DesignedObject->Name(), QStringLiteral("MainForm"));
    EXPECT_TRUE(page->HostForm->Visible());
    EXPECT_TRUE(Main.WindowItems.contains(QStringLiteral("MainForm")));
    const TNodeObject *main = TDesProjectForm::NodeRecord(Project->FindModuleNode(QStringLiteral("MAIN")));
    EXPECT_EQ(main->Script, MainScript);
    EXPECT_TRUE(main->FormText.isEmpty());
    const TNodeObject *form = TDesProjectForm::NodeRecord(Project->FindModuleNode(QStringLiteral("Главная_форма")));
    EXPECT_TRUE(form->FormText.startsWith(QStringLiteral("object MainForm: TForm\r\n")));
}

TEST_F(ProjectManager, NewProjectSavedAtOnceGivesTheExampleFile) {
    Start();
    const QString path = Path(QStringLiteral("NewProject.xmd"));
    Files.push_back(path);
    Project->SaveProject();
    ASSERT_EQ(FileDialogs.size(), 1u);
    EXPECT_EQ(FileDialogs[0], QStringLiteral("*.xmd|*.xmd|xmd|NewProject|") + QDir::homePath());
    const QStringList lines = FileLines(path);
    ASSERT_GE(lines.size(), 30);
    EXPECT_EQ(lines.mid(0, 5), (QStringList{QStringLiteral("4"), QStringLiteral("object TProjOptions"),
                                            QStringLiteral("end"), QString(), QStringLiteral("@@===@@")}));
    EXPECT_EQ(lines.mid(5, 10),
              (QStringList{QStringLiteral("Main"), QStringLiteral("@_$-$_@"), QString(), QStringLiteral("@_$-$_@"),
                           QStringLiteral("uses 'Главная_форма';"), QString(), QStringLiteral("begin"),
                           QStringLiteral("  MainForm := CreateForm(Application, 'MainForm');"),
                           QStringLiteral("end."), QStringLiteral("@_$-$_@")}));
    EXPECT_EQ(lines.mid(15, 3), (QStringList{QStringLiteral("Главная_форма"), QStringLiteral("@_$-$_@"),
                                             QStringLiteral("object MainForm: TForm")}));
    const int formEnd = int(lines.indexOf(QStringLiteral("@_$-$_@"), 17));
    ASSERT_GT(formEnd, 17);
    EXPECT_EQ(lines[formEnd - 1], QStringLiteral("end"));
    EXPECT_EQ(lines.mid(formEnd + 1),
              (QStringList{QStringLiteral("var MainForm: TForm;"), QString(), QStringLiteral("{@$-$@}"), QString(),
                           QStringLiteral("begin"), QString(), QStringLiteral("end."), QStringLiteral("@_$-$_@"),
                           QStringLiteral("@@***@@@"), QStringLiteral("@@***@@@"), QStringLiteral("@@***@@@"),
                           QStringLiteral("@@***@@@"), QStringLiteral("@@***@@@")}));
    EXPECT_TRUE(FileBytes(path).endsWith("@@***@@@\r\n"));
    EXPECT_FALSE(Project->FModified);
    EXPECT_EQ(Main.File, path);
    EXPECT_EQ(Project->FProjectName, QStringLiteral("NewProject"));
    EXPECT_EQ(Project->FProjectDir, Dir.path());
}

} // namespace
