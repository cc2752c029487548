/*
 * Plays a silent AVI clip in a control: a clip is opened from a file name, a timer steps through a
 * range of its frames, and each step repaints the control with the current frame. The current
 * frame number is 1-based and is 0 when no clip is open. Play begins a run and Stop ends it, and
 * both go through Playing, so the active flag and the start or stop event change together. While
 * the component is loading, the Open and Active setters only store the request, and Loaded carries
 * it out afterwards.
 */
#include "platform/vcl/ComCtrlsAnimate.h"

#include "platform/rtl/DateUtils.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/QtBridge.h"
#include "platform/vcl/StdPublish.h"
#include "platform/vcl/SysMetrics.h"
#include "platform/vcl/WinDraw.h"

#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>

QV_UNIT(ComCtrls)

// ---------------------------------------------------------------------------------------------------------------
// TAnimate.

QV_PUBLISHED(TAnimate) {
    // A default given here has to equal the value the field starts with: a property at its default
    // is left out of the stream, so on loading it keeps what the constructor gave it.
    PublishCommon(
        P, "Align Anchors Color Constraints ParentColor ParentShowHint PopupMenu ShowHint Visible", clBtnFace,
        TOwnProps{
            {"Active", [&] { P.Bool("Active", &TAnimate::Active, &TAnimate::SetActive, false); }},
            {"AutoSize", [&] { P.Bool("AutoSize", &TAnimate::AutoSize, &TAnimate::SetAutoSize, true); }},
            {"BorderWidth", [&] { P.Int("BorderWidth", &TWinControl::BorderWidth, &TWinControl::SetBorderWidth, 0); }},
            {"Center", [&] { P.Bool("Center", &TAnimate::Center, &TAnimate::SetCenter, true); }},
            {"CommonAVI", [&] { P.Enum("CommonAVI", &TAnimate::CommonAVI, &TAnimate::SetCommonAVI, aviNone); }},
            {"FileName", [&] { P.Str("FileName", &TAnimate::FileName, &TAnimate::SetFileName); }},
            {"Open", [&] { P.Bool("Open", &TAnimate::Open, &TAnimate::SetOpen, false); }},
            {"Repetitions", [&] { P.Int("Repetitions", &TAnimate::Repetitions, &TAnimate::SetRepetitions, 0); }},
            {"StartFrame",
             [&] { P.Ord("StartFrame", TypeInfo_SmallInt(), &TAnimate::StartFrame, &TAnimate::SetStartFrame, 1); }},
            {"StopFrame",
             [&] { P.Ord("StopFrame", TypeInfo_SmallInt(), &TAnimate::StopFrame, &TAnimate::SetStopFrame, 0); }},
            {"Timers", [&] { P.Bool("Timers", &TAnimate::Timers, &TAnimate::SetTimers, false); }},
            {"Transparent", [&] { P.Bool("Transparent", &TAnimate::Transparent, &TAnimate::SetTransparent, true); }},
            {"OnClose", [&] { P.Event("OnClose", &TAnimate::OnClose); }},
            {"OnOpen", [&] { P.Event("OnOpen", &TAnimate::OnOpen); }},
            {"OnStart", [&] { P.Event("OnStart", &TAnimate::OnStart); }},
            {"OnStop", [&] { P.Event("OnStop", &TAnimate::OnStop); }},
        });
}

TAnimate::TAnimate(TComponent *AOwner) : TCustomControl(AOwner) {
    FControlStyle = TControlStyle{csCaptureMouse, csClickEvents, csDoubleClicks, csReflector};
    FWidth = 100;
    FHeight = 80;
    FColor = clBtnFace;
    FParentColor = true;
    // Must come before the timer is created, because Qt timers depend on the application object.
    EnsureQtApplication();
    FTimer = std::make_unique<QTimer>();
    // The timer is also the context object of the connection, so destroying it drops the lambda
    // that holds this.
    QObject::connect(FTimer.get(), &QTimer::timeout, FTimer.get(),
                     [this] { QtBridge::Guard([this] { TimerTick(); }); });
}
TAnimate::~TAnimate() {
    FTimer->stop();
}

