// What the engine's own script set-up gives a project: its set types, owners for the forms it creates, and the
// control events a script's own assignments fire.
#include "engine/ScriptApp.h"

#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "shared/ProjectFile.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class EngineScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureQtApplication();
        FOldHook = SetDialogAnswerHook([this](TDialogRequest &R) {
            FSaid << R.Text;
            return R.DefaultResult;
        });
    }
    void TearDown() override {
        FApp.reset();
        SetDialogAnswerHook(FOldHook);
    }
    // Runs a main program (with a form module Form1 when FormText is given); what it said with ShowMessage.
    QString Run(const QString &Main, const QString &FormText = QString(), const QString &FormScript = QString()) {
        ProjectFile::TCategoryModules categories;
        categories[mcBasic].push_back({QStringLiteral("Main"), QString(), Main});
        if (!FormText.isEmpty())
            categories[mcBasic].push_back({QStringLiteral("Form1Unit"), FormText, FormScript});
        TProjOptions options;
        const QString path = FDir.filePath(QStringLiteral("p.xmd"));
        ProjectFile::SaveLines(path, ProjectFile::WriteProjectItems(ProjectFile::OptionsText(&options), categories));
        FApp = std::make_unique<TScriptApp>();
        FApp->Start({path});
        EXPECT_FALSE(FApp->CompileFailed());
        return FSaid.join(u'|');
    }
    QTemporaryDir FDir;
    std::unique_ptr<TScriptApp> FApp;
    QStringList FSaid;
    TDialogAnswerHook FOldHook;
};

const QString kForm = QStringLiteral("object Form1: TForm\r\n"
                                     "  object Edit1: TEdit\r\n"
                                     "    Text = 'loaded'\r\n"
                                     "    OnChange = Edit1Change\r\n"
                                     "  end\r\n"
                                     "end\r\n");
const QString kFormScript = QStringLiteral("var Changes: Integer;\r\n"
                                           "procedure Edit1Change(Sender: TObject);\r\n"
                                           "begin\r\n"
                                           "  Changes := Changes + 1;\r\n"
                                           "end;\r\n"
                                           "begin\r\n"
                                           "end.");

} // namespace

// The engine registers TBevelEdges over the names of TBevelEdge; they still make a set.
TEST_F(EngineScriptTest, BevelEdgesTakeTheirNamesAsASet) {
    EXPECT_EQ(Run(QStringLiteral("var S: TBevelEdges;\r\n"
                                 "begin\r\n"
                                 "  S := [beTop, beBottom];\r\n"
                                 "  ShowMessage(IntToStr(Ord(beTop in S)) + IntToStr(Ord(beLeft in S)) + IntToStr(S));\r\n"
                                 "  S := S + [beLeft];\r\n"
                                 "  ShowMessage(IntToStr(Ord(beLeft in S)) + IntToStr(Ord(bkFlat)));\r\n"
                                 "end.")),
              QStringLiteral("1010|13"));
}

// Any component that exists can own a form or a data module; a reference to nothing that exists cannot.
TEST_F(EngineScriptTest, AnyLiveComponentOwnsACreatedForm) {
    EXPECT_EQ(Run(QStringLiteral("uses 'Form1Unit';\r\n"
                                 "var C: TComponent; F: TForm;\r\n"
                                 "begin\r\n"
                                 "  CreateForm(Application, 'Form1');\r\n" // the main form is the application's
                                 "  C := TComponent.Create(nil);\r\n"
                                 "  F := CreateForm(C, 'Form1');\r\n"
                                 "  ShowMessage(F.Owner.ClassName + ' ' + IntToStr(C.ComponentCount));\r\n"
                                 "  C.Free;\r\n"
                                 "  try\r\n"
                                 "    CreateForm(C, 'Form1');\r\n"
                                 "  except\r\n"
                                 "    on E: Exception do ShowMessage(E.Message);\r\n"
                                 "  end;\r\n"
                                 "end."),
                  kForm, kFormScript),
              QStringLiteral("TComponent 1|CreateForm: первый параметр не является существующим компонентом"));
}

// The edit's text read from the form text is no change; what the script sets is, once per different text.
TEST_F(EngineScriptTest, ScriptSetTextFiresTheEditsOnChange) {
    EXPECT_EQ(Run(QStringLiteral("uses 'Form1Unit';\r\n"
                                 "var F: TForm;\r\n"
                                 "begin\r\n"
                                 "  F := CreateForm(Application, 'Form1');\r\n"
                                 "  ShowMessage(IntToStr(Changes));\r\n"
                                 "  TEdit(F.FindComponent('Edit1')).Text := 'by script';\r\n"
                                 "  TEdit(F.FindComponent('Edit1')).Text := 'by script';\r\n"
                                 "  ShowMessage(IntToStr(Changes));\r\n"
                                 "  F.Free;\r\n"
                                 "end."),
                  kForm, kFormScript),
              QStringLiteral("0|1"));
}
