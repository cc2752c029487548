/*
 * Declares the standard controls as classes that keep their property values in fields, so these
 * can be read and set while no window exists, and that drive a Qt widget held in FHandle once
 * CreateWidget has made one. User actions arrive as messages in Dispatch, which turns
 * notifications such as CN_COMMAND into virtual calls like Click or Change. What Dispatch does not
 * use can go on to DefaultHandler, where the edits carry out editing messages on the widget.
 * Properties that a widget takes only at creation recreate the window. The TCustom classes hold
 * the behaviour, and short descendants such as TEdit and TMemo give it the name under which it is
 * published.
 */
#pragma once
// The standard controls and the hint window.
#include "platform/vcl/Forms.h"

// A hint: a top-level tool window that never takes the focus, with its exact rectangle.
class THintWindow : public TCustomControl {
    QV_OBJECT(THintWindow, TCustomControl)
public:
    explicit THintWindow(TComponent *AOwner);
    // The size the text needs at most MaxWidth wide: the text's rectangle plus 6 x 2.
    virtual TRect CalcHintRect(Integer MaxWidth, const QString &AHint, void *AData);
    // Shows the hint at Rect (screen coordinates), exactly that rectangle.
    virtual void ActivateHint(const TRect &Rect, const QString &AHint);
    // Carries the same untyped pointer that CalcHintRect takes, so a descendant that measures its
    // content from AData can be shown with the same data.
    virtual void ActivateHintData(const TRect &Rect, const QString &AHint, void *AData);
    void ReleaseHandle();
    void CreateParams(TCreateParams &Params) override;
    QWidget *CreateWidget(const TCreateParams &Params) override;
    // The answer is FShowing alone; no parent is consulted, since a hint is a top-level window.
    bool Showing() const override { return FShowing; }
    QPoint ClientOriginQ() const override;

protected:
    void Paint() override;
    // Bounds and visibility are handled by overrides of their own because the rectangle is in
    // screen coordinates, not relative to a parent's client area.
    void ApplyBoundsToWindow() override;
    void UpdateShowing() override;
};

// Forward declarations are enough for the pointers below and keep the Qt widget headers out of
// every user of this header. A source file that casts FHandle to one of these has to include the
// widget's header itself, since qobject_cast needs the complete type.
class QLineEdit;
class QPlainTextEdit;
class QListWidget;
class QComboBox;
// A unique_ptr to a type that is only declared can be destroyed only where the type is complete.
// The classes that own a TStringList therefore declare their destructors here and define them in a
// source file; an implicit or inline destructor would break users of this header.
class TStringList;

// TLeftRight is the subrange taLeftJustify..taRightJustify (its own type info for published properties).
using TLeftRight = TAlignment;
// TLeftRight is a mere alias, so the compiler accepts taCenter for it and cannot pick a different
// type info from the C++ type. A published property has to name this function explicitly, as
// Alignment of the check box and the radio button does.
PTypeInfo TypeInfo_TLeftRight();
QV_ENUM(TTextLayout, tlTop, tlCenter, tlBottom)
QV_ENUM(TEditCharCase, ecNormal, ecUpperCase, ecLowerCase)
QV_ENUM(TScrollStyle, ssNone, ssHorizontal, ssVertical, ssBoth)
QV_ENUM(TCheckBoxState, cbUnchecked, cbChecked, cbGrayed)
QV_ENUM(TListBoxStyle, lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable, lbVirtual, lbVirtualOwnerDraw)
QV_ENUM(TComboBoxStyle, csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable)
QV_ENUM(TOwnerDrawStateItem, odSelected, odGrayed, odDisabled, odChecked, odFocused, odDefault, odHotLight,
        odInactive, odNoAccel, odNoFocusRect, odReserved1, odReserved2, odComboBoxEdit)
QV_SET(TOwnerDrawState, TOwnerDrawStateItem)
QV_EVENT(TDrawItemEvent, void(TWinControl *, Integer, TRect, TOwnerDrawState),
         "procedure(Control: TWinControl; Index: Integer; Rect: TRect; State: TOwnerDrawState)")
