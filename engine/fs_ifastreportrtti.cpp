/*
 * Exposes reports, their data dictionaries and the shared report variables to scripts.
 * RegisterModule supplies a factory, and the TFunctions it makes declares the classes, their
 * members and the global object frVariables on the script. When a script uses a member, the
 * interpreter calls one of three static handlers with the instance and the member's upper-case
 * name: CallMethod for methods and indexed properties, GetProperty and SetProperty for plain ones.
 * Arguments are converted from script values on the way in and results on the way out; the
 * handlers hold no state between calls.
 */
#include "engine/fs_ifastreportrtti.h"

#include "platform/report/Report.h"
#include "platform/script/ScriptObjects.h"
#include "platform/script/ScriptVariant.h"
#include "platform/scriptlib/ScriptClasses.h"
#include "platform/vcl/Dialogs.h"

#include <QFileInfo>

namespace fs_ifastreportrtti {

namespace {

// The void pointer must have been made from a TObject pointer, because the static_cast restores
// that address without any check; the dynamic_casts on the result depend on it.
TObject *objectOf(void *Instance) {
    return static_cast<TObject *>(Instance);
}

// A stream argument; nil or another object is the script's error, not a crash.
TStream *streamArg(const TfsValue &V) {
    // dynamic_cast gives null both for nil and for an object of another class, so one test below
    // covers the two cases.
    auto *s = dynamic_cast<TStream *>(static_cast<TObject *>(V.AsObject()));
    if (!s)
        throw EInvalidCast(QStringLiteral("Invalid class typecast"));
    return s;
}

} // namespace

TFunctions::TFunctions(TfsScript *AScript) : TfsRTTIModule(AScript) {
    TfsScript *s = AScript;
    // Ties everything added until the reset at the end of the constructor to this module.
    s->AddedBy = this;
    fsAddClass(s, TfrObject::ClassInfo(), QStringLiteral("TObject"));
    fsAddClass(s, TfrView::ClassInfo(), QStringLiteral("TfrObject"));
    // The members are added only if the class was accepted; a null result skips the whole block.
    if (TfsClassVariable *k = fsAddClass(s, TfrVariables::ClassInfo(), QStringLiteral("TObject"))) {
        k->AddMethod(QStringLiteral("procedure Insert(Position: Integer; const Name: String)"), CallMethod);
        k->AddMethod(QStringLiteral("function IndexOf(const Name: String): Integer"), CallMethod);
        k->AddMethod(QStringLiteral("procedure Delete(Index: Integer)"), CallMethod);
        // An indexed property has no handler pair of its own: CallMethod gets its name with .GET
        // or .SET appended. Variable is indexed by name, Value and Name by position.
        k->AddIndexProperty(QStringLiteral("Variable"), QStringLiteral("string"), QStringLiteral("Variant"),
                            CallMethod);
        k->AddIndexProperty(QStringLiteral("Value"), QStringLiteral("Integer"), QStringLiteral("Variant"), CallMethod);
        k->AddIndexProperty(QStringLiteral("Name"), QStringLiteral("Integer"), QStringLiteral("string"), CallMethod);
        // Count is registered without a setter and so is read-only, while Sorted names SetProperty
        // as well.
        k->AddProperty(QStringLiteral("Count"), QStringLiteral("Integer"), GetProperty);
        k->AddProperty(QStringLiteral("Sorted"), QStringLiteral("Boolean"), GetProperty, SetProperty);
    }
    // The list as it exists now; it lives for the process, so the script's reference never dangles.
    s->AddObject(QStringLiteral("frVariables"), static_cast<TObject *>(frVariables()), QStringLiteral("TfrVariables"));
    if (TfsClassVariable *k = fsAddClass(s, TfrDataDictionary::ClassInfo(), QStringLiteral("TObject"))) {
        k->AddProperty(QStringLiteral("Variables"), QStringLiteral("TfrVariables"), GetProperty);
        k->AddMethod(QStringLiteral("procedure Clear"), CallMethod);
        k->AddMethod(QStringLiteral("function IsVariable(VarName: string): Boolean"), CallMethod);
    }
    if (TfsClassVariable *k = fsAddClass(s, TfrReport::ClassInfo(), QStringLiteral("TComponent"))) {
        // The text of each declaration fixes the parameter order that CallMethod relies on: for
        // GetVariableValue, s is Params[0] and v is Params[1]. A name changed here must be changed
        // in upper case there too.
        for (const char *decl : {"procedure LoadFromStream(Stream: TStream)", "procedure SaveToStream(Stream: TStream)",
                                 "function LoadFromFile(FName: string): Boolean", "procedure SaveToFile(FName: string)",
                                 "procedure ShowReport", "procedure DesignReport", "function PrepareReport: Boolean",
                                 "procedure ShowPreparedReport", "procedure Clear",
                                 "procedure GetVariableValue(const s: string; var v: Variant)"})
            k->AddMethod(QString::fromLatin1(decl), CallMethod);
        k->AddProperty(QStringLiteral("Dictionary"), QStringLiteral("TfrDataDictionary"), GetProperty, SetProperty);
    }
    s->AddedBy = nullptr;
}

TfsValue TFunctions::CallMethod(void *Instance, TfsClassId ClassType, const QString &MethodName, TfsParams &Params) {
    // Procedures, and names that match no branch, leave this 0 as the result.
    TfsValue result(0);
    // The class decides the branch before the name is looked at, which keeps apart names that two
    // classes share, such as CLEAR on the report and on the dictionary.
    if (ClassType == TfrReport::ClassInfo()) {
        auto *r = fsAs<TfrReport>(Instance);
        if (MethodName == QLatin1String("LOADFROMSTREAM"))
            r->LoadFromStream(streamArg(Params[0]));
        else if (MethodName == QLatin1String("SAVETOSTREAM"))
            r->SaveToStream(streamArg(Params[0]));
        else if (MethodName == QLatin1String("LOADFROMFILE")) {
            const QString path = Params[0].AsString();
            // A path that is missing, empty or names a folder fails this test: the user sees a
            // message, the report is left as it was and the script gets the initial 0. Only an
            // existing file reaches LoadFromFile, whose own result is then returned.
            if (QFileInfo(path).isFile())
                result = TfsValue(r->LoadFromFile(path));
            else
                MessageBox(nullptr, QStringLiteral("Файл ") + path + QStringLiteral(" не найден"),
                           QStringLiteral("Загрузка отчета"), MB_OK | MB_ICONWARNING);
        } else if (MethodName == QLatin1String("SAVETOFILE"))
            r->SaveToFile(Params[0].AsString());
        else if (MethodName == QLatin1String("SHOWREPORT"))
            r->ShowReport();
        else if (MethodName == QLatin1String("DESIGNREPORT"))
            result = TfsValue(Integer(r->DesignReport()));
        else if (MethodName == QLatin1String("PREPAREREPORT"))
            result = TfsValue(r->PrepareReport());
        else if (MethodName == QLatin1String("SHOWPREPAREDREPORT"))
            r->ShowPreparedReport();
        else if (MethodName == QLatin1String("CLEAR"))
            r->Clear();
        else if (MethodName == QLatin1String("GETVARIABLEVALUE")) {
            // The var parameter goes in and out by copy: the script's value becomes a Variant, the
            // report may change it, and the outcome is written back to Params[1]. If the call
            // throws, the write-back is not reached and the script's variable keeps its old value.
            Variant v = fsToVariant(Params[1]);
            r->GetVariableValue(Params[0].AsString(), v);
            Params[1] = fsFromVariant(v);
        }
    } else if (ClassType == TfrVariables::ClassInfo()) {
        // For indexed properties the index comes first and the new value after it: Value[3] := 10
        // arrives as VALUE.SET with 3 in Params[0] and 10 in Params[1]. Positions are passed on
        // without a range check here.
        auto *v = fsAs<TfrVariables>(Instance);
        if (MethodName == QLatin1String("INSERT"))
            v->Insert(Integer(Params[0].AsInt64()), Params[1].AsString());
        else if (MethodName == QLatin1String("INDEXOF"))
            result = TfsValue(v->IndexOf(Params[0].AsString()));
        else if (MethodName == QLatin1String("DELETE"))
            v->Delete(Integer(Params[0].AsInt64()));
        else if (MethodName == QLatin1String("VARIABLE.GET"))
            result = fsFromVariant(v->Variable(Params[0].AsString()));
        else if (MethodName == QLatin1String("VARIABLE.SET"))
            v->SetVariable(Params[0].AsString(), fsToVariant(Params[1]));
        else if (MethodName == QLatin1String("VALUE.GET"))
            result = fsFromVariant(v->Value(Integer(Params[0].AsInt64())));
        else if (MethodName == QLatin1String("VALUE.SET"))
            v->SetValue(Integer(Params[0].AsInt64()), fsToVariant(Params[1]));
        else if (MethodName == QLatin1String("NAME.GET"))
            result = TfsValue(v->Name(Integer(Params[0].AsInt64())));
        else if (MethodName == QLatin1String("NAME.SET"))
            v->SetName(Integer(Params[0].AsInt64()), Params[1].AsString());
    } else if (ClassType == TfrDataDictionary::ClassInfo()) {
        auto *d = fsAs<TfrDataDictionary>(Instance);
        if (MethodName == QLatin1String("CLEAR"))
            d->Clear();
        else if (MethodName == QLatin1String("ISVARIABLE"))
            result = TfsValue(d->IsVariable(Params[0].AsString()));
    }
    return result;
}

TfsValue TFunctions::GetProperty(void *Instance, TfsClassId, const QString &PropName) {
    // The ClassType argument is ignored; the object's runtime type picks the branch. A null
    // instance fails every cast and ends at the empty value.
    TObject *o = objectOf(Instance);
    if (auto *r = dynamic_cast<TfrReport *>(o)) {
        if (PropName == QLatin1String("DICTIONARY"))
            return fsObjectValue(r->Dictionary());
    } else if (auto *v = dynamic_cast<TfrVariables *>(o)) {
        if (PropName == QLatin1String("SORTED"))
            return TfsValue(v->Sorted());
        if (PropName == QLatin1String("COUNT"))
            return TfsValue(v->Count());
    } else if (auto *d = dynamic_cast<TfrDataDictionary *>(o)) {
        if (PropName == QLatin1String("VARIABLES"))
            return fsObjectValue(d->Variables());
    }
    // An unmatched property yields an empty value, unlike CallMethod, which falls back to 0.
    return TfsValue();
}

void TFunctions::SetProperty(void *Instance, TfsClassId, const QString &PropName, const TfsValue &Value) {
    TObject *o = objectOf(Instance);
    if (auto *r = dynamic_cast<TfrReport *>(o)) {
        // A reference swap: the report neither frees nor takes over the dictionary given, and forgets it when it is
        // freed elsewhere.
        if (PropName == QLatin1String("DICTIONARY")) {
            // Kept beside the cast result so that nil can be told from a wrong class: nil passes
            // and SetDictionary receives null, while a non-null object that is no dictionary
            // raises the cast error before the report is touched.
            TObject *given = static_cast<TObject *>(Value.AsObject());
            auto *d = dynamic_cast<TfrDataDictionary *>(given);
            if (given && !d)
                throw EInvalidCast(QStringLiteral("Invalid class typecast"));
            r->SetDictionary(d);
        }
    } else if (auto *v = dynamic_cast<TfrVariables *>(o)) {
        if (PropName == QLatin1String("SORTED"))
            v->SetSorted(Value.AsBoolean());
    }
}

void RegisterModule() {
    // The static's initialiser does the registration on the first call, and later calls find it
    // done. The factory runs separately, building a new TFunctions for the script it is given.
    static const bool registered = [] {
        fsRegisterRTTIModule(QStringLiteral("fs_ifastreportrtti"),
                             [](TfsScript *Global) { return std::make_unique<TFunctions>(Global); });
        return true;
    }();
    (void)registered;
}

} // namespace fs_ifastreportrtti
