#pragma once
// Inspect's value edit: a single-line edit with a dialog or drop-down button drawn at its right end, a numbers-only
// typing mode, a list of values stepped through by index, and its own drop-down list window, which a property
// editor may measure and paint through three hooks.
#include "platform/vcl/Controls.h"
#include "platform/vcl/StdCtrls.h"

#include <QStringList>

#include <functional>
#include <memory>

namespace Inspect {

QV_ENUM(TInplaceButtonKind, ibkNone, ibkEllipsis, ibkDropDown)

class TInplaceListbox;

// The list hooks carry the signatures of the property editor's list operations.
using TListItemHeightHook = std::function<Integer(TCanvas *Canvas)>;
using TPaintListItemHook =
    std::function<void(Integer Index, const QString &Text, const TRect &Rect, TCanvas *Canvas, bool Selected)>;
using TListWidthHook = std::function<Integer(TCanvas *Canvas, Integer Width, const QStringList &Items)>;

class TInplaceEdit : public TCustomEdit {
    QV_OBJECT(TInplaceEdit, TCustomEdit)
public:
    explicit TInplaceEdit(TComponent *AOwner);
    ~TInplaceEdit() override;
    void BeforeDestruction() override;

    // Fires OnButtonClick.
    virtual void ButtonClick();
    // Closes the drop-down list; with Accept the highlighted value becomes the text.
    virtual void CloseUp(bool Accept);
    // The window's text limit (0: none).
    virtual void SetMaxLength(Integer Value);
    virtual Integer SelectionLength();
    virtual Integer SelectionStart();
    virtual QString SelectedText();
    // Keeps the start and selects Value characters.
    virtual void SetSelectionLength(Integer Value);
    // The caret at Value, nothing selected.
    virtual void SetSelectionStart(Integer Value);
    // Items[Index] becomes the text, selected whole; an index outside Items changes nothing.
    virtual void SetItemIndex(Integer Index);
    virtual void ClearText();
    // At most Size - 1 characters of the selection into Buffer, ended by a zero; the number copied.
    virtual Integer CopySelectedText(QChar *Buffer, Integer Size);

    // The text's position in Items, letter case ignored; -1 when absent.
    Integer ItemIndex() const;
    void SetButtonKind(TInplaceButtonKind Value);
    TInplaceButtonKind ButtonKind() const { return FButtonKind; }
    TColor FrameColor() const { return FFrameColor; }
    void SetFrameColor(TColor Value);
    bool GetModified() const { return Modified(); }
    bool IsDroppedDown() const { return FDropDownList != nullptr; }
    // The button's rectangle: in window coordinates without the 3-D look, in client coordinates with it (where
    // the client area is what the sunken edge leaves).
    TRect ButtonRect() const;
    // P in client coordinates.
    bool PointOnButton(const TPoint &P) const;
    void DropDown();
    // Enter and Esc close an open list (accepting or not) and pass on; Alt+Up and Alt+Down open or close it and
    // are consumed (Key becomes 0).
    void DoDropDownKeys(Word &Key, TShiftState Shift);
    void UpdateMargins();
    void AdjustHeight();
    // The frame open on the left: top, right and bottom in FrameColor, the left side in the edit's colour.
    void DrawFrame(TCanvas *DC);

    bool ButtonPressed() const { return FButtonPressed; }
    bool NumericOnly() const { return FNumericOnly; }
    void SetNumericOnly(bool Value) { FNumericOnly = Value; }
    TStringList *Items() const { return FItems.get(); }
    TInplaceListbox *DropDownList() const { return FDropDownList; }
    Integer DropDownCount() const { return FDropDownCount; }
    void SetDropDownCount(Integer Value) { FDropDownCount = Value; }
    Integer DropDownWidth() const { return FDropDownWidth; }
    void SetDropDownWidth(Integer Value) { FDropDownWidth = Value; }
    Cardinal LastGridClick() const { return FLastGridClick; }
    void SetLastGridClick(Cardinal Value) { FLastGridClick = Value; }

    TNotifyEvent OnButtonClick;
    // Empty unless the list is owner-drawn; set or cleared together.
    TListItemHeightHook ListItemHeightHook;
    TPaintListItemHook PaintListItemHook;
    TListWidthHook ListWidthHook;

    void SetAutoSize(bool Value) override;
    void CreateParams(TCreateParams &Params) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void WndProc(TMessage &Message) override;
    void Dispatch(TMessage &M) override;
    void PaintWindow(QPainter *Painter, const QRect &Clip) override;
    bool PaintsOverNative() const override { return true; }
    bool PaintsWholeWindow() const override { return !Ctl3D(); }
    void KeyDown(Word &Key, TShiftState Shift) override;
    void KeyPress(QChar &Key) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;

protected:
    void InvalidateButton();
    // Client point to the coordinates ButtonRect is given in.
    TPoint ButtonSpace(const TPoint &P) const;
    // Mouse messages over the open list while the edit holds the capture; true when the list took the message.
    bool RouteMouseToList(TMessage &Message);

    bool FButtonPressed = false;
    bool FNumericOnly = false;
    TInplaceButtonKind FButtonKind = ibkNone;
    std::unique_ptr<TStringList> FItems;
    TInplaceListbox *FDropDownList = nullptr;
    TInplaceListbox *FClosedList = nullptr;
    Integer FDropDownCount = 8;
    TColor FFrameColor = clBtnShadow;
    Cardinal FLastGridClick = 0;
    Integer FDropDownWidth = 0x7FFFFFFF;
};

// The drop-down list of the value edit: a self-painted tool window floating over the screen that never takes the
// focus; the edit keeps the keyboard and the mouse and hands the list what concerns it.
class TInplaceListbox : public TCustomControl {
    QV_OBJECT(TInplaceListbox, TCustomControl)
public:
    explicit TInplaceListbox(TComponent *AOwner);

    Integer ItemIndex() const { return FItemIndex; }
    Integer TopIndex() const { return FTopIndex; }
    TInplaceEdit *Edit() const { return FEdit; }
    // What was typed while the list was open (the edit's text then).
    const QString &TypedText() const { return FTypedText; }

    Integer ItemCount() const;
    Integer VisibleItemCount() const;
    Integer ItemHeight();
    TRect ItemRect(Integer Index);
    Integer ItemAt(const TPoint &P);
    void SetItemIndex(Integer Index);
    void SetTopIndex(Integer Index);
    void UpdateScrollBar();
    // The edit's text after a typed character: the first item beginning with it is highlighted.
    void TextTyped(const QString &Text);

    void CreateParams(TCreateParams &Params) override;
    void CreateWnd() override;
    void Dispatch(TMessage &M) override;
    void KeyDown(Word &Key, TShiftState Shift) override;
    void KeyPress(QChar &Key) override;
    void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;

protected:
    void Paint() override;
    void InvalidateItem(Integer Index);

    Integer FItemIndex = 0;
    Integer FTopIndex = 0;
    TInplaceEdit *FEdit = nullptr;
    QString FTypedText;
};

// Removes one pending character message of Window from the queue; a quit request taken on the way is posted again.
void DiscardPendingChar(HWND Window);

} // namespace Inspect