QV_EVENT(TMeasureItemEvent, void(TWinControl *, Integer, Integer &),
         "procedure(Control: TWinControl; Index: Integer; var Height: Integer)")
QV_ENUM(TScrollCode, scLineUp, scLineDown, scPageUp, scPageDown, scPosition, scTrack, scTop, scBottom, scEndScroll)
QV_EVENT(TScrollEvent, void(TObject *, TScrollCode, Integer &),
         "procedure(Sender: TObject; ScrollCode: TScrollCode; var ScrollPos: Integer)")

// A label: text drawn by its parent, '&' marks the accelerator of its FocusControl.
class TCustomLabel : public TGraphicControl {
    QV_OBJECT(TCustomLabel, TGraphicControl)
public:
    explicit TCustomLabel(TComponent *AOwner);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment v);
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool v);
    TTextLayout Layout() const { return FLayout; }
    void SetLayout(TTextLayout v);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool v);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool v);
    bool ShowAccelChar() const { return FShowAccelChar; }
    void SetShowAccelChar(bool v);
    TWinControl *FocusControl() const { return FFocusControl; }
    // The label keeps a plain pointer and does not own the control. Notification is the hook by
    // which a component hears that another one is going away, so the two have to be kept in step.
    void SetFocusControl(TWinControl *v);
    void AdjustBounds();
    void Dispatch(TMessage &M) override;
    void Notification(TComponent *AComponent, TOperation Operation) override;
    void Loaded() override;

protected:
    void Paint() override;
    TAlignment FAlignment = taLeftJustify;
    // AutoSize and ShowAccelChar start out true and the other two false; a label that must show a
    // literal '&' needs ShowAccelChar turned off.
    bool FAutoSize = true, FWordWrap = false, FTransparent = false, FShowAccelChar = true;
    TTextLayout FLayout = tlTop;
    TWinControl *FFocusControl = nullptr;
};

class TLabel : public TCustomLabel {
    QV_OBJECT(TLabel, TCustomLabel)
public:
    explicit TLabel(TComponent *AOwner) : TCustomLabel(AOwner) {}
};

// The edit over QLineEdit. EN_CHANGE comes for user edits only; paste/cut/copy/clear/undo go through their
// messages (WM_PASTE...) so a descendant can veto them.
class TCustomEdit : public TWinControl {
    QV_OBJECT(TCustomEdit, TWinControl)
public:
    explicit TCustomEdit(TComponent *AOwner);
    bool AutoSelect() const { return FAutoSelect; }
    void SetAutoSelect(bool v) { FAutoSelect = v; }
    bool AutoSize() const { return FAutoSize; }
    // Virtual because the height rule belongs to the single-line edit: this version recomputes the
    // height from the font, while the memo's override just stores the flag.
    virtual void SetAutoSize(bool v);
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle v);
    TEditCharCase CharCase() const { return FCharCase; }
    void SetCharCase(TEditCharCase v);
    bool HideSelection() const { return FHideSelection; }
    // Needs no window update: the flag is read when the focus is lost. Changing it while a
    // selection is already hidden does not bring that selection back on view.
    void SetHideSelection(bool v) { FHideSelection = v; }
    Integer MaxLength() const { return FMaxLength; }
    void SetMaxLength(Integer v);
    bool OEMConvert() const { return FOEMConvert; }
    // Stored only. CreateParams turns it into a window style, so an existing window takes it up
    // when it is next recreated.
    void SetOEMConvert(bool v) { FOEMConvert = v; }
    QChar PasswordChar() const { return FPasswordChar; }
    void SetPasswordChar(QChar v);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool v);
    bool Modified() const;
    void SetModified(bool v);
    // The selection accessors are virtual because the memo reads them from a text cursor instead
    // of a QLineEdit. Positions count from 0 in UTF-16 units, as Qt counts them, and a line break
    // in a memo takes one position.
    virtual Integer SelStart() const;
    virtual void SetSelStart(Integer v);
    virtual Integer SelLength() const;
    virtual void SetSelLength(Integer v);
    virtual QString SelText() const;
    // Not virtual: the text travels in EM_REPLACESEL, and the DefaultHandler of the edit or of the
    // memo inserts it into its own kind of widget.
    void SetSelText(const QString &v);
    void SelectAll();
    virtual void Clear();
    // Removes the selected text only, whereas Clear above empties the whole edit.
    void ClearSelection() { Perform(WM_CLEAR); }
    void CopyToClipboard() { Perform(WM_COPY); }
    void CutToClipboard() { Perform(WM_CUT); }
    void PasteFromClipboard() { Perform(WM_PASTE); }
    void Undo() { Perform(WM_UNDO); }
    bool CanUndo() const;
    TNotifyEvent OnChange;
    // The single point through which both typing and text set by the program reach OnChange; an
    // override that does not call the inherited method silences the event.
    virtual void Change();

    void CreateParams(TCreateParams &Params) override;
    QWidget *CreateWidget(const TCreateParams &Params) override;
    void Dispatch(TMessage &M) override;
    void DefaultHandler(TMessage &M) override;
    void Loaded() override;

