/*
 * Shows the picture held in a dataset field and writes a changed picture back to it. A record
 * change reaches DataChange, which empties the control and, with AutoDisplay on, has LoadPicture
 * decode the field's bytes; otherwise a double click or Enter does that. Edits by clipboard or
 * Delete go through FDataLink->Edit first, then change FPicture, whose OnChange reports the
 * modification, and UpdateData later stores the bytes. FLoading marks changes that come from the
 * field, and FPictureLoaded tells whether FPicture stands for the current record; PictureChanged
 * needs both to tell an edit from a load.
 */
#include "platform/db/DBImage.h"

#include "platform/classes/Streams.h"
#include "platform/db/Fields.h"
#include "platform/vcl/ExtCtrlsShapes.h"
#include "platform/vcl/Jpeg.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdPublish.h"
#include "platform/vcl/WinApi.h"
#include "platform/vcl/WinDraw.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QtEndian>

QV_UNIT(DBCtrls)

void LoadPictureFromBlob(TPicture *Picture, const QByteArray &Bytes) {
    // Work on a copy, since the header may be cut off. All three header values must match: in a
    // blob of 108 bytes the size entry has to be 100, or the bytes are taken as they are.
    QByteArray data = Bytes;
    // The graphic header: count 1, type 0x0100, then the size of what follows.
    if (data.size() >= 8 && qFromLittleEndian<quint16>(data.constData()) == 1 &&
        qFromLittleEndian<quint16>(data.constData() + 2) == 0x0100 &&
        qFromLittleEndian<quint32>(data.constData() + 4) == quint32(data.size() - 8))
        data.remove(0, 8);
    if (data.isEmpty()) {
        Picture->SetGraphic(nullptr);
        return;
    }
    std::unique_ptr<TGraphic> g;
    if (data.startsWith("BM"))
        g = std::make_unique<TBitmap>();
    else if (data.startsWith("\xFF\xD8\xFF"))
        g = std::make_unique<TJPEGImage>();
    else
        throw EInvalidGraphic(QStringLiteral("Bitmap image is not valid"));
    // Decode into a separate graphic first, so that an exception here leaves Picture untouched.
    TMemoryStream stream(data);
    g->LoadFromStream(&stream);
    Picture->SetGraphic(g.get());
}

QByteArray SavePictureToBlob(const TPicture *Picture) {
    TGraphic *g = Picture->Graphic();
    // An empty graphic gives no bytes, which UpdateData turns into a cleared field.
    if (!g || g->Empty())
        return QByteArray();
    TMemoryStream stream;
    g->SaveToStream(&stream);
    return stream.Bytes();
}

