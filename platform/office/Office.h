#pragma once
// Office documents through LibreOffice: one headless office process per program, reached over UNO. Every office
// object is a late-bound automation object in a Variant (varDispatch) whose methods and properties are called by
// name, letter case ignored; values convert between Variants and UNO values both ways.
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Variants.h"

#include <QString>

// A failure of the office itself: it cannot be started or reached, or a call into it failed.
QV_DECLARE_EXCEPTION(EOfficeError, Exception)

namespace office {

// The office's service manager; the first call starts a private office process and connects to it (raises
// EOfficeError with the reason when it cannot be started or does not answer in time).
Variant ServiceManager();
// A new com.sun.star.beans.PropertyValue made through Manager's core reflection, with Name and Value set.
Variant MakePropertyValue(const Variant &Manager, const QString &Name, const Variant &Value);
// True when V holds an object of the office.
bool IsOfficeObject(const Variant &V);
// True while an office process of ours runs.
bool IsRunning();
// Ends the office: its desktop is told to terminate, the process is killed if it lingers, its private profile
// goes. Objects still held become dead: calling them raises. The next ServiceManager() starts a new office.
void Shutdown();

} // namespace office