protected:
    void SetNativeText(const QString &v) override;
    QString NativeText() const override;
    void ApplyParamsToWidget(QWidget *W, const TCreateParams &Params) override;
    void AdjustHeight();
    // Null while there is no window and also when the widget is of another class, as in a memo, so
    // every use has to test the result.
    virtual QLineEdit *LineEdit() const;
    void ShowEditMenu(TPoint Screen);

    // These initial values equal the defaults given where TEdit is published. A property at its
    // default is normally left out of a form text, so changing a value in one place alone would
    // make such forms load differently.
    bool FAutoSelect = true, FAutoSize = true, FHideSelection = true, FOEMConvert = false, FReadOnly = false;
    TBorderStyle FBorderStyle = bsSingle;
    TEditCharCase FCharCase = ecNormal;
    Integer FMaxLength = 0;
    QChar FPasswordChar;
    // Stands in while there is no widget; once there is one, Modified asks the widget, which also
    // knows of the user's typing.
    bool FModified = false;
    // These two answer SelStart and SelLength while there is no widget. Setting the start resets
    // the length to 0, so set the start first: SetSelStart(3) and then SetSelLength(4) covers
    // positions 3 to 6.
    Integer FSelStart = 0, FSelLength = 0;
    // The selection kept while the edit has no focus and HideSelection hides it (-1: none).
    Integer FHiddenSelStart = -1, FHiddenSelLength = 0;
    // Kept because EM_SETMARGINS may change one side alone, while the widget takes all its margins
    // in one call.
    Integer FLeftMargin = 0, FRightMargin = 0;
};

class TEdit : public TCustomEdit {
    QV_OBJECT(TEdit, TCustomEdit)
public:
    explicit TEdit(TComponent *AOwner) : TCustomEdit(AOwner) {}
};

// The multi-line edit over QPlainTextEdit, its Lines kept in step with the text.
class TCustomMemo : public TCustomEdit {
    QV_OBJECT(TCustomMemo, TCustomEdit)
public:
    explicit TCustomMemo(TComponent *AOwner);
    ~TCustomMemo() override;
    // Const for the caller, yet it may refill the list from the widget before returning it. The
    // memo owns the list; the caller must not free it.
    TStrings *Lines() const;
    // Copies the strings of v into the memo's own list, so v stays with the caller.
    void SetLines(TStrings *v);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment v) { FAlignment = v; }
    TScrollStyle ScrollBars() const { return FScrollBars; }
    void SetScrollBars(TScrollStyle v);
    bool WantReturns() const { return FWantReturns; }
    // This flag and WantTabs need no window update: both are read afresh whenever WM_GETDLGCODE
    // asks which keys the memo wants.
    void SetWantReturns(bool v) { FWantReturns = v; }
    bool WantTabs() const { return FWantTabs; }
    void SetWantTabs(bool v) { FWantTabs = v; }
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool v);
    TPoint CaretPos() const;
    Integer SelStart() const override;
    void SetSelStart(Integer v) override;
    Integer SelLength() const override;
    void SetSelLength(Integer v) override;
    QString SelText() const override;
    // Leaves the height alone: a memo's height is chosen freely and does not follow from its font.
    void SetAutoSize(bool v) override { FAutoSize = v; }
    QWidget *CreateWidget(const TCreateParams &Params) override;
    void Dispatch(TMessage &M) override;
    void DefaultHandler(TMessage &M) override;

