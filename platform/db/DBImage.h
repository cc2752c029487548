#pragma once
// TDBImage: shows the picture (bitmap or JPEG) held in a blob field and writes an edited or pasted picture back.
#include "platform/db/DBCtrls.h"
#include "platform/vcl/Graphics.h"

class TDBImage : public TCustomControl {
    QV_OBJECT(TDBImage, TCustomControl)
    QV_DB_FIELD_CONTROL
public:
    explicit TDBImage(TComponent *AOwner);
    ~TDBImage() override;
    TPicture *Picture() const { return FPicture.get(); }
    void SetPicture(TPicture *Value) { FPicture->Assign(Value); }
    bool ReadOnly() const { return FDataLink->ReadOnly(); }
    void SetReadOnly(bool Value) { FDataLink->SetReadOnly(Value); }
    // Off: the picture is read from the field only on a double click or Enter (LoadPicture); the field's name
    // shows until then.
    bool AutoDisplay() const { return FAutoDisplay; }
    void SetAutoDisplay(bool Value);
    bool Center() const { return FCenter; }
    void SetCenter(bool Value);
    bool Stretch() const { return FStretch; }
    void SetStretch(bool Value);
    bool Proportional() const { return FProportional; }
    void SetProportional(bool Value);
    bool QuickDraw() const { return FQuickDraw; }
    void SetQuickDraw(bool Value) { FQuickDraw = Value; }
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle Value);

    // Reads the field's picture now; EInvalidGraphic when its bytes are no picture this system reads.
    void LoadPicture();
    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();
    // Where the picture is drawn inside the client area.
    TRect DestRect() const;

protected:
    void Paint() override;
    void KeyDown(Word &Key, TShiftState Shift) override;
    void KeyPress(QChar &Key) override;
    void DblClick() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void DoExit() override;

private:
    void DataChange();
    void UpdateData();
    void PictureChanged();
    std::unique_ptr<TPicture> FPicture;
    bool FAutoDisplay = true, FCenter = true, FStretch = false, FProportional = false, FQuickDraw = true;
    bool FPictureLoaded = false, FLoading = false;
    TBorderStyle FBorderStyle = bsSingle;
};

// The picture in a blob's bytes: a bitmap file or a JPEG, with or without the 8-byte graphic header older tables
// put in front. Empty bytes empty the picture; other bytes raise EInvalidGraphic and leave it as it was.
void LoadPictureFromBlob(TPicture *Picture, const QByteArray &Bytes);
// The picture's own file bytes (a bitmap file for a bitmap); empty for an empty picture.
QByteArray SavePictureToBlob(const TPicture *Picture);
