#pragma once
// The dataset layer's error class and its customary message texts.
#include "platform/rtl/Exceptions.h"

QV_DECLARE_EXCEPTION(EDatabaseError, Exception)

namespace DBConsts {
inline const char *const SDataSetClosed = "Cannot perform this operation on a closed dataset";
inline const char *const SDataSetOpen = "Cannot perform this operation on an open dataset";
inline const char *const SDataSetUnidirectional = "Operation not allowed on a unidirectional dataset";
inline const char *const SFieldNotFound = "Field '%1' not found";
inline const char *const SParameterNotFound = "Parameter '%1' not found";
inline const char *const SNotEditing = "Dataset not in edit or insert mode";
inline const char *const SDataSetReadOnly = "Cannot modify a read-only dataset";
inline const char *const SDataSetEmpty = "Cannot perform this operation on an empty dataset";
inline const char *const SFieldRequired = "Field '%1' must have a value";
inline const char *const SFieldReadOnly = "Field '%1' cannot be modified";
inline const char *const SDatabaseClosed = "Cannot perform this operation on a closed database";
} // namespace DBConsts

// Raises EDatabaseError with the text; when a component name is given it leads the text as "Name: text".
[[noreturn]] void DatabaseError(const QString &message, const QString &componentName = QString());
// Raises EDatabaseError with a text whose %1, %2… are replaced by the arguments.
[[noreturn]] void DatabaseErrorFmt(const char *message, const QStringList &args,
                                   const QString &componentName = QString());