protected:
    void SetNativeText(const QString &v) override;
    QString NativeText() const override;
    void ApplyParamsToWidget(QWidget *W, const TCreateParams &Params) override;
    QPlainTextEdit *TextEdit() const;
    void LinesChanged();
    // Created in the constructor and never replaced, so Lines can always return it. Its OnChange
    // handler captures the memo, which is why the destructor takes the handler off first.
    std::unique_ptr<TStringList> FLines;
    TAlignment FAlignment = taLeftJustify;
    TScrollStyle FScrollBars = ssNone;
    bool FWantReturns = true, FWantTabs = false, FWordWrap = true;
    // True while the text and the lines are being copied one into the other. LinesChanged then
    // returns at once and Lines does not refill; without the flag each copy would set off the
    // opposite one.
    bool FSyncing = false;
};

class TMemo : public TCustomMemo {
    QV_OBJECT(TMemo, TCustomMemo)
public:
    explicit TMemo(TComponent *AOwner) : TCustomMemo(AOwner) {}
};

// The common ground of push button, check box and radio button: an accelerator key or a BN_CLICKED
// notification becomes Click. The check box and the radio button take BN_CLICKED themselves,
// because for them a click follows from a change of state.
class TButtonControl : public TWinControl {
    QV_OBJECT(TButtonControl, TWinControl)
public:
    explicit TButtonControl(TComponent *AOwner);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool v) { FWordWrap = v; }
    void Dispatch(TMessage &M) override;

protected:
    void SetNativeText(const QString &v) override;
    // FText can be returned without asking the widget, since the user cannot edit a button's
    // caption.
    QString NativeText() const override { return FText; }
    bool FWordWrap = false;
    // While set, BN_CLICKED does not call Click, and a change of state in a check box or radio
    // button is stored and shown without a click.
    bool FClicksDisabled = false;
};

class TButton : public TButtonControl {
    QV_OBJECT(TButton, TButtonControl)
public:
    explicit TButton(TComponent *AOwner);
    bool Default() const { return FDefault; }
    void SetDefault(bool v);
    bool Cancel() const { return FCancel; }
    // The field is enough: Dispatch reads it when Escape arrives. Default differs in that the
    // widget also has to be told.
    void SetCancel(bool v) { FCancel = v; }
    TModalResult ModalResult() const { return FModalResult; }
    // Only remembered here; Click passes it to the parent form, and 0 leaves the form's own result
    // untouched.
    void SetModalResult(TModalResult v) { FModalResult = v; }
    void Click() override;
    QWidget *CreateWidget(const TCreateParams &Params) override;
    void Dispatch(TMessage &M) override;

private:
    bool FDefault = false, FCancel = false;
    TModalResult FModalResult = 0;
};

