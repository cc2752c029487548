/*
 * Implements named statement parameters and their collection. ParseSQL turns :NAME markers into ?
 * placeholders and, on request, rebuilds the collection from the names it meets. Values then go in
 * by name, singly or for a semicolon-separated list of names. Lookups ignore case, and ParamByName
 * raises an error for a name that is missing, so the list methods need no check of their own.
 */
#include "platform/db/Params.h"

#include "platform/db/DBErrors.h"

QV_UNIT(DB)

QV_PUBLISHED(TParam) {
    P.Enum("DataType", &TParam::DataType, &TParam::SetDataType, ftUnknown);
    P.Str("Name", &TParam::Name, &TParam::SetName);
    P.Enum("ParamType", &TParam::ParamType, &TParam::SetParamType, ptUnknown);
}

void TParam::SetValue(const QVariant &v) {
    FValue = v;
    FBound = true;
    // Only an untyped parameter takes its type from the value. A type chosen earlier stays, and an
    // invalid value leaves ftUnknown for a later one to settle.
    if (FDataType == ftUnknown && v.isValid())
        switch (v.typeId()) {
        case QMetaType::Int:
            FDataType = ftInteger;
            break;
        case QMetaType::LongLong:
            FDataType = ftLargeint;
            break;
        case QMetaType::Double:
            FDataType = ftFloat;
            break;
        case QMetaType::Bool:
            FDataType = ftBoolean;
            break;
        case QMetaType::QByteArray:
            FDataType = ftBlob;
            break;
        // Types without a case of their own, such as Qt's date types, count as strings.
        default:
            FDataType = ftString;
            break;
        }
}

void TParam::Assign(TPersistent *Source) {
    // Copies the members directly, because SetValue would mark the copy bound and might choose a
    // type.
    if (auto *p = dynamic_cast<TParam *>(Source)) {
        FName = p->FName;
        FDataType = p->FDataType;
        FParamType = p->FParamType;
        FBound = p->FBound;
        FValue = p->FValue;
        return;
    }
    TCollectionItem::Assign(Source);
}

QV_CLASS_IMPL(TParams)

TParams::TParams() : TCollection(TParam::ClassInfo()) {}

TParam *TParams::CreateParam(TFieldType FldType, const QString &ParamName, TParamType ParamType) {
    auto *p = static_cast<TParam *>(Add());
    p->SetName(ParamName);
    p->SetDataType(FldType);
    p->SetParamType(ParamType);
    return p;
}

TParam *TParams::FindParam(const QString &Value) const {
    for (Integer i = 0; i < Count(); ++i)
        if (Items(i)->Name().compare(Value, Qt::CaseInsensitive) == 0)
            return Items(i);
    return nullptr;
}

TParam *TParams::ParamByName(const QString &Value) const {
    TParam *p = FindParam(Value);
    if (!p)
        DatabaseErrorFmt(DBConsts::SParameterNotFound, {Value});
    return p;
}

QString TParams::ParseSQL(const QString &SQL, bool DoCreate) {
    if (DoCreate)
        Clear();
    QString out;
    const qsizetype n = SQL.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = SQL[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // Quoted text is copied unchanged, so a colon in it is no marker. A doubled quote, as
            // in 'it''s', passes as two adjoining literals, and an unclosed quote takes the rest
            // of the text.
            qsizetype j = SQL.indexOf(c, i + 1);
            j = j < 0 ? n : j + 1;
            out += QStringView(SQL).mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char(':') && i + 1 < n && (SQL[i + 1].isLetter() || SQL[i + 1] == QLatin1Char('_'))) {
            qsizetype j = i + 1;
            while (j < n && (SQL[j].isLetterOrNumber() || SQL[j] == QLatin1Char('_')))
                ++j;
            const QString name = SQL.mid(i + 1, j - i - 1);
            // A repeated name adds a placeholder but no second parameter: "A=:ID OR B=:id" becomes
            // "A=? OR B=?" with the single parameter ID.
            if (DoCreate && !FindParam(name))
                CreateParam(ftUnknown, name, ptInput);
            out += QLatin1Char('?');
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

QVariant TParams::ParamValues(const QString &ParamName) const {
    const QStringList names = ParamName.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // One name returns the bare value. Several return a list in the order of the names, and no
    // names an empty list.
    if (names.size() == 1)
        return ParamByName(names.front().trimmed())->Value();
    QVariantList out;
    for (const QString &n : names)
        out << ParamByName(n.trimmed())->Value();
    return out;
}

void TParams::SetParamValues(const QString &ParamName, const QVariant &Value) {
    const QStringList names = ParamName.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (names.size() == 1) {
        ParamByName(names.front().trimmed())->SetValue(Value);
        return;
    }
    const QVariantList values = Value.toList();
    // Past the end of the list, value(i) gives an invalid QVariant, so names without a value
    // become NULL. Surplus values are ignored.
    for (qsizetype i = 0; i < names.size(); ++i)
        ParamByName(names[i].trimmed())->SetValue(values.value(i));
}

bool TParams::IsEqual(const TParams *Value) const {
    if (!Value || Value->Count() != Count())
        return false;
    // Compares by position and with case, so the same parameters in another order are not equal.
    // Bound is not compared.
    for (Integer i = 0; i < Count(); ++i) {
        const TParam *a = Items(i), *b = Value->Items(i);
        if (a->Name() != b->Name() || a->DataType() != b->DataType() || a->ParamType() != b->ParamType() ||
            a->Value() != b->Value())
            return false;
    }
    return true;
}
