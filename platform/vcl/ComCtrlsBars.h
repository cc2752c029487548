/*
 * Declares three composite controls in the VCL manner, with their item classes and events. The
 * header control and the cool bar each own a collection whose items hold the settings, while the
 * page scroller works on one child control it only points to. Setters written inline merely store
 * a value and start no repaint or layout, so the new value counts when it is next read. Cool bar
 * geometry is stored by ArrangeBands and read back through BandRect, so it is only as fresh as the
 * last arrangement. Mouse work spans several handler calls, so its state is kept in fields between
 * them.
 */
#pragma once
// The header control, the cool bar and the page scroller; they paint themselves on the control's canvas.
#include "platform/vcl/ComCtrls.h"

#include <memory>

// The name alone is enough to declare the two FWatch members, but destroying a unique_ptr needs
// the complete type. The destructors of TCoolBar and TPageScroller must therefore be defined where
// TChildWatch is complete; defaulting them inline here would not compile.
class TChildWatch;

// ---------------------------------------------------------------------------------------------------------------
// Header control.

class THeaderControl;
QV_ENUM(THeaderSectionStyle, hsText, hsOwnerDraw)
QV_ENUM(THeaderStyle, hsButtons, hsFlat)
QV_ENUM(TSectionTrackState, tsTrackBegin, tsTrackMove, tsTrackEnd)
class THeaderSection;
// The string states the same signature in Pascal, and the compiler does not compare the two. A
// changed parameter must be changed in both places: const TRect & pairs with "const Rect: TRect",
// and bool & in TSectionDragEvent pairs with "var AllowDrag: Boolean".
QV_EVENT(TDrawSectionEvent, void(THeaderControl *, THeaderSection *, const TRect &, bool),
         "procedure(HeaderControl: THeaderControl; Section: THeaderSection; const Rect: TRect; Pressed: Boolean)")
QV_EVENT(TSectionNotifyEvent, void(THeaderControl *, THeaderSection *),
         "procedure(HeaderControl: THeaderControl; Section: THeaderSection)")
QV_EVENT(TSectionTrackEvent, void(THeaderControl *, THeaderSection *, Integer, TSectionTrackState),
         "procedure(HeaderControl: THeaderControl; Section: THeaderSection; Width: Integer; State: "
         "TSectionTrackState)")
QV_EVENT(TSectionDragEvent, void(TObject *, THeaderSection *, THeaderSection *, bool &),
         "procedure(Sender: TObject; FromSection: THeaderSection; ToSection: THeaderSection; var AllowDrag: Boolean)")

class THeaderSection : public TCollectionItem {
    QV_OBJECT(THeaderSection, TCollectionItem)
public:
    explicit THeaderSection(TCollection *Collection);
    QString Text() const { return FText; }
    void SetText(const QString &v);
    // Kept between MinWidth and MaxWidth.
    Integer Width() const { return FWidth; }
    void SetWidth(Integer v);
    Integer MinWidth() const { return FMinWidth; }
    void SetMinWidth(Integer v);
    Integer MaxWidth() const { return FMaxWidth; }
    void SetMaxWidth(Integer v);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment v);
    bool AllowClick() const { return FAllowClick; }
    void SetAllowClick(bool v) { FAllowClick = v; }
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool v);
    Integer ImageIndex() const { return FImageIndex; }
    void SetImageIndex(Integer v);
    THeaderSectionStyle Style() const { return FStyle; }
    void SetStyle(THeaderSectionStyle v);
    // Client x of the section's left and right edges.
    Integer Left() const;
    // Worked out on each call and not cached, so it follows a new width at once: with Left() at
    // 100 and a width of 50 the right edge is 150.
    Integer Right() const { return Left() + FWidth; }
    QString DisplayName() const override;
    void Assign(TPersistent *Source) override;

private:
    QString FText;
    // Initialisers bypass SetWidth, so the defaults themselves must respect the limits: 50 lies
    // between 0 and 10000. The image index starts at -1 because 0 already names the first image of
    // a list.
    Integer FWidth = 50, FMinWidth = 0, FMaxWidth = 10000, FImageIndex = -1;
    TAlignment FAlignment = taLeftJustify;
    bool FAllowClick = true, FAutoSize = false;
    THeaderSectionStyle FStyle = hsText;
};

class THeaderSections : public TControlCollection {
    QV_OBJECT(THeaderSections, TCollection)
public:
    explicit THeaderSections(THeaderControl *AOwner);
    // The downcast here and in Items is unchecked, so the collection must hold only THeaderSection
    // items. Another item class would compile and then give undefined behaviour.
    THeaderSection *Add() { return static_cast<THeaderSection *>(TCollection::Add()); }
    THeaderSection *Items(Integer Index) const { return static_cast<THeaderSection *>(TCollection::Items(Index)); }
    THeaderControl *HeaderControl() const;
};