class TCustomCheckBox : public TButtonControl {
    QV_OBJECT(TCustomCheckBox, TButtonControl)
public:
    explicit TCustomCheckBox(TComponent *AOwner);
    TLeftRight Alignment() const { return FAlignment; }
    // Stored without touching an existing widget, unlike SetAllowGrayed and SetState, which update
    // it at once.
    void SetAlignment(TLeftRight v) { FAlignment = v; }
    bool AllowGrayed() const { return FAllowGrayed; }
    void SetAllowGrayed(bool v);
    TCheckBoxState State() const { return FState; }
    void SetState(TCheckBoxState v);
    // A two-valued view of State: cbGrayed reads as not checked, and SetChecked can produce
    // cbChecked or cbUnchecked but never cbGrayed. Code that has to keep the third value must use
    // State.
    bool Checked() const { return FState == cbChecked; }
    void SetChecked(bool v) { SetState(v ? cbChecked : cbUnchecked); }
    QWidget *CreateWidget(const TCreateParams &Params) override;
    void Dispatch(TMessage &M) override;

protected:
    // Called for a click of the user only; the program sets State directly. A descendant can
    // override it to change the order of the states or to refuse the click.
    virtual void Toggle();
    TLeftRight FAlignment = taRightJustify;
    bool FAllowGrayed = false;
    TCheckBoxState FState = cbUnchecked;
};

class TCheckBox : public TCustomCheckBox {
    QV_OBJECT(TCheckBox, TCustomCheckBox)
public:
    explicit TCheckBox(TComponent *AOwner) : TCustomCheckBox(AOwner) {}
};

// One choice out of a group, where the group is simply the radio buttons that share a direct
// parent. Two independent groups on one form therefore need separate containers.
class TRadioButton : public TButtonControl {
    QV_OBJECT(TRadioButton, TButtonControl)
public:
    explicit TRadioButton(TComponent *AOwner);
    TLeftRight Alignment() const { return FAlignment; }
    void SetAlignment(TLeftRight v) { FAlignment = v; }
    bool Checked() const { return FChecked; }
    virtual void SetChecked(bool v);
    QWidget *CreateWidget(const TCreateParams &Params) override;
    void Dispatch(TMessage &M) override;

protected:
    TLeftRight FAlignment = taRightJustify;
    bool FChecked = false;
};

// The list box over QListWidget. In popup mode it is a top-level window that never takes the focus and draws
// its selection as focused; its owner forwards key messages to it (SendMessage WM_KEYDOWN/WM_CHAR).
class TCustomListBox : public TWinControl {
    QV_OBJECT(TCustomListBox, TWinControl)
public:
    explicit TCustomListBox(TComponent *AOwner);
    // Defined in a source file because FItems holds a type that is only forward-declared above.
    ~TCustomListBox() override;
    TStrings *Items() const;
    void SetItems(TStrings *v);
    Integer ItemIndex() const;
    void SetItemIndex(Integer v);
    // A standard list draws its rows as high as its font makes them: that is its item height once it has a
    // window and rows; the value set counts for owner-drawn lists.
    Integer ItemHeight() const;
    void SetItemHeight(Integer v);
    // Differs from ItemHeight, which may report a height measured from the font: this is the value
    // that was set, so saving a form does not depend on the fonts in use.
    Integer StoredItemHeight() const { return FItemHeight; } // what form texts keep
    TListBoxStyle Style() const { return FStyle; }
    void SetStyle(TListBoxStyle v);
    bool Sorted() const { return FSorted; }
    void SetSorted(bool v);
    bool MultiSelect() const { return FMultiSelect; }
    void SetMultiSelect(bool v);
    bool ExtendedSelect() const { return FExtendedSelect; }
    void SetExtendedSelect(bool v);
    bool Selected(Integer Index) const;
    void SetSelected(Integer Index, bool v);
    Integer SelCount() const;
    Integer TopIndex() const;
    void SetTopIndex(Integer v);
    Integer Columns() const { return FColumns; }
    void SetColumns(Integer v);
    Integer ColumnWidth() const;
    bool IntegralHeight() const { return FIntegralHeight; }
    // Stored only, with no change to a window that already exists.
    void SetIntegralHeight(bool v) { FIntegralHeight = v; }
    Integer TabWidth() const { return FTabWidth; }
    void SetTabWidth(Integer v);
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle v);
    Integer ItemAtPos(TPoint Pos, bool Existing) const;
    TRect ItemRect(Integer Index) const;
    void Clear();
    void SelectAll();
    Integer Count() const;
    void SetPopupMode(bool v);
    bool PopupMode() const { return FPopupMode; }
    TCanvas *Canvas();
    TDrawItemEvent OnDrawItem;
    TMeasureItemEvent OnMeasureItem;
    // Virtual, so a descendant can draw a row itself instead of leaving it to an OnDrawItem
    // handler.
    virtual void DrawItem(Integer Index, TRect Rect, TOwnerDrawState State);
    QWidget *CreateWidget(const TCreateParams &Params) override;
    void CreateParams(TCreateParams &Params) override;
    void Dispatch(TMessage &M) override;
    bool Showing() const override;
    void Loaded() override;

