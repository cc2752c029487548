// The radio group's and the timer's Qt lines: a refused click undone on the button's window, and the window
// system's timer that ticks a TTimer. The class library's side of both is in ExtCtrls.cpp.
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/ExtCtrlsShared.h"

#include "platform/vcl/QtBridge.h"
#include "platform/vcl/StdCtrls.h"

#include <QAbstractButton>
#include <QTimer>

void ExtCtrlsShared::ShowOwnCheck(TRadioButton *B) {
    if (auto *b = qobject_cast<QAbstractButton *>(B->HandleIfAllocated())) {
        const QSignalBlocker block(b);
        b->setChecked(B->Checked());
    }
}

TTimer::TTimer(TComponent *AOwner) : TComponent(AOwner) {
    EnsureQtApplication();
    FTimer = new QTimer();
    QObject::connect(FTimer, &QTimer::timeout, FTimer, [this] { QtBridge::Guard([this] { Timer(); }); });
}

TTimer::~TTimer() {
    FTimer->stop();
    delete FTimer;
}

void TTimer::StartTicks(Cardinal Interval) { FTimer->start(int(Interval)); }

void TTimer::StopTicks() { FTimer->stop(); }