class THeaderControl : public TCustomControl {
    QV_OBJECT(THeaderControl, TCustomControl)
public:
    explicit THeaderControl(TComponent *AOwner);
    ~THeaderControl() override;
    // Hands out a borrowed pointer: the control keeps ownership through FSections, so callers must
    // not delete it or use it after the control is gone.
    THeaderSections *Sections() const { return FSections.get(); }
    void SetSections(THeaderSections *v);
    THeaderStyle Style() const { return FStyle; }
    void SetStyle(THeaderStyle v);
    bool FullDrag() const { return FFullDrag; }
    void SetFullDrag(bool v) { FFullDrag = v; }
    bool HotTrack() const { return FHotTrack; }
    void SetHotTrack(bool v) { FHotTrack = v; }
    bool DragReorder() const { return FDragReorder; }
    void SetDragReorder(bool v) { FDragReorder = v; }
    TCustomImageList *Images() const { return FImages; }
    void SetImages(TCustomImageList *v);
    // The section under a client x (-1 when none) and the section whose right edge is within reach of x for
    // sizing (-1 when none).
    Integer SectionAt(Integer X) const;
    // Answers independently of SectionAt, and one x can satisfy both. If an edge is at 50 and the
    // reach covers 48, x = 48 lies in a section and also hits its divider, so mouse code has to
    // decide which test goes first.
    Integer DividerAt(Integer X) const;

    TDrawSectionEvent OnDrawSection;
    TSectionNotifyEvent OnSectionClick, OnSectionResize;
    TNotifyEvent OnSectionEndDrag;
    TSectionTrackEvent OnSectionTrack;
    TSectionDragEvent OnSectionDrag;

    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    // The VCL calls this with opRemove when a component is being freed. FImages is a plain pointer
    // that the control does not own, so this is the place to drop it before it dangles.
    void Notification(TComponent *AComponent, TOperation Operation) override;
    // Window messages arrive here first. Those that are not fully dealt with have to go on to the
    // inherited Dispatch, or the default handling is lost.
    void Dispatch(TMessage &M) override;

protected:
    void Paint() override;
    std::unique_ptr<THeaderSections> FSections;
    THeaderStyle FStyle = hsButtons;
    bool FFullDrag = true, FHotTrack = false, FDragReorder = false;
    TCustomImageList *FImages = nullptr;
    // The two indexes start at -1, the value SectionAt and DividerAt return for none; 0 would mean
    // the first section.
    Integer FTracking = -1, FTrackOffset = 0, FPressed = -1, FDragStartX = 0;
    bool FDragging = false;
};

// ---------------------------------------------------------------------------------------------------------------
// Cool bar: bands in rows, each with a grip, a text and one control.

class TCoolBar;
QV_ENUM(TCoolBandMaximize, bmNone, bmClick, bmDblClick)

class TCoolBand : public TCollectionItem {
    QV_OBJECT(TCoolBand, TCollectionItem)
public:
    explicit TCoolBand(TCollection *Collection);
    ~TCoolBand() override;
    bool Break() const { return FBreak; }
    void SetBreak(bool v);
    TColor Color() const { return FColor; }
    void SetColor(TColor v);
    bool ParentColor() const { return FParentColor; }
    void SetParentColor(bool v);
    // Tells streaming whether Color needs saving. With ParentColor on, the colour comes from the
    // parent, and a saved copy would pin the band to an old value.
    bool IsColorStored() const { return !FParentColor; }
    TWinControl *Control() const { return FControl; }
    void SetControl(TWinControl *v);
    bool FixedBackground() const { return FFixedBackground; }
    void SetFixedBackground(bool v) { FFixedBackground = v; }
    bool FixedSize() const { return FFixedSize; }
    void SetFixedSize(bool v);
    bool HorizontalOnly() const { return FHorizontalOnly; }
    void SetHorizontalOnly(bool v) { FHorizontalOnly = v; }
    Integer ImageIndex() const { return FImageIndex; }
    void SetImageIndex(Integer v);
    Integer MinHeight() const { return FMinHeight; }
    void SetMinHeight(Integer v);
    Integer MinWidth() const { return FMinWidth; }
    void SetMinWidth(Integer v);
    QString Text() const { return FText; }
    void SetText(const QString &v);
    bool Visible() const { return FVisible; }
    void SetVisible(bool v);
    // Can differ from the width of BandRect. A last band that asked for 100 and starts at 300 in a
    // row ending at 500 is drawn 200 wide, while this still returns 100.
    Integer Width() const { return FWidth; }
    void SetWidth(Integer v);
    // Width is the width asked for; the last band of a row is drawn to the row's end (BandRect).
    // The band's rectangle in the cool bar (after the last arrangement) and its row height.
    TRect BandRect() const { return FRect; }
    // Derived from the arranged rectangle, so there is no setter: a top of 2 and a bottom of 27
    // give 25. Before the first arrangement it is 0.
    Integer Height() const { return FRect.Bottom - FRect.Top; }
    TCoolBar *CoolBar() const;
    QString DisplayName() const override;
    void Assign(TPersistent *Source) override;

private:
    // The bar needs this access to store FRect, which has no public setter because it is a result
    // of the layout and not a property.
    friend class TCoolBar;
    friend class TCoolBands;
    // Clears the pointer without going through SetControl, so the control itself is not touched.
    // That matters when it is already being destroyed.
    void ControlGone() { FControl = nullptr; }
    bool FBreak = true, FParentColor = true, FFixedBackground = true, FFixedSize = false, FHorizontalOnly = false,
         FVisible = true;
    TColor FColor = clBtnFace;
    TWinControl *FControl = nullptr;
    Integer FImageIndex = -1, FMinHeight = 25, FMinWidth = 0, FWidth = 0;
    QString FText;
    // The braces zero the rectangle, so BandRect and Height give defined values even before the
    // bands have been arranged.
    TRect FRect{};
};

