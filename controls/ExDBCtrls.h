#pragma once
// The data-aware edits of the control set: the field edit with the flat frame and Enter kept from the text, and the
// same edit with the button edit's button (an action, or a list whose choice is written into the field).
#include "controls/ExStdCtrls.h"
#include "platform/db/DBCtrls.h"

#include <memory>

// The unit is a namespace of its own: it declares a list box and an edit style under the button edit's names.
namespace ExDBCtrls {

QV_ENUM(TEditStyle, esButton, esCombo)

// The list of TButtonDBEdit: the button edit's list, closing its own owner.
class TPopupListbox : public ExStdCtrls::TPopupListbox {
    QV_OBJECT(TPopupListbox, ExStdCtrls::TPopupListbox)
public:
    explicit TPopupListbox(TComponent *AOwner) : ExStdCtrls::TPopupListbox(AOwner) {}
    void CloseOwner(bool Accept) override;
};

} // namespace ExDBCtrls

class TExDBEdit : public TDBEdit {
    QV_OBJECT(TExDBEdit, TDBEdit)
public:
    explicit TExDBEdit(TComponent *AOwner) : TDBEdit(AOwner) {}
    void KeyPress(QChar &Key) override;
    void PaintWindow(QPainter *Painter, const QRect &Clip) override;
    bool PaintsOverNative() const override { return !Ctl3D(); }
};

class TButtonDBEdit : public TExDBEdit {
    QV_OBJECT(TButtonDBEdit, TExDBEdit)
public:
    explicit TButtonDBEdit(TComponent *AOwner);
    ~TButtonDBEdit() override;

    ExDBCtrls::TEditStyle EditStyle() const { return FEditStyle; }
    void SetEditStyle(ExDBCtrls::TEditStyle v);
    TStrings *Items() const { return FItems.get(); }
    void SetItems(TStrings *v) { FItems->Assign(v); }
    Integer DropDownRows() const { return FDropDownRows; }
    void SetDropDownRows(Integer v) { FDropDownRows = v; }
    TColor ButtonColor() const { return FButtonColor; }
    void SetButtonColor(TColor v);
    Integer ItemIndex() const { return GetItemIndex(); }
    Integer GetItemIndex() const;
    void SetItemIndex(Integer Value);
    ExDBCtrls::TPopupListbox *DropList() const { return FDropList; }
    bool ButtonDown() const { return FButtonDown; }

    TNotifyEvent OnEditButtonClick;

    TRect GetButtonRect() const;
    bool PointInButton(TPoint P) const;
    void DropDown();
    void CloseUp(bool Accept);
    void DoDropDownKeys(Word Key, TShiftState Shift);
    virtual void EditButtonClick();

    void CreateWnd() override;
    void WndProc(TMessage &Message) override;
    void Dispatch(TMessage &M) override;
    void PaintWindow(QPainter *Painter, const QRect &Clip) override;
    bool PaintsOverNative() const override { return true; }
    void KeyDown(Word &Key, TShiftState Shift) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;

protected:
    void ApplyButtonMargin();
    void InvalidateButton();
    bool RouteMouseToList(TMessage &Message);

    bool FButtonDown = false;
    TColor FButtonColor = clBtnFace;
    ExDBCtrls::TEditStyle FEditStyle = ExDBCtrls::esButton;
    std::unique_ptr<TStringList> FItems;
    ExDBCtrls::TPopupListbox *FDropList = nullptr;
    ExDBCtrls::TPopupListbox *FClosedList = nullptr;
    Integer FDropDownRows = 0;
};

void RegisterExDBCtrlsClasses();
