#pragma once
// Reaching a dialog a test has opened with ShowModal: the call does not return while it is up, so the test acts
// on it from a timer the modal loop runs. And the message boxes said meanwhile.
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"

#include <QTimer>

#include <functional>
#include <vector>

#include <gtest/gtest.h>

// The modal form of class D that is up, or nil.
template <class D> D *ShownDialog() {
    for (Integer i = 0; i < Screen->FormCount(); ++i)
        if (auto *d = dynamic_cast<D *>(Screen->Forms(i)); d && d->Modal())
            return d;
    return nullptr;
}

// Runs Act on the modal form of class D at the next turn of the event loop (inside the ShowModal called next); a
// failure saying Missing when none is up then.
template <class D> void WhenDialogUp(std::function<void(D *)> Act, const char *Missing = "no dialog up") {
    QTimer::singleShot(0, [=] {
        if (D *d = ShownDialog<D>())
            Act(d);
        else
            ADD_FAILURE() << Missing;
    });
}

// The same; with Refused, a moment later (after the modal loop has asked the dialog whether it may close) Refused
// learns whether the dialog is still up (an OK that was refused), and it is cancelled then.
template <class D> void WhenShown(std::function<void(D *)> Act, bool *Refused = nullptr) {
    WhenDialogUp<D>([=](D *d) {
        Act(d);
        if (Refused)
            QTimer::singleShot(50, [Refused] {
                D *up = ShownDialog<D>();
                *Refused = up != nullptr;
                if (up)
                    up->CancelButton->Click();
            });
    });
}

// The message boxes said while it lives, each given its default answer.
struct TBoxes {
    std::vector<QString> Texts;
    std::vector<TMsgDlgType> Types;
    TDialogAnswerHook Old;
    TBoxes() {
        Old = SetDialogAnswerHook([this](TDialogRequest &r) {
            Texts.push_back(r.Text);
            Types.push_back(r.DlgType);
            return r.DefaultResult;
        });
    }
    ~TBoxes() { SetDialogAnswerHook(Old); }
};
