#pragma once
// A class's published methods and fields: what a form text's handler names and component names reach on its root.
// A form class written in C++ lists its handlers and its component fields once; reading its form text then binds
// "OnClick = BitBtn1Click" to the member function and sets the field named like each component read.
#include "platform/classes/Classes.h"

#include <QString>

namespace PublishedMembersDetail {
template <class T> struct MemberFn;
template <class R, class C, class... A> struct MemberFn<R (C::*)(A...)> {
    using Class = C;
    using Event = TEvent<R(A...)>;
};
template <class T> struct MemberField;
template <class C, class T> struct MemberField<T *C::*> {
    using Class = C;
    using Type = T;
};
using TMakeMethod = TMethod (*)(TObject *Instance);
using TAssignField = void (*)(TObject *Instance, TComponent *Value);
void AddMethod(TClass AClass, const QString &Name, TMakeMethod Make);
void AddField(TClass AClass, const QString &Name, TAssignField Assign);
} // namespace PublishedMembersDetail

// PublishMethod<&TForm1::BitBtn1Click>("BitBtn1Click"): the handler a form text may name.
template <auto M> void PublishMethod(const char *Name) {
    using Traits = PublishedMembersDetail::MemberFn<decltype(M)>;
    using C = typename Traits::Class;
    PublishedMembersDetail::AddMethod(C::ClassInfo(), QString::fromLatin1(Name), [](TObject *Instance) {
        typename Traits::Event e;
        e.template Bind<M>(static_cast<C *>(Instance));
        return e.Method();
    });
}
// PublishField<&TForm1::ListBox1>("ListBox1"): the field set to the component of that name when it is read; a
// component of another class leaves the field alone.
template <auto F> void PublishField(const char *Name) {
    using Traits = PublishedMembersDetail::MemberField<decltype(F)>;
    using C = typename Traits::Class;
    using T = typename Traits::Type;
    PublishedMembersDetail::AddField(C::ClassInfo(), QString::fromLatin1(Name), [](TObject *Instance, TComponent *Value) {
        if (!Value || Value->template Is<T>())
            static_cast<C *>(Instance)->*F = static_cast<T *>(Value);
    });
}

// The method of that name (letter case ignored) bound to Instance, from its class or an ancestor; Code is null
// when none is published.
TMethod FindPublishedMethod(TObject *Instance, const QString &Name);
// Sets Root's field named Name (case ignored) to Value; false when the class publishes no such field.
bool AssignPublishedField(TObject *Root, const QString &Name, TComponent *Value);
