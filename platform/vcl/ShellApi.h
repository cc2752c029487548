#pragma once
// Starting programs and opening documents: the results keep the platform's codes (more than 32 is success).
#include "platform/rtl/Types.h"
#include "platform/vcl/Messages.h"

#include <QString>

constexpr Integer SE_ERR_FNF = 2;          // file not found
constexpr Integer SE_ERR_PNF = 3;          // path not found
constexpr Integer SE_ERR_ACCESSDENIED = 5; // not allowed to run
constexpr Integer SE_ERR_BADFORMAT = 11;   // not a program
constexpr Integer SE_ERR_NOASSOC = 31;     // nothing opens it
constexpr Integer SE_ERR_OOM = 8;          // no room for another process

// Operation "open" (or empty): a program file is started with Parameters (split like a command line, quotes
// group) in Directory; a document or a web address goes to the desktop's opener. Returns 33 on success.
Integer ShellExecute(HWND Wnd, const QString &Operation, const QString &File, const QString &Parameters,
                     const QString &Directory, Integer ShowCmd);
// Starts a program file, never a document: Parameters split like a command line, in Directory (the file's folder
// when empty), without waiting and without a shell. 33 on success, else the codes above (SE_ERR_FNF, SE_ERR_PNF,
// SE_ERR_ACCESSDENIED, SE_ERR_BADFORMAT), 8 when the system has no room for another process, 0 for any other
// failure.
Integer StartProgramFile(const QString &File, const QString &Parameters, const QString &Directory);
// Splits a command line into arguments (double quotes group, "" inside quotes is one quote).
QStringList SplitCommandLine(const QString &CommandLine);