protected:
    // Friendship gives the delegate access to the protected members, such as the list widget and
    // the canvas.
    friend class TListBoxDelegate;
    void ItemsChanged();
    void UpdateShowing() override;
    void ApplyBoundsToWindow() override;
    QListWidget *List() const;
    std::unique_ptr<TStringList> FItems;
    std::unique_ptr<TCanvas> FCanvas;
    Integer FItemHeight = 16, FColumns = 0, FTabWidth = 0;
    // Mutable so that the const ItemIndex is able to refresh it; -1 stands for no item.
    mutable Integer FItemIndex = -1;
    TListBoxStyle FStyle = lbStandard;
    bool FSorted = false, FMultiSelect = false, FExtendedSelect = true, FIntegralHeight = false;
    TBorderStyle FBorderStyle = bsSingle;
    bool FPopupMode = false;
    bool FSyncing = false;
};

class TListBox : public TCustomListBox {
    QV_OBJECT(TListBox, TCustomListBox)
public:
    explicit TListBox(TComponent *AOwner) : TCustomListBox(AOwner) {}
};

// A list combined with an edit part, over a QComboBox. It descends from TWinControl and not from
// TCustomEdit, so limits, letter case and selection are declared anew here, and code written for
// TCustomEdit does not apply to it.
class TCustomComboBox : public TWinControl {
    QV_OBJECT(TCustomComboBox, TWinControl)
public:
    explicit TCustomComboBox(TComponent *AOwner);
    ~TCustomComboBox() override;
    TStrings *Items() const;
    void SetItems(TStrings *v);
    Integer ItemIndex() const;
    void SetItemIndex(Integer v);
    TComboBoxStyle Style() const { return FStyle; }
    void SetStyle(TComboBoxStyle v);
    Integer DropDownCount() const { return FDropDownCount; }
    void SetDropDownCount(Integer v);
    bool DroppedDown() const;
    void SetDroppedDown(bool v);
    bool Sorted() const { return FSorted; }
    void SetSorted(bool v);
    Integer MaxLength() const { return FMaxLength; }
    void SetMaxLength(Integer v);
    TEditCharCase CharCase() const { return FCharCase; }
    // Stored only, whereas TCustomEdit::SetCharCase also converts the text already present.
    void SetCharCase(TEditCharCase v) { FCharCase = v; }
    Integer ItemHeight() const { return FItemHeight; }
    void SetItemHeight(Integer v) { FItemHeight = v; }
    Integer SelStart() const;
    void SetSelStart(Integer v);
    Integer SelLength() const;
    void SetSelLength(Integer v);
    void Clear();
    TNotifyEvent OnChange, OnSelect, OnDropDown, OnCloseUp;
    TDrawItemEvent OnDrawItem;
    TMeasureItemEvent OnMeasureItem;
    // Owner drawing (csOwnerDrawFixed/csOwnerDrawVariable): on Canvas, Index -1 for an empty edit part.
    TCanvas *Canvas();
    virtual void DrawItem(Integer Index, TRect Rect, TOwnerDrawState State);
    // Height is passed by reference, so an override that has nothing to say about an item can
    // leave the incoming value as it is.
    virtual void MeasureItem(Integer Index, Integer &Height);
    void PaintItem(QPainter *Painter, const QRect &Rect, Integer Index, TOwnerDrawState State);
    Integer ItemHeightOf(Integer Index);
    virtual void Change();
    virtual void Select();
    virtual void DropDown();
    virtual void CloseUp();
    QWidget *CreateWidget(const TCreateParams &Params) override;
    void Dispatch(TMessage &M) override;
    void Loaded() override;

protected:
    void SetNativeText(const QString &v) override;
    QString NativeText() const override;
    void ItemsChanged();
    QComboBox *Combo() const;
    std::unique_ptr<TStringList> FItems;
    std::unique_ptr<TCanvas> FCanvas;
    TComboBoxStyle FStyle = csDropDown;
    Integer FDropDownCount = 8, FMaxLength = 0, FItemHeight = 16;
    // Mutable for the same purpose as in the list box: a const reader may update it, and -1 means
    // that nothing is chosen.
    mutable Integer FItemIndex = -1;
    bool FSorted = false;
    TEditCharCase FCharCase = ecNormal;
    bool FSyncing = false;
};

