#pragma once
// The interpreter over the class library: the object model for TObject instances (run-time class, published
// properties through run-time type information, owned components, freeing, events bound to script procedures).
// Script object values hold TObject pointers (as void*); register instances as TObject*.
#include "platform/classes/TypInfo.h"
#include "platform/rtl/Exceptions.h"
#include "platform/script/Script.h"

#include <memory>

// Registers a class of the class library under its class name; null when the name is taken.
TfsClassVariable *fsAddClass(TfsScript *Script, TClass AClass, const QString &AncestorName);
// The object model the interpreter uses unless another one is installed.
TfsObjectModel *fsClassLibraryModel();
// With late binding of classes: registers a class of the class library's class registry (GetClass) that the
// script does not know, under its name, with its parent's name as ancestor; null when there is none.
TfsClassVariable *fsLateBindClass(TfsScript *Script, const QString &Name);
// Unbinds the event relays of a script that is going away (its events then do nothing).
void fsForgetScriptEvents(TfsScript *Script);
// A script value of an object of the class library (its registered class, or nearest registered ancestor).
TfsValue fsObjectValue(TObject *Obj);
// Marks an object handed to the script: when it is freed, the script's references to it read as dead.
void fsWatchObject(TObject *Obj);
// Registers an exception class: instances are made by Make (constructors Create and CreateFmt); null when the name
// is taken.
TfsClassVariable *fsAddExceptionClass(TfsScript *Script, const char *Name, const char *Ancestor,
                                      std::unique_ptr<Exception> (*Make)(const QString &));
