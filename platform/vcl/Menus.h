#pragma once
// Menus: TMenuItem (a tree of items streamed as children of their menu), TMainMenu (the form's menu bar) and
// TPopupMenu (shown at a point, automatically on a control's context-menu request).
#include "platform/vcl/Controls.h"

#include <vector>

class QMenu;
class QMenuBar;
class QAction;
class TMenu;
class TCustomImageList;
class TBasicAction;

QV_ENUM(TPopupAlignment, paLeft, paRight, paCenter)
QV_ENUM(TMenuBreak, mbNone, mbBreak, mbBarBreak)
QV_ENUM(TTrackButton, tbRightButton, tbLeftButton)
QV_ENUM(TMenuAutoFlag, maAutomatic, maManual, maParent)

QV_DECLARE_EXCEPTION(EMenuError, Exception)

// The shortcut of a key message (key plus the Shift/Ctrl/Alt state).
TShortCut ShortCutFromMessage(const TMessage &Message);
// "&File" -> "File"; "&&" stays one "&".
QString StripHotkey(const QString &Text);
QChar GetHotkey(const QString &Text);
bool IsAccel(Word VK, const QString &Str);
constexpr const char *cLineCaption = "-";

class TMenuItem : public TComponent {
    QV_OBJECT(TMenuItem, TComponent)
public:
    explicit TMenuItem(TComponent *AOwner);
    ~TMenuItem() override;

    Integer Count() const { return Integer(FItems.size()); }
    TMenuItem *Items(Integer Index) const;
    TMenuItem *operator[](Integer Index) const { return Items(Index); }
    void Add(TMenuItem *Item);
    void Insert(Integer Index, TMenuItem *Item);
    void Delete(Integer Index);
    void Remove(TMenuItem *Item);
    void Clear();
    Integer IndexOf(const TMenuItem *Item) const;
    TMenuItem *Find(const QString &ACaption) const;
    TMenuItem *Parent() const { return FParent; }
    TMenu *GetParentMenu() const;
    Integer MenuIndex() const;
    void SetMenuIndex(Integer Value);
    bool IsLine() const { return FCaption == QLatin1String(cLineCaption); }

    QString Caption() const { return FCaption; }
    void SetCaption(const QString &v);
    TShortCut ShortCut() const { return FShortCut; }
    void SetShortCut(TShortCut v);
    bool Checked() const { return FChecked; }
    void SetChecked(bool v);
    bool RadioItem() const { return FRadioItem; }
    void SetRadioItem(bool v);
    Byte GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(Byte v);
    Integer ImageIndex() const { return FImageIndex; }
    void SetImageIndex(Integer v);
    // A picture of the item's own, shown when the menu's image list gives none (its bottom-left colour is clear).
    TBitmap *Bitmap() const { return FBitmap.get(); }
    void SetBitmap(TBitmap *v);
    bool HasBitmap() const { return !FBitmap->Empty(); }
    // The picture shown beside the caption: the menu's image at ImageIndex, else Bitmap; null when neither.
    QImage ItemImage() const;
    bool Visible() const { return FVisible; }
    void SetVisible(bool v);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool v);
    bool Default() const { return FDefault; }
    void SetDefault(bool v);
    bool AutoCheck() const { return FAutoCheck; }
    void SetAutoCheck(bool v) { FAutoCheck = v; }
    TMenuBreak Break() const { return FBreak; }
    void SetBreak(TMenuBreak v) { FBreak = v; }
    QString Hint() const { return FHint; }
    void SetHint(const QString &v) { FHint = v; }
    Integer HelpContext() const { return FHelpContext; }
    void SetHelpContext(Integer v) { FHelpContext = v; }
    TBasicAction *Action() const { return FAction; }
    // What an action supplies is not written to the form text.
    bool IsActionFree() const { return FAction == nullptr; }
    void SetAction(TBasicAction *v);
    // Copies the action's caption, state and shortcut (the action's clients are told when it changes).
    void ActionChanged();

    TNotifyEvent OnClick;
    virtual void Click();
    void InitiateAction();

    void GetChildren(const TGetChildProc &Proc, TComponent *Root) override;
    void SetChildOrder(TComponent *Child, Integer Order) override;
    bool HasParent() const override { return true; }
    TComponent *GetParentComponent() const override;
    void SetParentComponent(TComponent *Value) override;
    void Notification(TComponent *AComponent, TOperation Operation) override;

    // The Qt menu built for this item's sub-items (popup or menu bar).
    void FillQtMenu(QMenu *Menu);
    void Changed();

