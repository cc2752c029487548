/*
 * Throws dataset errors; the formatting function fills in its text, then hands it to the plain
 * one.
 */
#include "platform/db/DBErrors.h"

#include <QStringList>

void DatabaseError(const QString &message, const QString &componentName) {
    if (componentName.isEmpty())
        throw EDatabaseError(message);
    throw EDatabaseError(componentName + QStringLiteral(": ") + message);
}

void DatabaseErrorFmt(const char *message, const QStringList &args, const QString &componentName) {
    QString text = QString::fromUtf8(message);
    // Each pass fills the lowest-numbered placeholder left, so argument order matters.
    for (const QString &a : args)
        text = text.arg(a);
    DatabaseError(text, componentName);
}
