#pragma once
// A script with a test-only output procedure: Print(Value) appends the value's text to Output.
#include "platform/script/Script.h"
#include "platform/rtl/Exceptions.h"

#include <QStringList>
#include <memory>
#include <ostream>

// Readable QString values in test failures.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

struct ScriptRun {
    std::unique_ptr<TfsScript> Script;
    QStringList Output;
    QString Error; // compile error "msg @ row:col [unit]" or the runtime exception's message

    explicit ScriptRun(const QString &text) : Script(std::make_unique<TfsScript>(fsGlobalUnit())) {
        Script->Lines = text.split(QLatin1Char('\n'));
        Script->AddMethod(QStringLiteral("procedure Print(V: Variant)"),
                          [this](void *, TfsClassId, const QString &, TfsParams &p) {
                              Output << (p[0].IsNull() ? QStringLiteral("<null>") : p[0].AsString());
                              return TfsValue();
                          });
    }
    bool Compile() {
        if (Script->Compile())
            return true;
        Error = Script->ErrorMsg + QStringLiteral(" @ ") + Script->ErrorPos +
                (Script->ErrorUnit.isEmpty() ? QString() : QStringLiteral(" [") + Script->ErrorUnit + QLatin1Char(']'));
        return false;
    }
    // Compiles and runs; the output joined with "|", or the error.
    QString Run() {
        if (!Compile())
            return QStringLiteral("compile error: ") + Error;
        try {
            Script->Execute();
        } catch (const Exception &e) {
            Error = e.ClassName() + QStringLiteral(": ") + e.Message();
            return Output.join(QLatin1Char('|')) + QStringLiteral("!") + Error;
        }
        return Output.join(QLatin1Char('|'));
    }
};