private:
    friend class TMenu;
    std::vector<TMenuItem *> FItems;
    TMenuItem *FParent = nullptr;
    TMenu *FMenu = nullptr; // the menu whose root this is
    QString FCaption;
    TShortCut FShortCut = 0;
    bool FChecked = false, FRadioItem = false, FVisible = true, FEnabled = true, FDefault = false, FAutoCheck = false;
    Byte FGroupIndex = 0;
    Integer FImageIndex = -1;
    std::unique_ptr<TBitmap> FBitmap;
    TMenuBreak FBreak = mbNone;
    QString FHint;
    Integer FHelpContext = 0;
    TBasicAction *FAction = nullptr;
};

class TMenu : public TComponent {
    QV_OBJECT(TMenu, TComponent)
public:
    explicit TMenu(TComponent *AOwner);
    ~TMenu() override;
    TMenuItem *Items() const { return FItems.get(); }
    Integer ItemCount() const { return FItems->Count(); }
    TCustomImageList *Images() const { return FImages; }
    void SetImages(TCustomImageList *v);
    TBiDiMode BiDiMode() const { return FBiDiMode; }
    void SetBiDiMode(TBiDiMode v) { FBiDiMode = v; }
    bool ParentBiDiMode() const { return FParentBiDiMode; }
    void SetParentBiDiMode(bool v) { FParentBiDiMode = v; }
    TMenuAutoFlag AutoHotkeys() const { return FAutoHotkeys; }
    void SetAutoHotkeys(TMenuAutoFlag v) { FAutoHotkeys = v; }
    TMenuAutoFlag AutoLineReduction() const { return FAutoLineReduction; }
    void SetAutoLineReduction(TMenuAutoFlag v) { FAutoLineReduction = v; }
    bool OwnerDraw() const { return FOwnerDraw; }
    void SetOwnerDraw(bool v) { FOwnerDraw = v; }
    // Runs the item whose shortcut the key message is; True when one ran.
    bool IsShortCut(TMessage &Message);
    TMenuItem *FindItem(TShortCut Value) const;
    void GetChildren(const TGetChildProc &Proc, TComponent *Root) override;
    void Notification(TComponent *AComponent, TOperation Operation) override;
    virtual void MenuChanged(TMenuItem *Item);
    // Idle-time updates of the items' actions.
    void UpdateItems();

protected:
    std::unique_ptr<TMenuItem> FItems;
    TCustomImageList *FImages = nullptr;
    TBiDiMode FBiDiMode = bdLeftToRight;
    bool FParentBiDiMode = true;
    TMenuAutoFlag FAutoHotkeys = maAutomatic;
    TMenuAutoFlag FAutoLineReduction = maAutomatic;
    bool FOwnerDraw = false;
};

class TMainMenu : public TMenu {
    QV_OBJECT(TMainMenu, TMenu)
public:
    explicit TMainMenu(TComponent *AOwner);
    ~TMainMenu() override;
    bool AutoMerge() const { return FAutoMerge; }
    void SetAutoMerge(bool v) { FAutoMerge = v; }
    void MenuChanged(TMenuItem *Item) override;
    // The menu bar shown on the form's window (made by the form).
    QMenuBar *MenuBar() const { return FBar; }
    void AttachTo(QWidget *FormWindow);
    void Detach();

private:
    bool FAutoMerge = false;
    QMenuBar *FBar = nullptr;
};

class TPopupMenu : public TMenu {
    QV_OBJECT(TPopupMenu, TMenu)
public:
    explicit TPopupMenu(TComponent *AOwner);
    ~TPopupMenu() override;
    virtual void Popup(Integer X, Integer Y);
    TComponent *PopupComponent() const { return FPopupComponent; }
    void SetPopupComponent(TComponent *v) { FPopupComponent = v; }
    TPopupAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TPopupAlignment v) { FAlignment = v; }
    bool AutoPopup() const { return FAutoPopup; }
    void SetAutoPopup(bool v) { FAutoPopup = v; }
    Integer HelpContext() const { return FHelpContext; }
    void SetHelpContext(Integer v) { FHelpContext = v; }
    TTrackButton TrackButton() const { return FTrackButton; }
    void SetTrackButton(TTrackButton v) { FTrackButton = v; }
    TPoint PopupPoint() const { return FPopupPoint; }
    // The Qt menu of the last Popup (for tests; nil when none is open).
    QMenu *OpenMenu() const;
    TNotifyEvent OnPopup;

private:
    TComponent *FPopupComponent = nullptr;
    TPopupAlignment FAlignment = paLeft;
    bool FAutoPopup = true;
    Integer FHelpContext = 0;
    TTrackButton FTrackButton = tbRightButton;
    TPoint FPopupPoint{-1, -1};
    QMenu *FOpen = nullptr;
    void CloseOpenMenu();
};
