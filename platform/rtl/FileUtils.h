#pragma once
// File names, files and folders, the command line, GUIDs and the clock. '/' is the path delimiter.
#include "platform/rtl/Types.h"

#include <QString>

inline constexpr QChar PathDelim = u'/';

// Up to and including the last '/'.
QString ExtractFilePath(const QString &FileName);
// The folder without its trailing '/' (the root stays "/").
QString ExtractFileDir(const QString &FileName);
QString ExtractFileName(const QString &FileName);
// From the last '.' of the name part, '.' included; '' when there is none.
QString ExtractFileExt(const QString &FileName);
QString ChangeFileExt(const QString &FileName, const QString &Extension);
QString IncludeTrailingPathDelimiter(const QString &S);
QString ExcludeTrailingPathDelimiter(const QString &S);
// Absolute and without "." or ".." parts (links are not resolved); a trailing '/' stays.
QString ExpandFileName(const QString &FileName);

bool FileExists(const QString &FileName); // false for folders
bool DirectoryExists(const QString &Directory);
// Creates the folder and any missing parents; false for an empty name or on failure.
bool ForceDirectories(const QString &Dir);
bool DeleteFile(const QString &FileName); // files only

// The command line: InitParams(argc, argv) at start; ParamStr(0) is the executable's path even without it.
void InitParams(int argc, char **argv);
Integer ParamCount();
QString ParamStr(Integer Index);
// The executable's folder with a trailing '/'.
QString ExeFolder();

struct TGUID {
    Cardinal D1 = 0;
    Word D2 = 0;
    Word D3 = 0;
    Byte D4[8] = {};
    friend bool operator==(const TGUID &, const TGUID &) = default;
};
// A new random GUID.
TGUID CreateGUID();
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case.
QString GUIDToString(const TGUID &Guid);
// The reverse; EConvertError "'%s' is not a valid GUID value" on malformed text.
TGUID StringToGUID(const QString &S);

// Milliseconds of a monotonic clock (wraps after 49.7 days, as a 32-bit count does).
Cardinal GetTickCount();
UInt64 GetTickCount64();
void Sleep(Cardinal Milliseconds);
