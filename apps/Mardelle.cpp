// Mardelle: the designer. The main window first (it becomes the main form), the project window second; the first
// argument is the project file opened at the start.
#include "ide/Main.h"

#include "platform/vcl/Forms.h"

int main(int, char **) {
    EnsureQtApplication();
    Application->Initialize();
    Application->SetTitle(QStringLiteral("Qorvex"));
    CreateDesignerWindows();
    Application->Run();
    return 0;
}
