// Setholm: the list of named project files, and the start of the engine or the designer on one.
#include "confmanager/Main.h"

#include "platform/vcl/Forms.h"

int main(int, char **) {
    EnsureQtApplication();
    Application->Initialize();
    Application->SetTitle(QStringLiteral("Менеджер"));
    RegisterConfManagerClasses();
    TForm1 *form = nullptr;
    Application->CreateForm(form);
    Application->Run();
    return 0;
}
