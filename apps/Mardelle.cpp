// Mardelle: the designer. The main window first (it becomes the main form), the project window second; the first
// argument is the project file opened at the start.
#include "apps/StopSignals.h"
#include "ide/Main.h"

#include "platform/rtl/FileUtils.h"
#include "platform/vcl/Forms.h"

int main(int argc, char **argv) {
    InitParams(argc, argv);
    EnsureQtApplication();
    // A signal ends the designer at once, asking nothing: what is not saved stays unsaved.
    StopOnSignals();
    Application->Initialize();
    Application->SetTitle(QStringLiteral("Qorvex"));
    CreateDesignerWindows();
    Application->Run();
    return 0;
}
