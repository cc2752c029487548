/*
 * Defines a tree of exception classes under std::exception that carry a QString message and can be
 * identified, copied and rethrown through a base reference. A handler that caught by base asks
 * InheritsFrom for a class name, and the question climbs from the object's own class to the root.
 * Clone and Raise are virtual for the same reason: the object's real class does the copying or
 * throwing. Most classes get these overrides from QV_DECLARE_EXCEPTION, while EParserError writes
 * them out because it adds a field.
 */
#pragma once
// The exception family every layer raises. Message texts are the system's own.
#include <QByteArray>
#include <QString>
#include <exception>
#include <memory>

class Exception : public std::exception {
public:
    explicit Exception(const QString &msg = QString()) : FMessage(msg) {}
    ~Exception() override = default;
    // Clone and Raise both rest on copying, so a derived class has to stay copyable.
    Exception(const Exception &) = default;
    Exception &operator=(const Exception &) = default;

    const QString &Message() const { return FMessage; }
    void SetMessage(const QString &msg) {
        FMessage = msg;
        // Drops the cached UTF-8 text so that what() rebuilds it from the new message. A pointer
        // obtained from what() earlier must not be used after this.
        FWhat.clear();
    }
    int HelpContext() const { return FHelpContext; }
    void SetHelpContext(int v) { FHelpContext = v; }

    // Class identity by name, so the script interpreter's "on E: EConvertError do" can match.
    virtual QString ClassName() const { return QStringLiteral("Exception"); }
    // The root ends the climb: a name that no class on the way has matched gives false here.
    // Letter case is ignored.
    virtual bool InheritsFrom(const QString &className) const {
        return className.compare(QLatin1String("Exception"), Qt::CaseInsensitive) == 0;
    }
    // Copies and rethrows with the dynamic type kept (re-raise after a catch by base).
    virtual std::unique_ptr<Exception> Clone() const { return std::make_unique<Exception>(*this); }
    // A throw expression uses the static type of its operand, so this body throws a plain
    // Exception. A derived class without its own override would lose its type and extra fields
    // here.
    [[noreturn]] virtual void Raise() const { throw *this; }

    // The UTF-8 form is built on first use and kept in the object, since the returned pointer
    // needs storage that outlives the call. An empty message yields an empty string, not null.
    const char *what() const noexcept override {
        if (FWhat.isEmpty())
            FWhat = FMessage.toUtf8();
        return FWhat.constData();
    }

private:
    QString FMessage;
    int FHelpContext = 0;
    // Mutable because the const what() fills it.
    mutable QByteArray FWhat;
};

// Declares an exception class with its name and place in the family.
#define QV_DECLARE_EXCEPTION(Name, Base)                                                                               \
    class Name : public Base {                                                                                         \
    public:                                                                                                            \
        using Base::Base;                                                                                              \
        QString ClassName() const override { return QStringLiteral(#Name); }                                           \
        bool InheritsFrom(const QString &className) const override {                                                   \
            return className.compare(QLatin1String(#Name), Qt::CaseInsensitive) == 0 || Base::InheritsFrom(className); \
        }                                                                                                              \
        std::unique_ptr<Exception> Clone() const override { return std::make_unique<Name>(*this); }                    \
        [[noreturn]] void Raise() const override { throw *this; }                                                      \
    };

// A base must be declared above the classes that name it. The names form the chain InheritsFrom
// walks: EDivByZero also answers to EIntError, EExternal and Exception. The macro body ends with
// its own semicolon, so these lines carry none.
QV_DECLARE_EXCEPTION(EAbort, Exception)
QV_DECLARE_EXCEPTION(EConvertError, Exception)
QV_DECLARE_EXCEPTION(EListError, Exception)
QV_DECLARE_EXCEPTION(EStringListError, Exception)
QV_DECLARE_EXCEPTION(EFilerError, Exception)
QV_DECLARE_EXCEPTION(EReadError, EFilerError)
QV_DECLARE_EXCEPTION(EWriteError, EFilerError)
QV_DECLARE_EXCEPTION(EClassNotFound, EFilerError)
QV_DECLARE_EXCEPTION(EMethodNotFound, EFilerError)
QV_DECLARE_EXCEPTION(EInvalidImage, EFilerError)
QV_DECLARE_EXCEPTION(EComponentError, Exception)
QV_DECLARE_EXCEPTION(EPropertyError, Exception)
QV_DECLARE_EXCEPTION(EPropertyConvertError, Exception)
QV_DECLARE_EXCEPTION(EInvalidOperation, Exception)
QV_DECLARE_EXCEPTION(EInvalidCast, Exception)
QV_DECLARE_EXCEPTION(EInvalidPointer, Exception)
QV_DECLARE_EXCEPTION(EOutOfResources, Exception)
QV_DECLARE_EXCEPTION(EStreamError, Exception)
QV_DECLARE_EXCEPTION(EFOpenError, EStreamError)
QV_DECLARE_EXCEPTION(EFCreateError, EStreamError)
QV_DECLARE_EXCEPTION(EInOutError, Exception)
QV_DECLARE_EXCEPTION(EExternal, Exception)
QV_DECLARE_EXCEPTION(EAccessViolation, EExternal)
QV_DECLARE_EXCEPTION(EStackOverflow, EExternal)
QV_DECLARE_EXCEPTION(EIntError, EExternal)
QV_DECLARE_EXCEPTION(EDivByZero, EIntError)
QV_DECLARE_EXCEPTION(ERangeError, EIntError)
QV_DECLARE_EXCEPTION(EIntOverflow, EIntError)
QV_DECLARE_EXCEPTION(EMathError, EExternal)
QV_DECLARE_EXCEPTION(EInvalidOp, EMathError)
QV_DECLARE_EXCEPTION(EZeroDivide, EMathError)
QV_DECLARE_EXCEPTION(EOverflow, EMathError)
QV_DECLARE_EXCEPTION(EUnderflow, EMathError)
QV_DECLARE_EXCEPTION(EVariantError, Exception)
QV_DECLARE_EXCEPTION(EOutOfMemory, Exception)
QV_DECLARE_EXCEPTION(EOSError, Exception)

// A parse error of form text or any other text format: it carries the 1-based line.
class EParserError : public Exception {
public:
    EParserError(const QString &msg = QString(), int line = 0) : Exception(msg), FLine(line) {}
    int Line() const { return FLine; }
    QString ClassName() const override { return QStringLiteral("EParserError"); }
    bool InheritsFrom(const QString &className) const override {
        return className.compare(QLatin1String("EParserError"), Qt::CaseInsensitive) == 0 ||
               Exception::InheritsFrom(className);
    }
    // Copies as EParserError, so the line number survives a clone; the inherited version would
    // keep just the Exception part.
    std::unique_ptr<Exception> Clone() const override { return std::make_unique<EParserError>(*this); }
    [[noreturn]] void Raise() const override { throw *this; }

private:
    int FLine = 0;
};
