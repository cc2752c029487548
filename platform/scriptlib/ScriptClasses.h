#pragma once
// The "classes" module of the global unit: TObject, TPersistent, TComponent, TStrings, TStringList, TList,
// TCollection, TCollectionItem and the streams.
#include "platform/script/ScriptObjects.h"

#include "platform/rtl/Exceptions.h"

void fsRegisterClassesModule(TfsScript *Global);

// The object a member handler was called on, as a T: nil and objects of another class are script errors.
template <class T> T *fsAs(void *Instance) {
    if (!Instance)
        throw EAccessViolation(QStringLiteral("Access violation: the object is nil"));
    T *t = dynamic_cast<T *>(static_cast<TObject *>(Instance));
    if (!t)
        throw EInvalidCast(QStringLiteral("Invalid class typecast"));
    return t;
}
