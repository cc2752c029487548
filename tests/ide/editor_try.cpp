// The code editor window with a fake project on a real display, to try it by hand:
//   DISPLAY=:N QT_QPA_PLATFORM=xcb build/tests/ide_editor_try [script file]
#include "fake_host.h"

#include "ide/OptForm.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

// Builds a script editor window with one form page and a small panel of buttons, then runs the
// event loop until the panel is closed. The Qt application has to exist before any window is made.
// The styler, the environment values and the host are locals of main, so they outlive the windows
// used during Run, and the button handlers can hold them by reference.
int main(int argc, char **argv) {
    EnsureQtApplication();
    TScriptMemoStyler styler(nullptr);
    styler.ApplyScriptDefaults();
    TEnvironmentValues env;
    TFakeHost host;
    host.TheStyler = &styler;
    host.Folder = QCoreApplication::applicationDirPath();
    host.Names = {QStringLiteral("Main"), QStringLiteral("Unit1"), QStringLiteral("Lib")};
    QString script = QStringLiteral(
        "uses 'Lib';\r\n{@$-$@}\r\n\r\nprocedure Form1_Button1_Click(Sender: TObject);\r\nvar\r\n  I: Integer;\r\n"
        "begin\r\n  // greet\r\n  for I := 1 to 10 do\r\n  begin\r\n    Form1.Caption := 'Привет ' + IntToStr(I);\r\n"
        "  end;\r\nend;\r\n\r\nfunction Twice(X: Integer): Integer;\r\nbegin\r\n  Result := X * 2; { doubled }\r\nend;\r\n"
        "\r\nbegin\r\n  Form1.ShowModal;\r\nend.\r\n");
    if (argc > 1) {
        QFile f(QString::fromLocal8Bit(argv[1]));
        // The file is decoded as UTF-8. If it cannot be opened, the built-in script stays and
        // nothing is reported.
        if (f.open(QIODevice::ReadOnly))
            script = QString::fromUtf8(f.readAll());
    }
    // Only Unit1 gets a text here. The host finds modules in this map, not in Names, so Main and
    // Lib are listed names that its OpenModule answers with null.
    host.Modules[QStringLiteral("Unit1")] = QStringLiteral("procedure Helper;\r\nbegin\r\nend;\r\n");
    auto *form = new TForm(nullptr, 0);
    form->SetName(QStringLiteral("Form1"));
    auto *edit = new TEdit(form);
    edit->SetName(QStringLiteral("Edit1"));
    auto *button = new TButton(form);
    button->SetName(QStringLiteral("Button1"));
    auto *ed = new TScriptIDEEditor(nullptr, &host);
    // The host opens modules through this pointer, so it has to be set before anything makes the
    // editor ask for a module.
    host.Editor = ed;
    ed->OpenModulePage(form, form, QStringLiteral("Main"), script);
    ed->SetBounds(40, 40, 900, 700);
    ed->Show();

    auto *panel = new TForm(nullptr, 0);
    panel->SetCaption(QStringLiteral("Проба"));
    panel->SetBounds(960, 40, 220, 150);
    auto *opt = new TButton(panel);
    opt->SetParent(panel);
    opt->SetBounds(10, 10, 190, 25);
    opt->SetCaption(QStringLiteral("Опции среды"));
    opt->OnClick = [&](TObject *) {
        auto *f = new TOption__Form(nullptr, &env, &styler, host.Folder);
        f->Show();
    };
    auto *err = new TButton(panel);
    err->SetParent(panel);
    err->SetBounds(10, 45, 190, 25);
    err->SetCaption(QStringLiteral("Ошибка компиляции"));
    err->OnClick = [&](TObject *) {
        // The global is tested instead of using ed, because the editor window may have been closed
        // by then while the panel stays. The message splits into code 1, module Unit1, position
        // 2:3, the text and an empty last field.
        if (ScriptIDEEditor)
            ScriptIDEEditor->ShowEngineMessage(QStringLiteral("1|Unit1|2:3|Undeclared identifier|").split('|'));
    };
    auto *clr = new TButton(panel);
    clr->SetParent(panel);
    clr->SetBounds(10, 80, 190, 25);
    clr->SetCaption(QStringLiteral("Снять отметку"));
    clr->OnClick = [&](TObject *) {
        if (ScriptIDEEditor)
            ScriptIDEEditor->ClearErrorMark();
    };
    panel->Show();
    // The little panel is the main form: closing it ends the program.
    Application->SetMainForm(panel);
    Application->Run();
    return 0;
}