// Returns at once when a clip is open, so Play, Seek and SetActive can call it freely. If FromFile
// raises, FClip stays empty and OnOpen does not fire.
void TAnimate::OpenClip() {
    if (FClip)
        return;
    if (FFileName.isEmpty())
        throw EAviError(QStringLiteral("Cannot open AVI"));
    FClip = TAviClip::FromFile(FFileName);
    FCurrent = 1;
    // An 80 x 50 clip with a border width of 2 makes the control 84 x 54.
    if (FAutoSize && !ComponentState().Contains(csLoading))
        SetBounds(FLeft, FTop, FClip->Width() + 2 * FBorderWidth, FClip->Height() + 2 * FBorderWidth);
    Invalidate();
    OnOpen(this);
}
void TAnimate::CloseClip() {
    if (!FClip)
        return;
    // Stopping comes before the reset, so an OnStop handler can still query the clip.
    if (FActive)
        Stop();
    FClip.reset();
    FCurrent = 0;
    Invalidate();
    OnClose(this);
}
void TAnimate::SetOpen(bool v) {
    if (ComponentState().Contains(csLoading)) {
        FPendingOpen = v;
        return;
    }
    if (v)
        OpenClip();
    else
        CloseClip();
}
void TAnimate::SetFileName(const QString &v) {
    if (v == FFileName)
        return;
    // Read before CloseClip, which clears FActive by stopping. A clip that was playing is replaced
    // by the new one, which then starts by itself.
    const bool wasActive = FActive;
    CloseClip();
    FFileName = v;
    if (!v.isEmpty())
        FCommonAVI = aviNone;
    if (wasActive && !v.isEmpty() && !ComponentState().Contains(csLoading))
        SetActive(true);
}
void TAnimate::SetCommonAVI(TCommonAVI v) {
    // There are no built-in clips: choosing one only closes the file clip.
    if (v == FCommonAVI)
        return;
    if (v != aviNone) {
        CloseClip();
        FFileName.clear();
    }
    FCommonAVI = v;
}
void TAnimate::SetActive(bool v) {
    if (ComponentState().Contains(csLoading)) {
        FPendingActive = v;
        return;
    }
    if (v == FActive)
        return;
    if (v) {
        if (FCommonAVI != aviNone && FFileName.isEmpty())
            return; // a built-in clip that is not there plays as nothing
        OpenClip();
        // The setters keep both frame numbers non-negative, so the casts to Word do not change
        // them.
        Play(Word(FStartFrame), Word(FStopFrame), FRepetitions);
    } else {
        Stop();
    }
}
void TAnimate::SetAutoSize(bool v) {
    FAutoSize = v;
    if (v && FClip && !ComponentState().Contains(csLoading))
        SetBounds(FLeft, FTop, FClip->Width() + 2 * FBorderWidth, FClip->Height() + 2 * FBorderWidth);
}
void TAnimate::SetCenter(bool v) {
    FCenter = v;
    Invalidate();
}
void TAnimate::SetTransparent(bool v) {
    FTransparent = v;
    Invalidate();
}
void TAnimate::SetStartFrame(SmallInt v) {
    FStartFrame = std::max<SmallInt>(1, v);
}
void TAnimate::SetStopFrame(SmallInt v) {
    FStopFrame = std::max<SmallInt>(0, v);
}