QV_PUBLISHED(TDBImage) {
    // The defaults of AutoDisplay, BorderStyle, Center, Proportional, QuickDraw, Stretch and
    // TabStop repeat what a new control starts with; change both places together.
    PublishCommon(P, "Align Anchors Color Constraints Ctl3D DragCursor DragKind DragMode Enabled Font ParentColor "
                     "ParentCtl3D ParentFont ParentShowHint PopupMenu ShowHint TabOrder Visible OnClick "
                     "OnContextPopup OnDblClick " QV_COMMON_DRAG " " QV_COMMON_KEYS " " QV_COMMON_MOUSE,
                  clWindow,
                  TOwnProps{
        {"AutoDisplay", [&] { P.Bool("AutoDisplay", &TDBImage::AutoDisplay, &TDBImage::SetAutoDisplay, true); }},
        {"BorderStyle", [&] { P.Prop("BorderStyle", TypeInfo_TBorderStyle(), &TDBImage::BorderStyle, &TDBImage::SetBorderStyle).Default(bsSingle); }},
        {"Center", [&] { P.Bool("Center", &TDBImage::Center, &TDBImage::SetCenter, true); }},
        {"DataField", [&] { P.Str("DataField", &TDBImage::DataField, &TDBImage::SetDataField, TypeInfo_WideString()); }},
        {"DataSource", [&] { P.Object("DataSource", &TDBImage::DataSource, &TDBImage::SetDataSource); }},
        {"Proportional", [&] { P.Bool("Proportional", &TDBImage::Proportional, &TDBImage::SetProportional, false); }},
        {"QuickDraw", [&] { P.Bool("QuickDraw", &TDBImage::QuickDraw, &TDBImage::SetQuickDraw, true); }},
        {"ReadOnly", [&] { P.Bool("ReadOnly", &TDBImage::ReadOnly, &TDBImage::SetReadOnly, false); }},
        {"Stretch", [&] { P.Bool("Stretch", &TDBImage::Stretch, &TDBImage::SetStretch, false); }},
        {"TabStop", [&] { P.Bool("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop, true); }},
                  }, false);
}

void TDBImage::SetDataSource(TDataSource *Value) {
    FDataLink->SetDataSource(Value);
    // Ask the source to report its destruction, so that Notification can drop the pointer in time.
    if (Value)
        Value->FreeNotification(this);
}

void TDBImage::Notification(TComponent *AComponent, TOperation Operation) {
    inherited::Notification(AComponent, Operation);
    if (Operation == opRemove && FDataLink && AComponent == FDataLink->DataSource())
        FDataLink->SetDataSource(nullptr);
}

TDBImage::TDBImage(TComponent *AOwner)
    : TCustomControl(AOwner), FDataLink(std::make_unique<TFieldDataLink>()), FPicture(std::make_unique<TPicture>()) {
    FControlStyle.Include(csOpaque);
    FControlStyle.Include(csReplicatable);
    FWidth = 105;
    FHeight = 105;
    SetTabStop(true);
    // Set after the link and the picture exist, as the handlers use both.
    FPicture->OnChange = [this](TObject *) { PictureChanged(); };
    FDataLink->SetControl(this);
    FDataLink->SetVisualControl(true);
    FDataLink->OnDataChange = [this](TObject *) { DataChange(); };
    FDataLink->OnUpdateData = [this](TObject *) { UpdateData(); };
}

TDBImage::~TDBImage() {
    // Silence the picture first, so that its teardown can't call back into a control that is going
    // away.
    FPicture->OnChange = nullptr;
    FDataLink->SetDataSource(nullptr);
}

void TDBImage::BeforeDestruction() {
    FDataLink->SetDataSource(nullptr);
    TCustomControl::BeforeDestruction();
}

void TDBImage::SetAutoDisplay(bool Value) {
    if (FAutoDisplay == Value)
        return;
    // Switching on loads the current record at once, and an undecodable picture raises from here.
    // Switching off keeps what is already shown.
    FAutoDisplay = Value;
    if (Value)
        LoadPicture();
}

void TDBImage::SetCenter(bool Value) {
    // Center, Stretch, Proportional and the border style feed DestRect, which is worked out anew
    // at each paint, so a repaint is enough.
    FCenter = Value;
    Invalidate();
}

void TDBImage::SetStretch(bool Value) {
    FStretch = Value;
    Invalidate();
}

void TDBImage::SetProportional(bool Value) {
    FProportional = Value;
    Invalidate();
}

void TDBImage::SetBorderStyle(TBorderStyle Value) {
    FBorderStyle = Value;
    Invalidate();
}

void TDBImage::LoadPicture() {
    TField *f = Field();
    if (FPictureLoaded || !f)
        return;
    // While FLoading is set, PictureChanged doesn't take the new graphic for a user's edit. It
    // must be lowered on failure too, or later edits would go unreported.
    FLoading = true;
    try {
        auto *blob = dynamic_cast<TBlobField *>(f);
        // A NULL field gives empty bytes, which empty the picture. Fields other than blobs go
        // through their value as a byte array.
        LoadPictureFromBlob(FPicture.get(), f->IsNull() ? QByteArray() : blob ? blob->AsBytes() : f->Value().toByteArray());
    } catch (...) {
        FLoading = false;
        throw;
    }
    FLoading = false;
    // Reached on success alone, so a failed load can be tried again.
    FPictureLoaded = true;
    Invalidate();
}

void TDBImage::DataChange() {
    // Emptying the picture for a new record is no edit, so it is done under FLoading.
    FLoading = true;
    FPicture->SetGraphic(nullptr);
    FLoading = false;
    FPictureLoaded = false;
    if (FAutoDisplay && Field()) {
        // A record whose bytes are no picture shows none; scrolling goes on (LoadPicture reports the error).
        try {
            LoadPicture();
        } catch (EInvalidGraphic &) {
            // Counting the record as loaded makes Paint leave the area blank instead of showing
            // the field's name.
            FPictureLoaded = true;
        }
    }
    Invalidate();
}

void TDBImage::UpdateData() {
    TField *f = Field();
    if (!f)
        return;
    const QByteArray bytes = SavePictureToBlob(FPicture.get());
    // An empty picture is stored as a cleared field, not as a value of zero length.
    if (bytes.isEmpty())
        f->Clear();
    else if (auto *blob = dynamic_cast<TBlobField *>(f))
        blob->SetAsBytes(bytes);
    else
        f->SetValue(bytes);
}

void TDBImage::PictureChanged() {
    // Before the picture is loaded, FPicture doesn't stand for the field's content, so a change to
    // it must not mark the record modified.
    if (!FLoading && FPictureLoaded)
        FDataLink->Modified();
    Invalidate();
}

TRect TDBImage::DestRect() const {
    // The single border takes two pixels on each side.
    const Integer inset = FBorderStyle == bsSingle ? 2 : 0;
    // With a single border, a client area of 100 by 80 leaves the rectangle from 2,2 to 98,78 for
    // the picture.
    return PlacePicture(FPicture->Width(), FPicture->Height(),
                        TRect{inset, inset, ClientWidth() - inset, ClientHeight() - inset}, FStretch, FProportional,
                        FCenter);
}

void TDBImage::Paint() {
    TCanvas *c = Canvas();
    TRect client{0, 0, ClientWidth(), ClientHeight()};
    c->Brush()->SetColor(Color());
    c->Brush()->SetStyle(bsSolid);
    c->FillRect(client);
    // BF_ADJUST shrinks client to the inside of the edge, so the text and the focus frame below
    // stay clear of the border.
    if (FBorderStyle == bsSingle)
        DrawEdge(c, client, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    TField *f = Field();
    if (FPictureLoaded || IsDesigning() || !f) {
        if (TGraphic *g = FPicture->Graphic(); g && !g->Empty())
            c->StretchDraw(DestRect(), g);
        else if (IsDesigning())
            c->TextOut(client.Left + 2, client.Top + 2, Name());
    } else {
        // Not loaded yet: the field's name in brackets.
        c->Font()->Assign(Font());
        c->TextOut(client.Left + 2, client.Top + 2,
                   QStringLiteral("(%1)").arg(f->DisplayLabel().isEmpty() ? f->FieldName() : f->DisplayLabel()));
    }
    if (Focused()) {
        TRect fr = client;
        c->DrawFocusRect(fr);
    }
}

void TDBImage::CopyToClipboard() {
    if (TGraphic *g = FPicture->Graphic(); g && !g->Empty())
        if (auto *cb = QGuiApplication::clipboard())
            cb->setImage(g->ToImage());
}

void TDBImage::CutToClipboard() {
    // Enter edit state before copying: when the field refuses, neither the clipboard nor the
    // picture changes.
    if (!FPicture->Graphic() || !FDataLink->Edit())
        return;
    CopyToClipboard();
    FPicture->SetGraphic(nullptr);
}

void TDBImage::PasteFromClipboard() {
    auto *cb = QGuiApplication::clipboard();
    if (!cb)
        return;
    const QImage image = cb->image();
    if (image.isNull() || !FDataLink->Edit())
        return;
    // Must come before SetGraphic, since PictureChanged reports a modification only for a loaded
    // picture. This lets a paste replace a picture that was not yet read.
    FPictureLoaded = true;
    TBitmap bmp;
    bmp.SetImage(image);
    FPicture->SetGraphic(&bmp);
}

void TDBImage::KeyDown(Word &Key, TShiftState Shift) {
    TCustomControl::KeyDown(Key, Shift);
    const bool ctrl = Shift.Contains(ssCtrl), shift = Shift.Contains(ssShift);
    // The Shift and Ctrl combinations are tested before plain Delete, which needs a loaded picture
    // so that a picture the user hasn't seen isn't wiped.
    if (Key == VK_INSERT && shift)
        PasteFromClipboard();
    else if (Key == VK_INSERT && ctrl)
        CopyToClipboard();
    else if (Key == VK_DELETE && shift)
        CutToClipboard();
    else if (Key == VK_DELETE && !ctrl && FPictureLoaded && FDataLink->Edit())
        FPicture->SetGraphic(nullptr);
}

void TDBImage::KeyPress(QChar &Key) {
    TCustomControl::KeyPress(Key);
    // Ctrl with a letter arrives as the letter's place in the alphabet, so X comes as 24. Handled
    // keys are blanked at the end; others return early and keep their value.
    switch (Key.unicode()) {
    case 3: // Ctrl+C
        CopyToClipboard();
        break;
    case 24: // Ctrl+X
        CutToClipboard();
        break;
    case 22: // Ctrl+V
        PasteFromClipboard();
        break;
    case 13:
        LoadPicture();
        break;
    case 27:
        FDataLink->Reset();
        break;
    default:
        return;
    }
    Key = QChar();
}

void TDBImage::DblClick() {
    // Load first, so that an OnDblClick handler finds the picture in place.
    LoadPicture();
    TCustomControl::DblClick();
}

void TDBImage::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    if (!Focused() && CanFocus())
        SetFocus();
    TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TDBImage::DoExit() {
    // If the record can't take the picture, the focus returns here and the exception goes on,
    // skipping the inherited exit handling.
    try {
        FDataLink->UpdateRecord();
    } catch (...) {
        if (CanFocus())
            SetFocus();
        throw;
    }
    TCustomControl::DoExit();
}