class TComboBox : public TCustomComboBox {
    QV_OBJECT(TComboBox, TCustomComboBox)
public:
    explicit TComboBox(TComponent *AOwner) : TCustomComboBox(AOwner) {}
};


// The scroll bar control (SB_CTL): its actions come back to it as CN_HSCROLL/CN_VSCROLL.
class TScrollBar : public TWinControl {
    QV_OBJECT(TScrollBar, TWinControl)
public:
    explicit TScrollBar(TComponent *AOwner);
    TScrollBarKind Kind() const { return FKind; }
    void SetKind(TScrollBarKind v);
    Integer Min() const { return FMin; }
    // Min, Max and Position are all set through SetParams, which sees the three values together.
    // To move a range, call SetParams once: going from 0..100 to 200..300 by SetMin(200) first
    // would pass the reversed range 200..100 on the way.
    void SetMin(Integer v) { SetParams(FPosition, v, FMax); }
    Integer Max() const { return FMax; }
    void SetMax(Integer v) { SetParams(FPosition, FMin, v); }
    Integer Position() const { return FPosition; }
    void SetPosition(Integer v) { SetParams(v, FMin, FMax); }
    Integer PageSize() const { return FPageSize; }
    void SetPageSize(Integer v);
    SmallInt LargeChange() const { return FLargeChange; }
    void SetLargeChange(SmallInt v) { FLargeChange = v; }
    SmallInt SmallChange() const { return FSmallChange; }
    void SetSmallChange(SmallInt v) { FSmallChange = v; }
    void SetParams(Integer APosition, Integer AMin, Integer AMax);
    TNotifyEvent OnChange;
    TScrollEvent OnScroll;
    virtual void Change();
    // ScrollPos is passed by reference, so an override or an OnScroll handler can change the
    // position that the scroll action asked for.
    virtual void Scroll(TScrollCode ScrollCode, Integer &ScrollPos);
    QWidget *CreateWidget(const TCreateParams &Params) override;
    void Dispatch(TMessage &M) override;

private:
    void UpdateWidget();
    TScrollBarKind FKind = sbHorizontal;
    // PageSize is not among the arguments of SetParams and has a setter of its own.
    Integer FMin = 0, FMax = 100, FPosition = 0, FPageSize = 0;
    SmallInt FLargeChange = 1, FSmallChange = 1;
};

class TCustomGroupBox : public TWinControl {
    QV_OBJECT(TCustomGroupBox, TWinControl)
public:
    explicit TCustomGroupBox(TComponent *AOwner);
    QWidget *CreateWidget(const TCreateParams &Params) override;
    // Rect is passed by reference, which lets the override change the area that remains for
    // aligned children.
    void AlignControls(TControl *AControl, TRect &Rect) override;

protected:
    void SetNativeText(const QString &v) override;
    // As with the buttons, the user cannot edit the caption, so FText is always current.
    QString NativeText() const override { return FText; }
};

class TGroupBox : public TCustomGroupBox {
    QV_OBJECT(TGroupBox, TCustomGroupBox)
public:
    explicit TGroupBox(TComponent *AOwner) : TCustomGroupBox(AOwner) {}
};