class TCoolBands : public TCollection {
    QV_OBJECT(TCoolBands, TCollection)
public:
    explicit TCoolBands(TCoolBar *AOwner);
    TCoolBand *Add() { return static_cast<TCoolBand *>(TCollection::Add()); }
    TCoolBand *Items(Integer Index) const { return static_cast<TCoolBand *>(TCollection::Items(Index)); }
    TCoolBand *FindBand(TControl *AControl) const;
    TPersistent *GetOwner() const override;
    TCoolBar *CoolBar() const { return FOwner; }

protected:
    // TCollection calls this hook after a change. By VCL convention a null Item means that the
    // collection as a whole changed, so Item must be tested before it is used.
    void Update(TCollectionItem *Item) override;

private:
    // A back pointer without ownership, since the bar owns the collection. It has no initialiser,
    // so the constructor must set it before CoolBar() is called.
    TCoolBar *FOwner;
};

class TCoolBar : public TCustomControl {
    QV_OBJECT(TCoolBar, TCustomControl)
public:
    explicit TCoolBar(TComponent *AOwner);
    ~TCoolBar() override;
    TCoolBands *Bands() const { return FBands.get(); }
    void SetBands(TCoolBands *v);
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool v);
    TBorderStyle BandBorderStyle() const { return FBandBorderStyle; }
    void SetBandBorderStyle(TBorderStyle v);
    TCoolBandMaximize BandMaximize() const { return FBandMaximize; }
    void SetBandMaximize(TCoolBandMaximize v) { FBandMaximize = v; }
    bool FixedOrder() const { return FFixedOrder; }
    void SetFixedOrder(bool v) { FFixedOrder = v; }
    bool FixedSize() const { return FFixedSize; }
    void SetFixedSize(bool v);
    bool ShowText() const { return FShowText; }
    void SetShowText(bool v);
    bool Vertical() const { return FVertical; }
    void SetVertical(bool v);
    TEdgeBorders EdgeBorders() const { return FEdgeBorders; }
    void SetEdgeBorders(TEdgeBorders v);
    TEdgeStyle EdgeInner() const { return FEdgeInner; }
    void SetEdgeInner(TEdgeStyle v);
    TEdgeStyle EdgeOuter() const { return FEdgeOuter; }
    void SetEdgeOuter(TEdgeStyle v);
    TCustomImageList *Images() const { return FImages; }
    void SetImages(TCustomImageList *v);
    // Places the bands in rows and their controls in the bands; with AutoSize the bar takes the rows' height.
    void ArrangeBands();
    // Where a band's grip is (the handle a user drags to resize or move the band).
    TRect GripRect(Integer Index) const;
    TNotifyEvent OnChange;

    // The VCL calls this when child controls need placing, for example after a resize, which gives
    // the bar the chance to position them by band.
    void AlignControls(TControl *AControl, TRect &Rect) override;
    void Notification(TComponent *AComponent, TOperation Operation) override;
    // Runs after the component has been read from its form stream. Until then properties arrive
    // one by one, so a layout that depends on several of them can only be relied on from here on.
    void Loaded() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void Dispatch(TMessage &M) override;

