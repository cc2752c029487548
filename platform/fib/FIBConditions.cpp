/*
 * Keeps filter conditions as "Name=text" lines of a string list, where a line's object holds the
 * condition's name and on/off flag while the text stays in the line itself. Apply saves the
 * dataset's select text, joins the enabled, non-blank conditions with AND and writes the extended
 * select back; CancelApply restores the saved text. The list owns its condition objects and frees
 * them along with their lines. The small published option objects at the end hold display formats
 * or forward to the dataset's statements.
 */
#include "platform/fib/FIBConditions.h"

#include "platform/classes/Filer.h"
#include "platform/fib/FIBDataSet.h"

#include <QRegularExpression>

QV_UNIT(FIBConditions)

QV_PUBLISHED(TCondition) {
    P.Bool("Enabled", &TCondition::Enabled, &TCondition::SetEnabled, true);
    P.Str("Name", &TCondition::Name, &TCondition::SetName);
    P.Str("Value", &TCondition::Value, &TCondition::SetValue);
}

// The condition finds its line by object identity, not by name, so Value() still reads the old
// text while the line is rewritten under the new name. Without an owner just FName changes.
void TCondition::SetName(const QString &v) {
    if (FOwner) {
        for (Integer i = 0; i < FOwner->Count(); ++i)
            if (FOwner->GetObject(i) == this) {
                FOwner->Put(i, v + QLatin1Char('=') + Value());
                break;
            }
    }
    FName = v;
}

QString TCondition::Value() const {
    if (!FOwner)
        return QString();
    for (Integer i = 0; i < FOwner->Count(); ++i)
        if (FOwner->GetObject(i) == this)
            return FOwner->ValueFromIndex(i);
    return QString();
}

// The text lives in the owner's line alone, so a condition that has no owner or is not yet in the
// list stores nothing here.
void TCondition::SetValue(const QString &v) {
    if (!FOwner)
        return;
    for (Integer i = 0; i < FOwner->Count(); ++i)
        if (FOwner->GetObject(i) == this) {
            FOwner->Put(i, FName + QLatin1Char('=') + v);
            return;
        }
}

QV_CLASS_IMPL(TConditions)

TConditions::~TConditions() {
    for (Integer i = 0; i < Count(); ++i)
        delete GetObject(i);
}

void TConditions::Clear() {
    for (Integer i = 0; i < Count(); ++i)
        delete GetObject(i);
    TStringList::Clear();
}

void TConditions::Delete(Integer Index) {
    // An index out of range frees nothing and is left to the base class to deal with.
    if (Index >= 0 && Index < Count())
        delete GetObject(Index);
    TStringList::Delete(Index);
}

void TConditions::Assign(TPersistent *Source) {
    auto *src = dynamic_cast<TStrings *>(Source);
    if (!src) {
        TStringList::Assign(Source);
        return;
    }
    BeginUpdate();
    Clear();
    for (Integer i = 0; i < src->Count(); ++i) {
        // A source line without a condition object, as in a plain string list, comes over switched
        // on. Names that differ just in case merge into one line, because AddCondition updates a
        // condition it finds.
        auto *c = dynamic_cast<TCondition *>(src->GetObject(i));
        AddCondition(src->Names(i), src->ValueFromIndex(i), c ? c->Enabled() : true);
    }
    EndUpdate();
}

void TConditions::InsertItem(Integer Index, const QString &S, TObject *AObject) {
    if (!AObject) {
        // A line added without an object gets its condition here: "A=B=1" gives the name "A", and
        // a line without "=" is taken whole as the name. AddCondition passes its own object and
        // skips this.
        const qsizetype eq = S.indexOf(QLatin1Char('='));
        AObject = new TCondition(this, eq >= 0 ? S.left(eq) : S);
    }
    TStringList::InsertItem(Index, S, AObject);
}

void TConditions::DefineProperties(TFiler *Filer) {
    // The lines are defined before "Disabled", whose reader looks its names up among the lines
    // already loaded.
    TStringList::DefineProperties(Filer);
    QStringList disabled;
    for (Integer i = 0; i < Count(); ++i)
        if (auto *c = dynamic_cast<TCondition *>(GetObject(i)); c && !c->Enabled())
            disabled << c->Name();
    Filer->DefineProperty(
        QStringLiteral("Disabled"),
        [this](TReader *Reader) {
            Reader->ReadListBegin();
            // A name with no matching line is read and ignored.
            while (!Reader->EndOfList())
                if (TCondition *c = ByName(Reader->ReadString()))
                    c->SetEnabled(false);
            Reader->ReadListEnd();
        },
        [disabled](TWriter *Writer) {
            Writer->WriteListBegin();
            for (const QString &n : disabled)
                Writer->WriteString(n);
            Writer->WriteListEnd();
        },
        !disabled.isEmpty());
}

TCondition *TConditions::ByName(const QString &Name) const {
    for (Integer i = 0; i < Count(); ++i) {
        auto *c = static_cast<TCondition *>(GetObject(i));
        if (c && c->Name().compare(Name, Qt::CaseInsensitive) == 0)
            return c;
    }
    return nullptr;
}

TCondition *TConditions::AddCondition(const QString &Name, const QString &Condition, bool Enabled) {
    // Adding "id" when "ID" exists changes that condition's text and flag and returns it, without
    // a new line.
    if (TCondition *c = ByName(Name)) {
        c->SetValue(Condition);
        c->SetEnabled(Enabled);
        return c;
    }
    auto *c = new TCondition(this, Name);
    c->SetEnabled(Enabled);
    AddObject(Name + QLatin1Char('=') + Condition, c);
    return c;
}