// The flag changes before the event fires, so a handler that reads Active sees the new state.
void TAnimate::Playing(bool Start) {
    if (Start) {
        FActive = true;
        OnStart(this);
    } else {
        FActive = false;
        OnStop(this);
    }
}
// A ToFrame of 0 means the last frame, and a Count of 0 or less repeats until stopped. On a
// 20-frame clip, (0, 0, 2) plays 1..20 twice and (5, 30, 0) loops over 5..20.
void TAnimate::Play(Word FromFrame, Word ToFrame, Integer Count) {
    OpenClip();
    const Integer n = FClip->FrameCount();
    FPlayFrom = std::clamp<Integer>(FromFrame ? FromFrame : 1, 1, n);
    FPlayTo = ToFrame == 0 ? n : std::clamp<Integer>(ToFrame, 1, n);
    // Tested after clamping: 15..10 raises, while 30..40 on a 20-frame clip becomes 20..20 and
    // plays.
    if (FPlayTo < FPlayFrom)
        throw EInvalidOperation(QStringLiteral("Start frame must come before the stop frame"));
    FPlayCount = std::max(0, Count);
    FPlayed = 0;
    if (FActive)
        FTimer->stop();
    FCurrent = FPlayFrom;
    Invalidate();
    Playing(true);
    // At design time the control counts as active but stays on the first frame. QTimer takes
    // milliseconds, so an interval of 66667 becomes 66; the minimum of 1 avoids a zero timeout,
    // which would fire continuously.
    if (!IsDesigning())
        FTimer->start(std::max(1, int(FClip->FrameInterval() / 1000)));
}
// For the range 3..5 played twice, the frames are 3 4 5 3 4 5. The next tick raises FPlayed to 2
// and stops, leaving frame 5 on show.
void TAnimate::TimerTick() {
    if (!FActive || !FClip)
        return;
    if (FCurrent < FPlayTo) {
        ++FCurrent;
    } else {
        ++FPlayed;
        if (FPlayCount > 0 && FPlayed >= FPlayCount) {
            Stop();
            return;
        }
        FCurrent = FPlayFrom;
    }
    Invalidate();
}
void TAnimate::Stop() {
    FTimer->stop();
    if (FActive)
        Playing(false);
}
// Unlike Seek, this does not open a clip when there is none.
void TAnimate::Reset() {
    Stop();
    if (FClip)
        Seek(1);
}
// The run is stopped first, so the timer cannot move on from the chosen frame. Frame numbers
// outside the clip are clamped: 0 shows frame 1.
void TAnimate::Seek(SmallInt Frame) {
    Stop();
    OpenClip();
    FCurrent = std::clamp<Integer>(Frame, 1, FClip->FrameCount());
    Invalidate();
}
void TAnimate::Loaded() {
    // The base call comes first, because SetActive would merely store the request again while
    // csLoading is set.
    TCustomControl::Loaded();
    try {
        if (FPendingOpen || FPendingActive)
            OpenClip();
        if (FPendingActive)
            SetActive(true);
    } catch (EAviError &) {
        // A clip missing at load leaves the control closed; opening it later reports the error.
        if (IsDesigning())
            return;
        throw;
    }
}
QImage TAnimate::FrameImage(Integer Frame) const {
    if (!FClip || Frame < 1 || Frame > FClip->FrameCount())
        return QImage();
    // Frame numbers are 1-based here and 0-based in the clip. The 32-bit format lets the loop
    // below treat a row as an array of QRgb.
    QImage img = FClip->Frame(Frame - 1).convertToFormat(QImage::Format_ARGB32);
    if (FTransparent) {
        // The first pixel's colour is the clip's background: it shows the control's colour instead.
        const QRgb key = FClip->Frame(0).pixel(0, 0);
        const QRgb bg = ColorToQColor(EffectiveColor()).rgb();
        for (int y = 0; y < img.height(); ++y) {
            auto *row = reinterpret_cast<QRgb *>(img.scanLine(y));
            // Alpha is masked out, so only red, green and blue decide a match.
            for (int x = 0; x < img.width(); ++x)
                if ((row[x] & 0xFFFFFF) == (key & 0xFFFFFF))
                    row[x] = bg;
        }
    }
    return img;
}
void TAnimate::Paint() {
    TCanvas *c = Canvas();
    const TRect cr = ClientRect();
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(EffectiveColor());
    c->FillRect(cr);
    if (IsDesigning() && !FClip) {
        c->Pen()->SetStyle(psDash);
        c->Brush()->SetStyle(bsClear);
        c->Rectangle(cr);
        c->Pen()->SetStyle(psSolid);
    }
    const QImage img = FrameImage(FCurrent);
    if (img.isNull())
        return;
    QPainter *p = c->Painter();
    if (!p)
        return;
    Integer x = FBorderWidth, y = FBorderWidth;
    if (FCenter) {
        // A clip 80 wide in a client area 100 wide starts at 10. In one 60 wide it starts at -10,
        // so both sides are cut equally.
        x = (cr.Right - cr.Left - img.width()) / 2;
        y = (cr.Bottom - cr.Top - img.height()) / 2;
    }
    p->drawImage(QPoint(x, y), img);
}
