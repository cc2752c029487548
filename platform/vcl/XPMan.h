#pragma once
// The themed-controls manifest of a form: it has no work here (the one look is always on), but form texts name it.
#include "platform/classes/Classes.h"

class TXPManifest : public TComponent {
    QV_OBJECT(TXPManifest, TComponent)
public:
    explicit TXPManifest(TComponent *AOwner) : TComponent(AOwner) {}
};
