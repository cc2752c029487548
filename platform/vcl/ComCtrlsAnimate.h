#pragma once
// The animation player; it paints itself on the control's canvas.
#include "platform/vcl/AviReader.h"
#include "platform/vcl/ComCtrls.h"

#include <memory>
#include <optional>

class QTimer;

// ---------------------------------------------------------------------------------------------------------------
// Animation: a silent AVI clip played frame by frame from a timer at the clip's rate.

QV_ENUM(TCommonAVI, aviNone, aviFindFolder, aviFindFile, aviFindComputer, aviCopyFiles, aviCopyFile, aviRecycleFile,
        aviEmptyRecycle, aviDeleteFile)

class TAnimate : public TCustomControl {
    QV_OBJECT(TAnimate, TCustomControl)
public:
    explicit TAnimate(TComponent *AOwner);
    ~TAnimate() override;
    bool Active() const { return FActive; }
    void SetActive(bool v);
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool v);
    bool Center() const { return FCenter; }
    void SetCenter(bool v);
    TCommonAVI CommonAVI() const { return FCommonAVI; }
    void SetCommonAVI(TCommonAVI v);
    QString FileName() const { return FFileName; }
    void SetFileName(const QString &v);
    // Open: a clip is loaded (setting it True loads FileName; raises when the clip cannot be played).
    bool Open() const { return FClip.has_value(); }
    void SetOpen(bool v);
    Integer Repetitions() const { return FRepetitions; }
    void SetRepetitions(Integer v) { FRepetitions = v; }
    SmallInt StartFrame() const { return FStartFrame; }
    void SetStartFrame(SmallInt v);
    SmallInt StopFrame() const { return FStopFrame; }
    void SetStopFrame(SmallInt v);
    bool Timers() const { return FTimers; }
    void SetTimers(bool v) { FTimers = v; }
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool v);
    Integer FrameCount() const { return FClip ? FClip->FrameCount() : 0; }
    Integer FrameHeight() const { return FClip ? FClip->Height() : 0; }
    Integer FrameWidth() const { return FClip ? FClip->Width() : 0; }
    // The frame shown now (1-based; 0 with no clip).
    Integer CurrentFrame() const { return FCurrent; }
    // Plays FromFrame..ToFrame (1-based) Count times (0: until stopped).
    void Play(Word FromFrame, Word ToFrame, Integer Count);
    void Reset();
    void Seek(SmallInt Frame);
    void Stop();
    // The frame as drawn (transparent pixels in the control's colour); for painting and tests.
    QImage FrameImage(Integer Frame) const;
    // Advances one frame as the timer does.
    void TimerTick();

    TNotifyEvent OnClose, OnOpen, OnStart, OnStop;
    void Loaded() override;

protected:
    void Paint() override;
    void OpenClip();
    void CloseClip();
    void Playing(bool Start);
    std::optional<TAviClip> FClip;
    std::unique_ptr<QTimer> FTimer;
    QString FFileName;
    TCommonAVI FCommonAVI = aviNone;
    bool FActive = false, FAutoSize = true, FCenter = true, FTimers = false, FTransparent = true,
         FPendingActive = false, FPendingOpen = false;
    Integer FRepetitions = 0, FPlayFrom = 1, FPlayTo = 1, FPlayCount = 0, FPlayed = 0, FCurrent = 0;
    SmallInt FStartFrame = 1, FStopFrame = 0;
};

