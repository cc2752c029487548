#pragma once
// The control set's edits: a line edit with a button inside its right edge (an action button or a drop-down list
// of its Items, the text staying freely editable), and the plain edit with a numeric-only mode, a password switch
// and a flat frame without 3D.
#include "platform/vcl/Controls.h"
#include "platform/vcl/StdCtrls.h"

#include <memory>

// The unit is a namespace of its own: the data-aware unit declares a list box and an edit style of the same names.
namespace ExStdCtrls {

QV_ENUM(TEditStyle, esButton, esCombo)

// The numeric-only filter both numeric edits share: Key becomes #0 when refused, the decimal separator for "." and
// ","; a "-" toggles the sign of Edit's text (the key is then consumed).
void FilterNumericKey(TCustomEdit *Edit, QChar &Key);
// Whether the numeric filter could have typed Text into Edit in place of its selection.
bool NumericPasteAllowed(TCustomEdit *Edit, const QString &Text);

// The flat frame of an edit without 3D: a dark grey line around the client rectangle.
void PaintFlatFrame(TWinControl *Edit, TCanvas *Canvas);

class TCustButtonEdit;

// The drop-down list of the button edit: it floats above everything without taking the focus, the selection
// follows the mouse, and a release over it accepts the entry.
class TPopupListbox : public TCustomListBox {
    QV_OBJECT(TPopupListbox, TCustomListBox)
public:
    explicit TPopupListbox(TComponent *AOwner);
    QString FTypedText;
    void CreateParams(TCreateParams &Params) override;
    void KeyPress(QChar &Key) override;
    void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    // The owner's CloseUp with acceptance (the data-aware list closes its own owner).
    virtual void CloseOwner(bool Accept);
};

class TCustButtonEdit : public TCustomEdit {
    QV_OBJECT(TCustButtonEdit, TCustomEdit)
public:
    explicit TCustButtonEdit(TComponent *AOwner);
    ~TCustButtonEdit() override;

    bool OnlyNum() const { return FOnlyNum; }
    void SetOnlyNum(bool v) { FOnlyNum = v; }
    TEditStyle EditStyle() const { return FEditStyle; }
    void SetEditStyle(TEditStyle v);
    TStrings *Items() const { return FItems.get(); }
    void SetItems(TStrings *v);
    Integer DropDownRows() const { return FDropDownRows; }
    void SetDropDownRows(Integer v) { FDropDownRows = v; }
    TColor ButtonColor() const { return FButtonColor; }
    void SetButtonColor(TColor v);
    Integer ItemIndex() const { return GetItemIndex(); }
    Integer GetItemIndex() const;
    void SetItemIndex(Integer Value);
    TPopupListbox *DropList() const { return FDropList; }
    bool ButtonDown() const { return FButtonDown; }

    TNotifyEvent OnEditButtonClick;
    TNotifyEvent OnCloseUp;

    TRect GetButtonRect() const;
    bool PointInButton(TPoint P) const;
    void DropDown();
    void CloseUp(bool Accept);
    void DoDropDownKeys(Word Key, TShiftState Shift);
    virtual void EditButtonClick();

    void CreateWnd() override;
    void WndProc(TMessage &Message) override;
    void Dispatch(TMessage &M) override;
    void DefaultHandler(TMessage &M) override;
    void PaintWindow(QPainter *Painter, const QRect &Clip) override;
    bool PaintsOverNative() const override { return true; }
    void KeyDown(Word &Key, TShiftState Shift) override;
    void KeyPress(QChar &Key) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;

protected:
    void ApplyButtonMargin();
    void InvalidateButton();
    // Mouse messages that land on the open list while the edit holds the capture; true when the list took it.
    bool RouteMouseToList(TMessage &Message);

    bool FOnlyNum = false;
    TEditStyle FEditStyle = esButton;
    std::unique_ptr<TStringList> FItems;
    TPopupListbox *FDropList = nullptr;
    TPopupListbox *FClosedList = nullptr;
    Integer FDropDownRows = 8;
    TColor FButtonColor = clBtnFace;
    bool FButtonDown = false;
};

class TButtonEdit : public TCustButtonEdit {
    QV_OBJECT(TButtonEdit, TCustButtonEdit)
public:
    explicit TButtonEdit(TComponent *AOwner) : TCustButtonEdit(AOwner) {}
};

// Paints the button of a button edit: face, frame, and the chevron (combo) or the three dots (button).
void PaintEditButton(TCanvas *C, const TRect &R, bool Down, TColor Face, bool Ctl3D, bool Combo);

// The button of an edit that carries one (the button edit and its data-aware kin): its rectangle in the edit's
// window, its repaint, and the right margin that keeps the text clear of it.
TRect EditButtonRect(const TWinControl *Edit);
void InvalidateEditButton(TWinControl *Edit);
void ApplyEditButtonMargin(TWinControl *Edit);

} // namespace ExStdCtrls

using ExStdCtrls::TButtonEdit;
using ExStdCtrls::TCustButtonEdit;

// The edit with a numeric-only mode and a password switch; Enter never reaches its text.
class TExEdit : public TEdit {
    QV_OBJECT(TExEdit, TEdit)
public:
    explicit TExEdit(TComponent *AOwner) : TEdit(AOwner) {}
    bool OnlyNum() const { return FOnlyNum; }
    void SetOnlyNum(bool v) { FOnlyNum = v; }
    bool Password() const { return FPassword; }
    void SetPassword(bool v);
    void KeyPress(QChar &Key) override;
    void DefaultHandler(TMessage &M) override;
    void PaintWindow(QPainter *Painter, const QRect &Clip) override;
    bool PaintsOverNative() const override { return !Ctl3D(); }

protected:
    bool FOnlyNum = false;
    bool FPassword = false;
};

// Registers the unit's classes for form texts (once).
void RegisterExStdCtrlsClasses();
