#pragma once
// Offered by an interface's object that is a component, so a designer can show which component an interface
// reference points at.
class TComponent;

class IInterfaceComponentReference {
public:
    virtual ~IInterfaceComponentReference() = default;
    virtual TComponent *GetComponent() = 0;
};
