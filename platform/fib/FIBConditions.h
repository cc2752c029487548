#pragma once
// Named filter conditions of the pack's dataset, joined into the select's WHERE clause by Apply, and the small
// option objects the dataset publishes.
#include "platform/classes/StringList.h"

class TFIBCustomDataSet;
class TConditions;

class TCondition : public TObject {
    QV_OBJECT(TCondition, TObject)
public:
    TCondition(TConditions *owner = nullptr, const QString &name = QString()) : FOwner(owner), FName(name) {}
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool v) { FEnabled = v; }
    const QString &Name() const { return FName; }
    void SetName(const QString &v);
    QString Value() const;
    void SetValue(const QString &v);

private:
    TConditions *FOwner;
    QString FName;
    bool FEnabled = true;
};

// Lines "Name=condition text"; each line's object is its TCondition.
class TConditions : public TStringList {
    QV_OBJECT(TConditions, TStringList)
public:
    explicit TConditions(TFIBCustomDataSet *owner = nullptr) : FDataSet(owner) {}
    ~TConditions() override;

    TCondition *ByName(const QString &Name) const;
    TCondition *AddCondition(const QString &Name, const QString &Condition, bool Enabled);
    // Puts the enabled conditions into the dataset's select (AND-ed with its own WHERE) and reopens it when open.
    void Apply();
    // Back to the select as it was before Apply.
    void CancelApply();
    bool Applied() const { return FApplied; }
    void Clear() override;
    void Delete(Integer Index) override;
    // Copies the lines and makes conditions of its own (the source keeps its condition objects).
    void Assign(TPersistent *Source) override;
    // The lines as "Strings", then the names of the switched-off conditions as "Disabled" (only when there are).
    void DefineProperties(TFiler *Filer) override;

protected:
    // Every line is a condition, however it was added (a form text's lines, SetText, Add).
    void InsertItem(Integer Index, const QString &S, TObject *AObject) override;

private:
    friend class TCondition;
    TFIBCustomDataSet *FDataSet;
    bool FApplied = false;
    QString FBaseSQL;
};

// Display formats the dataset gives its fields when poAutoFormatFields is on.
class TFormatFields : public TPersistent {
    QV_OBJECT(TFormatFields, TPersistent)
public:
    TFormatFields() = default;
    const QString &DateTimeDisplayFormat() const { return FDateTime; }
    void SetDateTimeDisplayFormat(const QString &v) { FDateTime = v; }
    const QString &NumericDisplayFormat() const { return FNumeric; }
    void SetNumericDisplayFormat(const QString &v) { FNumeric = v; }
    const QString &NumericEditFormat() const { return FNumericEdit; }
    void SetNumericEditFormat(const QString &v) { FNumericEdit = v; }
    const QString &DisplayFormatDate() const { return FDate; }
    void SetDisplayFormatDate(const QString &v) { FDate = v; }
    const QString &DisplayFormatTime() const { return FTime; }
    void SetDisplayFormatTime(const QString &v) { FTime = v; }

private:
    QString FDateTime, FNumeric, FNumericEdit, FDate, FTime;
};

// The dataset's five statements as one published object.
class TSQLs : public TPersistent {
    QV_OBJECT(TSQLs, TPersistent)
public:
    explicit TSQLs(TFIBCustomDataSet *owner = nullptr) : FDataSet(owner) {}
    TStrings *SelectSQL() const;
    void SetSelectSQL(TStrings *v);
    TStrings *InsertSQL() const;
    void SetInsertSQL(TStrings *v);
    TStrings *UpdateSQL() const;
    void SetUpdateSQL(TStrings *v);
    TStrings *DeleteSQL() const;
    void SetDeleteSQL(TStrings *v);
    TStrings *RefreshSQL() const;
    void SetRefreshSQL(TStrings *v);

private:
    TFIBCustomDataSet *FDataSet;
};