protected:
    friend class TCoolBand;
    friend class TCoolBands;
    void Paint() override;
    TRect InnerRect() const;
    Integer HeaderWidth(TCoolBand *B);
    // Dragging a band into another row (unless FixedOrder) moves it there in the band order.
    void MoveBandToRow(TCoolBand *B, Integer X, Integer Y);
    std::unique_ptr<TCoolBands> FBands;
    // FArranging marks a running arrangement. Placing child controls, or resizing the bar under
    // AutoSize, can lead back into alignment, and without such a mark the layout could re-enter
    // itself.
    bool FAutoSize = false, FFixedOrder = false, FFixedSize = false, FShowText = true, FVertical = false,
         FArranging = false;
    TBorderStyle FBandBorderStyle = bsSingle;
    TCoolBandMaximize FBandMaximize = bmClick;
    TEdgeBorders FEdgeBorders{ebLeft, ebTop, ebRight, ebBottom};
    TEdgeStyle FEdgeInner = esRaised, FEdgeOuter = esLowered;
    TCustomImageList *FImages = nullptr;
    // Drag state kept from one mouse handler call to the next. -1 means that no band is being
    // dragged, as 0 is a valid band index.
    Integer FDragBand = -1, FDragX = 0, FDragWidth = 0;
    // Members are destroyed in reverse order of declaration, so the watch goes before FBands
    // unless the destructor releases them sooner. Moving it above FBands would reverse that.
    std::unique_ptr<TChildWatch> FWatch;
};

// ---------------------------------------------------------------------------------------------------------------
// Page scroller: shows part of one control too long for it, with scroll buttons at both ends.

QV_ENUM(TPageScrollerOrientation, soHorizontal, soVertical)
QV_ENUM(TPageScrollerButton, sbFirst, sbLast)
QV_EVENT(TPageScrollEvent, void(TObject *, TShiftState, Integer, Integer, TPageScrollerOrientation, Integer &),
         "procedure(Sender: TObject; Shift: TShiftState; X: Integer; Y: Integer; Orientation: "
         "TPageScrollerOrientation; var Delta: Integer)")

class TPageScroller : public TCustomControl {
    QV_OBJECT(TPageScroller, TCustomControl)
public:
    explicit TPageScroller(TComponent *AOwner);
    ~TPageScroller() override;
    TWinControl *Control() const { return FControl; }
    void SetControl(TWinControl *v);
    TPageScrollerOrientation Orientation() const { return FOrientation; }
    void SetOrientation(TPageScrollerOrientation v);
    Integer ButtonSize() const { return FButtonSize; }
    void SetButtonSize(Integer v);
    // How far the control is scrolled, from 0 to the control's extent less the visible part.
    Integer Position() const { return FPosition; }
    void SetPosition(Integer v);
    Integer Margin() const { return FMargin; }
    void SetMargin(Integer v);
    bool AutoScroll() const { return FAutoScroll; }
    void SetAutoScroll(bool v) { FAutoScroll = v; }
    // The largest Position; 0 when the control fits.
    Integer MaxPosition() const;
    bool ButtonVisible(TPageScrollerButton Button) const;
    TRect ButtonRect(TPageScrollerButton Button) const;
    // One scroll step as a button press makes it (OnScroll may change the step).
    void ScrollBy(TPageScrollerButton Button, TShiftState Shift, Integer X, Integer Y);
    // The step is the last parameter and is passed by reference, so whatever a handler writes
    // there is what ScrollBy reads back. A handler that leaves it alone keeps the proposed step.
    TPageScrollEvent OnScroll;

    void AlignControls(TControl *AControl, TRect &Rect) override;
    void Notification(TComponent *AComponent, TOperation Operation) override;
    void Loaded() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
    void Dispatch(TMessage &M) override;

protected:
    void Paint() override;
    void UpdateControl();
    void UpdateMask();
    TRect PlaceControl(Integer W, Integer H);
    // Takes the extent as an argument, so the limit can be worked out for a size the control does
    // not have yet. With 200 visible, an extent of 500 gives 300, and an extent of 150 gives 0
    // because the control fits.
    Integer MaxPositionFor(Integer AExtent) const;
    Integer Extent() const;
    // Returns a length and not a yes or no, unlike TCoolBand::Visible: it is the part subtracted
    // from the extent to get the largest position.
    Integer Visible() const;
    // Not owned by the scroller. It has to be cleared when the control is freed elsewhere, or
    // later placement would use a dangling pointer.
    TWinControl *FControl = nullptr;
    TPageScrollerOrientation FOrientation = soHorizontal;
    Integer FButtonSize = 12, FPosition = 0, FMargin = 0;
    // FPlacing plays the part that FArranging has in the cool bar: moving the child can trigger
    // another alignment while the first is still running.
    bool FAutoScroll = false, FPlacing = false;
    std::unique_ptr<TChildWatch> FWatch;
};

// Puts the animation, month calendar, header control, cool bar and page scroller classes into the class registry.
void RegisterComCtrls2Classes();
