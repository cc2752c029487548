#pragma once
// Prepares the process for Firebird's client library before its first call.
#include <QString>

namespace fb {

// Sets FIREBIRD_LOCK and FIREBIRD_TMP to a folder of the current user (mode 0700) unless the caller's
// environment already names them, so the embedded engine never needs the system's shared /tmp/firebird.
// Safe to call any number of times; the work is done once. Throws EOSError when the folder cannot be made
// safely (exists with another owner, or is not a folder).
void EnsureEnvironment();

// The folder chosen (empty before the first EnsureEnvironment()).
QString EnvironmentFolder();

} // namespace fb