void TConditions::Apply() {
    if (!FDataSet)
        return;
    // A second Apply first goes back to the saved select; otherwise FBaseSQL would take over text
    // that already contains conditions.
    if (FApplied)
        CancelApply();
    QStringList parts;
    for (Integer i = 0; i < Count(); ++i) {
        auto *c = static_cast<TCondition *>(GetObject(i));
        // The parentheses keep an OR inside one condition from mixing with the ANDs around it.
        if (c && c->Enabled() && !ValueFromIndex(i).trimmed().isEmpty())
            parts << QLatin1Char('(') + ValueFromIndex(i).trimmed() + QLatin1Char(')');
    }
    // Read before SetText, because the dataset's handler for a changed select closes it.
    const bool wasActive = FDataSet->Active();
    FBaseSQL = FDataSet->SelectSQL()->Text();
    // Set even when no condition is in use; the select is then left as it is and an open dataset
    // stays open.
    FApplied = true;
    if (parts.isEmpty())
        return;
    // The conditions go before the select's tail (GROUP BY, HAVING, ORDER BY, ROWS), AND-ed with its WHERE.
    static const QRegularExpression tail(QStringLiteral("\\b(GROUP\\s+BY|HAVING|ORDER\\s+BY|ROWS|PLAN)\\b"),
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression where(QStringLiteral("\\bWHERE\\b"), QRegularExpression::CaseInsensitiveOption);
    QString sql = FBaseSQL;
    const auto t = tail.match(sql);
    // "SELECT * FROM T ORDER BY ID" with the conditions "A = 1" and "B > 5" is cut before ORDER,
    // and the parts "WHERE (A = 1) AND (B > 5)" go in between on a line of their own.
    const qsizetype cut = t.hasMatch() ? t.capturedStart() : sql.size();
    QString head = sql.left(cut).trimmed();
    const QString rest = sql.mid(cut);
    const QString joined = parts.join(QStringLiteral(" AND "));
    if (where.match(head).hasMatch())
        head = head + QStringLiteral(" AND ") + joined;
    else
        head = head + QStringLiteral("\nWHERE ") + joined;
    FDataSet->SelectSQL()->SetText(head + QLatin1Char('\n') + rest);
    if (wasActive)
        FDataSet->Open();
}

void TConditions::CancelApply() {
    if (!FApplied || !FDataSet)
        return;
    const bool wasActive = FDataSet->Active();
    // The whole text is replaced, so changes made to the select after Apply are lost.
    FDataSet->SelectSQL()->SetText(FBaseSQL);
    FApplied = false;
    if (wasActive)
        FDataSet->Open();
}

QV_PUBLISHED(TFormatFields) {
    P.Str("DateTimeDisplayFormat", &TFormatFields::DateTimeDisplayFormat, &TFormatFields::SetDateTimeDisplayFormat);
    P.Str("DisplayFormatDate", &TFormatFields::DisplayFormatDate, &TFormatFields::SetDisplayFormatDate);
    P.Str("DisplayFormatTime", &TFormatFields::DisplayFormatTime, &TFormatFields::SetDisplayFormatTime);
    P.Str("NumericDisplayFormat", &TFormatFields::NumericDisplayFormat, &TFormatFields::SetNumericDisplayFormat);
    P.Str("NumericEditFormat", &TFormatFields::NumericEditFormat, &TFormatFields::SetNumericEditFormat);
}

QV_PUBLISHED(TSQLs) {
    P.Object("DeleteSQL", &TSQLs::DeleteSQL, &TSQLs::SetDeleteSQL);
    P.Object("InsertSQL", &TSQLs::InsertSQL, &TSQLs::SetInsertSQL);
    P.Object("RefreshSQL", &TSQLs::RefreshSQL, &TSQLs::SetRefreshSQL);
    P.Object("SelectSQL", &TSQLs::SelectSQL, &TSQLs::SetSelectSQL);
    P.Object("UpdateSQL", &TSQLs::UpdateSQL, &TSQLs::SetUpdateSQL);
}

// The getters hand out the dataset's own lists, so this object stores no text; without a dataset
// they give nullptr.
TStrings *TSQLs::SelectSQL() const { return FDataSet ? FDataSet->SelectSQL() : nullptr; }
void TSQLs::SetSelectSQL(TStrings *v) { FDataSet->SetSelectSQL(v); }
TStrings *TSQLs::InsertSQL() const { return FDataSet ? FDataSet->InsertSQL() : nullptr; }
void TSQLs::SetInsertSQL(TStrings *v) { FDataSet->SetInsertSQL(v); }
TStrings *TSQLs::UpdateSQL() const { return FDataSet ? FDataSet->UpdateSQL() : nullptr; }
void TSQLs::SetUpdateSQL(TStrings *v) { FDataSet->SetUpdateSQL(v); }
TStrings *TSQLs::DeleteSQL() const { return FDataSet ? FDataSet->DeleteSQL() : nullptr; }
void TSQLs::SetDeleteSQL(TStrings *v) { FDataSet->SetDeleteSQL(v); }
TStrings *TSQLs::RefreshSQL() const { return FDataSet ? FDataSet->RefreshSQL() : nullptr; }
void TSQLs::SetRefreshSQL(TStrings *v) { FDataSet->SetRefreshSQL(v); }
