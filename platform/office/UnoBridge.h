#pragma once
// Inside the office bridge only: UNO values and objects behind the automation Variants. Includes the UNO headers,
// so nothing outside platform/office includes it.
#include "platform/office/Office.h"

#include <com/sun/star/beans/XExactName.hpp>
#include <com/sun/star/script/XInvocation2.hpp>
#include <com/sun/star/uno/Any.hxx>
#include <com/sun/star/uno/Exception.hpp>
#include <com/sun/star/uno/Reference.hxx>

#include <QString>

namespace office::detail {

inline rtl::OUString ToUno(const QString &S) {
    return rtl::OUString(reinterpret_cast<const sal_Unicode *>(S.utf16()), S.size());
}
inline QString FromUno(const rtl::OUString &S) {
    return QString(reinterpret_cast<const QChar *>(S.getStr()), S.getLength());
}

// Variant to UNO: Empty and Null are void, integers Int32 (wider ones double while exact, else Int64), reals double,
// dates and currency double, texts strings, arrays sequences of any (nested per dimension), office objects their
// interface or struct.
css::uno::Any ToAny(const Variant &V);
// UNO to Variant: void Empty, numbers and Booleans as such, enums their value, sequences variant arrays from 0,
// interfaces and structs office objects (a null interface is a nil object).
Variant FromAny(const css::uno::Any &A);

// Inside a handler of a UNO exception: raises it again as EOfficeError (the target of an invocation failure in
// its place), naming the call Where.
[[noreturn]] void RaiseCurrentUno(const QString &Where);

// An invocation of the running office for Material, and the office's generation (it changes with every start and
// stop); raises when no office runs.
css::uno::Reference<css::script::XInvocation2> CreateInvocation(const css::uno::Any &Material, int &Generation);
int CurrentGeneration();
// A new struct of the named UNO type, made by the running office's core reflection; raises for an unknown name.
css::uno::Any NewStruct(const QString &TypeName);

// An interface or a struct of the office, called by name through an invocation made for it. Every object also
// answers Bridge_GetStruct(TypeName) with a new struct of that type, as automation clients of the office expect.
class TUnoObject final : public IDispatchObject {
public:
    explicit TUnoObject(const css::uno::Any &Material);
    QString Name() const override;
    Variant Invoke(const QString &Name, const TVarArgs &Args) override;
    Variant GetProperty(const QString &Name, const TVarArgs &Args) override;
    void SetProperty(const QString &Name, const TVarArgs &Args, const Variant &Value) override;
    // The interface, or the struct with the fields set so far.
    css::uno::Any Material() const;

private:
    void CheckAlive(const QString &Member) const;
    rtl::OUString ExactName(const QString &Name) const;
    css::uno::Sequence<css::uno::Any> Arguments(const TVarArgs &Args) const;

    css::uno::Any FMaterial;
    bool FIsStruct = false;
    int FGeneration = 0;
    css::uno::Reference<css::script::XInvocation2> FInvocation;
    css::uno::Reference<css::beans::XExactName> FExact;
};

} // namespace office::detail
