/*
 * Declares the item, its collection and the combo box that owns the collection and is in turn
 * notified by it. An item reports a change to the collection, whose Update calls the public
 * ItemsExChanged of the combo box. Changes to the plain strings come in through the protected
 * StringsChanged, and ApplyImages carries the result into the Qt widget once there is one.
 */
#pragma once
// The extended combo box: items with images from an image list and an indent, kept in the ItemsEx collection
// (Items holds their captions).
#include "platform/vcl/ImgList.h"
#include "platform/vcl/StdCtrls.h"

// Collection and combo box refer to each other, so one of them has to be announced first.
class TCustomComboBoxEx;

QV_ENUM(TComboBoxExStyle, csExDropDown, csExSimple, csExDropDownList)
QV_ENUM(TComboBoxExStyleEx, csExCaseSensitive, csExNoEditImage, csExNoEditImageIndent, csExNoSizeLimit,
        csExPathWordBreak)
QV_SET(TComboBoxExStyles, TComboBoxExStyleEx)

class TComboExItem : public TCollectionItem {
    QV_OBJECT(TComboExItem, TCollectionItem)
public:
    explicit TComboExItem(TCollection *Collection);
    void Assign(TPersistent *Source) override;
    QString DisplayName() const override;

    QString Caption() const { return FCaption; }
    void SetCaption(const QString &v);
    Integer ImageIndex() const { return FImageIndex; }
    void SetImageIndex(Integer v);
    Integer Indent() const { return FIndent; }
    void SetIndent(Integer v);
    Integer OverlayImageIndex() const { return FOverlayImageIndex; }
    void SetOverlayImageIndex(Integer v);
    Integer SelectedImageIndex() const { return FSelectedImageIndex; }
    void SetSelectedImageIndex(Integer v);
    // Belongs to the program: the item never frees it, and writing it directly reports no change.
    void *Data = nullptr;

private:
    QString FCaption;
    // An image index of -1 means no image, and ApplyImages draws an indent of -1 like 0.
    Integer FImageIndex = -1, FIndent = -1, FOverlayImageIndex = -1, FSelectedImageIndex = -1;
};

class TComboExItems : public TCollection {
    QV_OBJECT(TComboExItems, TCollection)
public:
    explicit TComboExItems(TCustomComboBoxEx *AOwner = nullptr);
    // The casts here and in Items hold because the constructor gives TCollection the class
    // TComboExItem to create its items from.
    TComboExItem *Add() { return static_cast<TComboExItem *>(TCollection::Add()); }
    TComboExItem *AddItem(const QString &Caption, Integer ImageIndex, Integer SelectedImageIndex,
                          Integer OverlayImageIndex, Integer Indent, void *Data);
    TComboExItem *Items(Integer Index) const { return static_cast<TComboExItem *>(TCollection::Items(Index)); }
    TPersistent *GetOwner() const override;

protected:
    void Update(TCollectionItem *Item) override;

private:
    // Not owned, and null for a collection that stands alone.
    TCustomComboBoxEx *FOwner;
};

class TCustomComboBoxEx : public TCustomComboBox {
    QV_OBJECT(TCustomComboBoxEx, TCustomComboBox)
public:
    explicit TCustomComboBoxEx(TComponent *AOwner);
    ~TCustomComboBoxEx() override;

    TComboExItems *ItemsEx() const { return FItemsEx.get(); }
    // Copies the contents of v; the collection object itself stays the same for the life of the
    // combo box.
    void SetItemsEx(TComboExItems *v) { FItemsEx->Assign(v); }
    TCustomImageList *Images() const { return FImages; }
    void SetImages(TCustomImageList *v);
    TComboBoxExStyle Style() const { return FStyleEx; }
    void SetStyle(TComboBoxExStyle v);
    TComboBoxExStyles StyleEx() const { return FStyles; }
    void SetStyleEx(TComboBoxExStyles v) { FStyles = v; }

    TNotifyEvent OnBeginEdit, OnEndEdit;
    virtual void BeginEdit();
    virtual void EndEdit();

    // Installs the indenting delegate and points FHandle at the new widget while ApplyImages fills
    // it, as the handle is not yet set at that time.
    QWidget *CreateWidget(const TCreateParams &Params) override;
    void Dispatch(TMessage &M) override;
    void Notification(TComponent *AComponent, TOperation Operation) override;
    void Loaded() override;
    // The ItemsEx collection changed: the captions and the images follow.
    void ItemsExChanged();

protected:
    void ApplyImages();
    void StringsChanged();
    std::unique_ptr<TComboExItems> FItemsEx;
    // Not owned; Notification clears it when the image list is removed.
    TCustomImageList *FImages = nullptr;
    // Mind the names: FStyleEx backs the property Style, and FStyles backs StyleEx.
    TComboBoxExStyle FStyleEx = csExDropDown;
    TComboBoxExStyles FStyles;
    // True while one list is being copied to the other.
    bool FSyncingEx = false;
};

class TComboBoxEx : public TCustomComboBoxEx {
    QV_OBJECT(TComboBoxEx, TCustomComboBoxEx)
public:
    explicit TComboBoxEx(TComponent *AOwner) : TCustomComboBoxEx(AOwner) {}
};

void RegisterComboBoxExClasses();
