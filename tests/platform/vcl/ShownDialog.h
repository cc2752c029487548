#pragma once
// Reaching a dialog a test has opened with ShowModal: the call does not return while it is up, so the test acts
// on it from a timer the modal loop runs.
#include "platform/vcl/Forms.h"

#include <QTimer>

#include <functional>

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
