#pragma once
// The window actions: tile and cascade the program's MDI child forms.
#include "platform/vcl/ActnList.h"
#include "platform/vcl/Forms.h"

#include <vector>

QV_ENUM(TTileMode, tbHorizontal, tbVertical)

// Acts on an MDI form (Form, else the application's main form when it is one) and its visible child forms.
class TWindowAction : public TAction {
    QV_OBJECT(TWindowAction, TAction)
public:
    explicit TWindowAction(TComponent *AOwner);
    TCustomForm *Form() const { return FForm; }
    void SetForm(TCustomForm *v);
    // The MDI form acted on (nil when there is none).
    TCustomForm *TargetForm(TObject *Target) const;
    // The visible, not minimised MDI children of the form, the active one last.
    std::vector<TCustomForm *> ChildForms(TCustomForm *MDIForm) const;
    bool HandlesTarget(TObject *Target) override;
    void UpdateTarget(TObject *Target) override;
    void Notification(TComponent *AComponent, TOperation Operation) override;

protected:
    TCustomForm *FForm = nullptr;
};

// One above another, each as wide as the client area.
class TWindowTileHorizontal : public TWindowAction {
    QV_OBJECT(TWindowTileHorizontal, TWindowAction)
public:
    explicit TWindowTileHorizontal(TComponent *AOwner);
    void ExecuteTarget(TObject *Target) override;
};

// Side by side, each as high as the client area.
class TWindowTileVertical : public TWindowAction {
    QV_OBJECT(TWindowTileVertical, TWindowAction)
public:
    explicit TWindowTileVertical(TComponent *AOwner);
    void ExecuteTarget(TObject *Target) override;
};

// Stepped down and right by a caption's height, each the same size.
class TWindowCascade : public TWindowAction {
    QV_OBJECT(TWindowCascade, TWindowAction)
public:
    explicit TWindowCascade(TComponent *AOwner);
    void ExecuteTarget(TObject *Target) override;
};

// The arrangements themselves (used by the actions; the forms' own Tile and Cascade may call them).
void TileMDIChildren(TCustomForm *MDIForm, TTileMode Mode);
void CascadeMDIChildren(TCustomForm *MDIForm);

// Registers the window actions for streaming.
void RegisterWinActionsClasses();
