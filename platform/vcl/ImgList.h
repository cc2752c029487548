#pragma once
// Image lists: equally sized images with masks, drawn normally, on a background, blended or disabled; streamed as
// the "Bitmap" binary property in the common-controls image-list format.
#include "platform/classes/Classes.h"
#include "platform/vcl/Graphics.h"

#include <QImage>

#include <vector>

QV_ENUM(TDrawingStyle, dsFocus, dsSelected, dsNormal, dsTransparent)
QV_ENUM(TImageType, itImage, itMask)

class TCustomImageList : public TComponent {
    QV_OBJECT(TCustomImageList, TComponent)
public:
    explicit TCustomImageList(TComponent *AOwner = nullptr);
    ~TCustomImageList() override;
    void Assign(TPersistent *Source) override;

    // Changing the size empties the list.
    Integer Width() const { return FWidth; }
    void SetWidth(Integer Value);
    Integer Height() const { return FHeight; }
    void SetHeight(Integer Value);
    void SetSize(Integer AWidth, Integer AHeight);
    Integer Count() const { return Integer(FImages.size()); }
    Integer AllocBy() const { return FAllocBy; }
    void SetAllocBy(Integer Value) { FAllocBy = Value; }
    TColor BkColor() const { return FBkColor; }
    void SetBkColor(TColor Value);
    TColor BlendColor() const { return FBlendColor; }
    void SetBlendColor(TColor Value);
    TDrawingStyle DrawingStyle() const { return FDrawingStyle; }
    void SetDrawingStyle(TDrawingStyle Value);
    TImageType ImageType() const { return FImageType; }
    void SetImageType(TImageType Value);
    bool Masked() const { return FMasked; }
    void SetMasked(bool Value);
    bool ShareImages() const { return FShareImages; }
    void SetShareImages(bool Value) { FShareImages = Value; }

    // Image is cut into Image->Width() / Width images; Mask (monochrome: white = transparent) may be nil.
    // Returns the index of the first image added, -1 when none fits.
    Integer Add(TBitmap *Image, TBitmap *Mask);
    // MaskColor's pixels become transparent (clDefault: the bottom-left pixel's colour; clNone: none).
    Integer AddMasked(TBitmap *Image, TColor MaskColor);
    Integer AddIcon(TIcon *Image);
    // Adds every image of another list.
    void AddImages(TCustomImageList *Value);
    void Insert(Integer Index, TBitmap *Image, TBitmap *Mask);
    void InsertMasked(Integer Index, TBitmap *Image, TColor MaskColor);
    void InsertIcon(Integer Index, TIcon *Image);
    void Replace(Integer Index, TBitmap *Image, TBitmap *Mask);
    void ReplaceMasked(Integer Index, TBitmap *NewImage, TColor MaskColor);
    void ReplaceIcon(Integer Index, TIcon *Image);
    void Move(Integer CurIndex, Integer NewIndex);
    void Delete(Integer Index);
    void Clear();

    // Disabled images are drawn as an embossed shadow (highlight one pixel down-right, shadow on top).
    void Draw(TCanvas *Canvas, Integer X, Integer Y, Integer Index, bool Enabled = true);
    void Draw(TCanvas *Canvas, Integer X, Integer Y, Integer Index, TDrawingStyle ADrawingStyle, TImageType AImageType,
              bool Enabled = true);
    // The image drawn at (0, 0) of Image, sized Width x Height first; transparent pixels keep what was there.
    void GetBitmap(Integer Index, TBitmap *Image);
    void GetIcon(Integer Index, TIcon *Image);
    // The image with its mask as alpha.
    QImage Image(Integer Index) const;

    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();

    void DefineProperties(TFiler *Filer) override;
    // The common-controls image-list stream ("IL" header, the images as a bitmap file laid out four to a row, then
    // the mask as a monochrome bitmap file).
    void ReadData(TStream *Stream);
    void WriteData(TStream *Stream);

    TNotifyEvent OnChange;

protected:
    virtual void Change();

private:
    std::vector<QImage> Split(const QImage &Image, const QImage *Mask, bool UseKey, QRgb Key) const;
    void CheckIndex(Integer Index) const;

    Integer FWidth = 16;
    Integer FHeight = 16;
    Integer FAllocBy = 4;
    TColor FBkColor = clNone;
    TColor FBlendColor = clNone;
    TDrawingStyle FDrawingStyle = dsNormal;
    TImageType FImageType = itImage;
    bool FMasked = true;
    bool FShareImages = false;
    Integer FUpdateCount = 0;
    bool FChanged = false;
    std::vector<QImage> FImages; // ARGB32, not premultiplied: transparent pixels keep their colour
};

class TImageList : public TCustomImageList {
    QV_OBJECT(TImageList, TCustomImageList)
public:
    explicit TImageList(TComponent *AOwner = nullptr) : TCustomImageList(AOwner) {}
};

// Puts TImageList into the class registry (form texts name it). Safe to call more than once.
void RegisterImgListClasses();
