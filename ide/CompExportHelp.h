#pragma once
// The completion entries the code editor offers after an object name and a dot: a fixed table of methods and
// properties by class family (the designer-only half of the palette unit).
#include "platform/classes/StringList.h"

class TObject;

// A THelpItem of that kind, parameter text and type text, added to List under Name (List owns it).
void AddHelpItem(Byte Kind, const QString &Name, const QString &Params, const QString &TypeName, TStrings *List);
// The entries of every object, then those of each family the object's class chain belongs to, in table order.
void GetComponentHelpItems(TObject *Obj, TStrings *List);
