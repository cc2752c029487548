#pragma once
// Internal to the window layer: the collections a control owns and shows (list view columns, status bar panels,
// header sections) answer their control as owner and repaint it on every change.
#include "platform/classes/Classes.h"
#include "platform/vcl/Controls.h"

// No class of the class library's own: each collection's class names TCollection as its parent, so scripts and
// form texts see the chain they expect.
class TControlCollection : public TCollection {
public:
    TControlCollection(TControl *AControl, TCollectionItemClass ItemClass)
        : TCollection(ItemClass), FControl(AControl) {}
    TPersistent *GetOwner() const override { return FControl; }

protected:
    void Update(TCollectionItem *) override {
        if (FControl)
            FControl->Invalidate();
    }
    TControl *FControl;
};
