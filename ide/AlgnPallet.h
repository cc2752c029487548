#pragma once
// The align palette "Align": ten buttons that align the selected controls of the active designed form.
#include "platform/vcl/Buttons.h"
#include "platform/vcl/Forms.h"

#include <array>
#include <functional>

class TFormDesigner;

class TDesAlgnPaletForm : public TForm {
    QV_OBJECT(TDesAlgnPaletForm, TForm)
public:
    // Designer: the form designer the buttons send their codes to (asked at each click; may give nil).
    TDesAlgnPaletForm(TComponent *AOwner, std::function<TFormDesigner *()> Designer);
    ~TDesAlgnPaletForm() override;

    // SpeedButton1 .. SpeedButton10 at indexes 0 .. 9.
    std::array<TSpeedButton *, 10> SpeedButtons{};
    // The align code each button sends.
    static Integer AlignCode(Integer Button);
    void SpeedButtonClick(Integer Button);
    void FormClose(TObject *Sender, TCloseAction &Action);
    // Told when the window goes (the main window drops its reference).
    std::function<void()> OnGone;

private:
    std::function<TFormDesigner *()> FDesigner;
};
