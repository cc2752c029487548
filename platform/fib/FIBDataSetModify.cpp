/*
 * Writes an insert, edit or delete of the current record to the database and keeps the cached rows
 * in step with it. EnsureModifySql finds the table and its keys, and ModifyText uses them to
 * generate a statement where the property is empty. InternalPost and InternalDelete only change
 * the cache when updates are cached; otherwise they start the update transaction if needed, run
 * the statement through UpdateWithEvents, adjust the row and then end the transaction. Record
 * locking and row refresh rely on the same table and keys.
 */
#include "platform/fib/FIBDataSet.h"
#include "platform/fib/FIBDataSetsContainer.h"

#include "platform/fib/FbSqlGen.h"
#include "platform/fib/pFIBUpdateObject.h"
#include "platform/fib/FbText.h"

#include <QUuid>
#include <QtEndian>
#include <algorithm>
#include <cstring>

QV_UNIT(FIBDataSet)

// ---------------------------------------------------------------- modifying

void TFIBCustomDataSet::EnsureModifySql() {
    // A filled FTable means the table, fields and keys are already known. They are worked out
    // again only once FTable has been emptied.
    if (!FTable.isEmpty())
        return;
    fb::SqlDa &f = FQSelect->StatementHandle()->Fields();
    FTable = fb::NormalizeIdentifier(FAutoUpdateOptions->UpdateTableName());
    if (FTable.isEmpty()) {
        // Without a configured table name, the first select column that comes from a table
        // decides. In a join of A and B whose first such column is A.ID, only A is written.
        for (Integer i = 0; i < f.Count(); ++i)
            if (!f[i].RelationName().isEmpty()) {
                FTable = f[i].RelationName();
                break;
            }
    }
    FTableFields.clear();
    for (Integer i = 0; i < f.Count(); ++i) {
        // Columns of other tables, expressions without a field name and repeated columns are left
        // out: of A.ID, A.NAME, B.CITY and A.ID again, just ID and NAME remain.
        if (f[i].RelationName() != FTable || f[i].FieldName().isEmpty() || FTableFields.contains(f[i].FieldName()))
            continue;
        // A computed column cannot be written: the generated statements leave it out.
        const ColumnInfo *ci = ColumnInfoOf(FTable, f[i].FieldName());
        // A column about which nothing is known is treated as writable.
        if (!ci || !ci->Computed)
            FTableFields << f[i].FieldName();
    }
    // Configured keys win over the primary key, so "ID;LINE_NO" gives two keys without asking the
    // database. FKeys may end up empty when the table has no primary key, and callers have to
    // check for that.
    if (!FAutoUpdateOptions->KeyFields().isEmpty()) {
        FKeys.clear();
        for (const QString &k : FAutoUpdateOptions->KeyFields().split(QLatin1Char(';'), Qt::SkipEmptyParts))
            FKeys << fb::NormalizeIdentifier(k);
    } else if (!FTable.isEmpty()) {
        FKeys = fb::PrimaryKeyFields(FDatabase->Attachment(), FTransaction->Handle(), FTable);
    }
}

// The values come from the fields of the current record, not from the two buffers passed in, so
// the record to be written must be the current one.
void TFIBCustomDataSet::SetStatementParams(TFIBQuery *q, const TRecBuf &, const TRecBuf *) {
    TFIBXSQLDA *params = q->Params();
    for (Integer i = 0; i < params->Count(); ++i) {
        TFIBXSQLVAR *p = params->Vars(i);
        QString name = p->Name();
        bool old = false;
        if (name.startsWith(QLatin1String("OLD_"), Qt::CaseInsensitive)) {
            old = true;
            name = name.mid(4);
        } else if (name.startsWith(QLatin1String("NEW_"), Qt::CaseInsensitive)) {
            name = name.mid(4);
        }
        TField *f = FindField(name);
        // A name that is no field here is looked up in the active master dataset, so a detail
        // statement can use a master's column directly. If neither has it, the post or delete
        // stops with an error.
        if (!f) {
            TDataSet *master = FMasterLink->DataSet();
            TField *mf = master && master->Active() ? master->FindField(name) : nullptr;
            if (!mf)
                DatabaseErrorFmt(DBConsts::SFieldNotFound, {name}, Name());
            p->SetValue(mf->Value());
            continue;
        }
        p->SetValue(ParamValue(p, f, old ? f->OldValue() : f->Value()));
    }
}

QVariant TFIBCustomDataSet::ParamValue(TFIBXSQLVAR *p, const TField *f, QVariant v) const {
    // The order matters: an empty string that becomes null here never reaches the GUID check
    // below. Without the option it is passed on as an empty string.
    if (FPrepareOptions.Contains(psSetEmptyStrToNull) && v.typeId() == QMetaType::QString && v.toString().isEmpty())
        return QVariant();
    // A column not declared as BOOLEAN gets 1 or 0 for a logical value.
    if (v.typeId() == QMetaType::Bool && p->SQLType() != SQL_BOOLEAN)
        return QVariant(v.toBool() ? 1 : 0);
    // A GUID shown as text is stored in a CHAR column as its 16 raw bytes, so the 36 or 38
    // characters on screen must be converted. Text that cannot be parsed is refused before the
    // statement runs.
    if (f && f->DataType() == ftGuid && v.typeId() == QMetaType::QString && p->SQLType() == SQL_TEXT &&
        !v.toString().isEmpty()) {
        const QUuid id(v.toString());
        if (id.isNull())
            DatabaseError(QStringLiteral("'%1' is not a valid GUID").arg(v.toString()), Name());
        return QVariant(id.toRfc4122());
    }
    return v;
}

void TFIBCustomDataSet::StartUpdateTransaction(bool &started) {
    TFIBTransaction *tr = UpdateTransaction();
    // The caller hands started back to EndUpdateTransaction. It stays false when the transaction
    // was already running, and a failed change then does not roll back work done earlier in it.
    started = false;
    if (!tr)
        DatabaseError(QStringLiteral("Transaction is not assigned"), Name());
    if (!tr->InTransaction()) {
        BeforeStartUpdateTransaction(this);
        tr->StartTransaction();
        started = true;
        AfterStartUpdateTransaction(this);
    }
}

// A failure rolls back only what StartUpdateTransaction began. After success FAutoCommit alone
// decides: if it is off, the transaction stays open and its owner must commit, even if it was
// started here.
void TFIBCustomDataSet::EndUpdateTransaction(bool started, bool ok) {
    TFIBTransaction *tr = UpdateTransaction();
    if (!tr || !tr->InTransaction())
        return;
    if (!ok) {
        if (started) {
            BeforeEndUpdateTransaction(tr, TARollback, false);
            tr->Rollback();
            AfterEndUpdateTransaction(tr, TARollback, false);
        }
        return;
    }
    if (FAutoCommit) {
        // A hard commit of the reading transaction would close this dataset.
        const TTransactionAction action = tr == FTransaction ? TACommitRetaining : TACommit;
        BeforeEndUpdateTransaction(tr, action, false);
        if (action == TACommitRetaining)
            tr->CommitRetaining();
        else
            tr->Commit();
        AfterEndUpdateTransaction(tr, action, false);
    }
}

void TFIBCustomDataSet::ExecModify(TFIBQuery *q, const TRecBuf &buf, const TRecBuf *old) {
    q->SetDatabase(FDatabase);
    q->SetTransaction(UpdateTransaction());
    SetStatementParams(q, buf, old);
    q->ExecQuery();
}

// An update or delete that met no row did not do what the user asked: the record stays as it is and the user
// hears why (the update error handlers see it too).
void TFIBCustomDataSet::CheckRowFound(TFIBQuery *q, bool deleting) {
    // A custom statement may be of another kind, such as a procedure call, and is then not judged
    // by its row count.
    const fb::StatementType type = q->SQLType();
    if (type != fb::StatementType::Update && type != fb::StatementType::Delete)
        return;
    if (q->RowsAffected() != 0)
        return;
    throw EFIBError(0,
                    deleting ? QStringLiteral("Cannot delete the record: it was not found (another user may have "
                                              "changed or deleted it)")
                             : QStringLiteral("Cannot update the record: it was not found (another user may have "
                                              "changed or deleted it)"),
                    Name());
}

// INSERT ... VALUES without a RETURNING clause of its own.
bool TFIBCustomDataSet::IsPlainInsert(const QString &Text) {
    const QString t = Text.trimmed();
    return t.startsWith(QLatin1String("INSERT"), Qt::CaseInsensitive) &&
           !t.contains(QLatin1String("RETURNING"), Qt::CaseInsensitive);
}

// Returns false only when the query found no row. The result is also true when there is no table
// or key to build a query from, and the row then keeps its values.
bool TFIBCustomDataSet::RefreshRow(Integer index, const TRecBuf &) {
    const TFIBErrorSender sender(this);
    QString text = FRefreshSQL->Text();
    if (text.trimmed().isEmpty()) {
        EnsureModifySql();
        if (FTable.isEmpty() || FKeys.isEmpty())
            return true;
        QStringList cols;
        fb::SqlDa &f = FQSelect->StatementHandle()->Fields();
        // Computed columns are included here, unlike in FTableFields, because they can be read
        // though not written.
        for (Integer i = 0; i < f.Count(); ++i)
            if (f[i].RelationName() == FTable && !f[i].FieldName().isEmpty())
                cols << f[i].FieldName();
        text = fb::GenerateRefreshSql(FTable, cols, FKeys);
        KeepGeneratedSql(FRefreshSQL.get(), text);
    }
    const TpFIBQueryOptions trim =
        FOptions.Contains(poTrimCharFields) ? TpFIBQueryOptions{qoTrimCharFields} : TpFIBQueryOptions();
    // Options and text are set only when one of them differs, so repeated refreshes leave the
    // query as it is.
    if (FQRefresh->SQL()->Text() != text || FQRefresh->Options() != trim) {
        FQRefresh->SetOptions(trim);
        FQRefresh->SQL()->SetText(text);
    }
    FQRefresh->SetDatabase(FDatabase);
    FQRefresh->SetTransaction(UpdateTransaction());
    // After a post the keys to look for are the new ones.
    TFIBXSQLDA *params = FQRefresh->Params();
    for (Integer i = 0; i < params->Count(); ++i) {
        TFIBXSQLVAR *p = params->Vars(i);
        QString name = p->Name();
        if (name.startsWith(QLatin1String("OLD_"), Qt::CaseInsensitive) ||
            name.startsWith(QLatin1String("NEW_"), Qt::CaseInsensitive))
            name = name.mid(4);
        TField *fld = FindField(name);
        // A parameter that matches no field becomes null here, whereas SetStatementParams raises
        // an error.
        p->SetValue(fld ? fld->Value() : QVariant());
    }
    FQRefresh->SetGoToFirstRecordOnExecute(true);
    FQRefresh->ExecQuery();
    if (FQRefresh->Eof()) {
        FQRefresh->Close();
        return false;
    }
    Row &r = FRows[size_t(index)];
    // Starting from the present values keeps those columns that the refresh query does not return.
    std::vector<TFieldValue> values = DecodeValues(r);
    TFIBXSQLDA *rf = FQRefresh->Fields();
    for (Integer i = 0; i < rf->Count(); ++i) {
        TField *fld = FindField(rf->Vars(i)->Name());
        // Calculated and lookup fields are not part of the stored row, so a result column of the
        // same name is ignored.
        if (fld && fld->FieldKind() == fkData && fld->Slot() >= 0 && size_t(fld->Slot()) < values.size())
            values[size_t(fld->Slot())] = rf->Vars(i)->Value();
    }
    r.Values = std::make_unique<std::vector<TFieldValue>>(std::move(values));
    r.Offset = -1;
    FQRefresh->Close();
    return true;
}

// Defaults come first, then the generated key, and the inherited step last, so that whatever it
// runs already sees both and may overwrite them.
void TFIBCustomDataSet::DoOnNewRecord() {
    if (FPrepareOptions.Contains(pfImportDefaultValues))
        ApplyDefaultValues();
    if (FAutoUpdateOptions->WhenGetGenID() == wgOnNewRecord && !FAutoUpdateOptions->GeneratorName().isEmpty() &&
        !FAutoUpdateOptions->KeyFields().isEmpty()) {
        // One generator number is drawn, for the first key field: with "ID;LINE_NO" only ID is
        // filled.
        TField *key = FieldByName(FAutoUpdateOptions->KeyFields().split(QLatin1Char(';')).front().trimmed());
        key->SetAsLargeInt(FDatabase->Gen_Id(FAutoUpdateOptions->GeneratorName(),
                                             FAutoUpdateOptions->GeneratorStep(), UpdateTransaction()));
    }
    TDataSet::DoOnNewRecord();
}

// Wraps one database change in the update events. Without a handler the action stays uaApply and
// exec runs. The function returns normally both after a successful run and when a handler chose
// uaSkip or uaApplied, and the caller then goes on to update the cache.
template <class F> void TFIBCustomDataSet::UpdateWithEvents(TUpdateKind kind, F exec) {
    TFIBUpdateAction action = uaApply;
    if (OnUpdateRecord.Callable())
        OnUpdateRecord(this, kind, action);
    switch (action) {
    case uaFail:
        DatabaseError(QStringLiteral("Update failed"), Name());
    case uaAbort:
        throw EAbort(QString());
    case uaSkip:
    case uaApplied:
        return;
    default:
        break;
    }
    // Each uaRetry runs exec again from its start, including the update objects, so exec must
    // reset any state it keeps. Errors other than EFIBError leave the loop without asking the
    // handler.
    for (;;) {
        try {
            exec();
            break;
        } catch (EFIBError &e) {
            if (!OnUpdateError.Callable())
                throw;
            // A handler that leaves the action alone lets the original error through.
            TFIBUpdateAction a = uaFail;
            OnUpdateError(this, &e, kind, a);
            if (a == uaRetry)
                continue;
            if (a == uaSkip || a == uaApplied)
                return;
            if (a == uaAbort)
                throw EAbort(e.Message());
            throw;
        }
    }
    bool resume = true;
    AfterUpdateRecord(this, kind, resume);
}

void TFIBCustomDataSet::InternalEdit() {
    const TFIBErrorSender sender(this);
    // With cached updates nothing goes to the server until they are applied, so no lock is taken
    // at edit time.
    if (!FOptions.Contains(poProtectedEdit) || FCachedUpdates)
        return;
    for (;;) {
        QString message;
        const TLockStatus status = LockRecord(message);
        if (status == lsSuccess)
            return;
        // Unless the handler picks retry or abort, the edit is refused with the message LockRecord
        // supplied.
        TDataAction action = daFail;
        OnLockError(this, status, message, action);
        if (action == daRetry)
            continue;
        if (action == daAbort)
            throw EAbort(QString());
        DatabaseError(message, Name());
    }
}

// Locks the current record for this edit by updating its key to itself in the update transaction; the lock
// holds until that transaction ends.
TLockStatus TFIBCustomDataSet::LockRecord(QString &message) {
    EnsureModifySql();
    if (FTable.isEmpty() || FKeys.isEmpty()) {
        message = QStringLiteral("Cannot lock the record: the table has no key");
        return lsUnknownError;
    }
    QStringList sets, where;
    for (qsizetype i = 0; i < FKeys.size(); ++i) {
        const QString k = fb::QuoteIdentifier(FKeys[i]);
        // For table ORDERS with key ID this builds UPDATE ORDERS SET ID = ID WHERE ID =
        // :LOCK_KEY_0. Further keys are numbered 1, 2 and so on.
        sets << k + QStringLiteral(" = ") + k;
        where << k + QStringLiteral(" = :LOCK_KEY_%1").arg(i);
    }
    TFIBQuery q(nullptr);
    q.SetDatabase(FDatabase);
    q.SetTransaction(UpdateTransaction());
    q.SQL()->SetText(QStringLiteral("UPDATE ") + fb::QuoteIdentifier(FTable) + QStringLiteral(" SET ") +
                     sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") +
                     where.join(QStringLiteral(" AND ")));
    bool started = false;
    // The lock lives in the update transaction, so on success that transaction is deliberately
    // left open for the post that follows.
    StartUpdateTransaction(started);
    Integer rows = 0;
    try {
        for (qsizetype i = 0; i < FKeys.size(); ++i)
            q.ParamByName(QStringLiteral("LOCK_KEY_%1").arg(i))->SetValue(FieldByName(FKeys[i])->Value());
        q.ExecQuery();
        rows = q.RowsAffected();
    } catch (EFIBError &e) {
        message = e.Message();
        // Any one of these three codes means another transaction holds or has changed the record,
        // which a handler can answer with a retry. Other errors are reported as unknown.
        for (qint64 code : e.ErrorCodes())
            if (code == isc_lock_conflict || code == isc_update_conflict || code == isc_deadlock)
                return lsDeadLock;
        return lsUnknownError;
    }
    // Exactly one row must be hit: 0 means the record is gone, and 2 or more mean the key does not
    // identify a single record.
    if (rows == 0) {
        message = QStringLiteral("Cannot lock the record: it was deleted by another user");
        return lsNotExist;
    }
    if (rows > 1) {
        message = QStringLiteral("Cannot lock the record: its key is not unique");
        return lsMultiply;
    }
    return lsSuccess;
}

void TFIBCustomDataSet::InternalPost() {
    const TFIBErrorSender sender(this);
    CheckBiDirectional();
    EnsureModifySql();
    TRecBuf *buf = ActiveBuffer();
    const bool inserting = State() == dsInsert;
    if (inserting && FAutoUpdateOptions->WhenGetGenID() == wgBeforePost &&
        !FAutoUpdateOptions->GeneratorName().isEmpty() && !FAutoUpdateOptions->KeyFields().isEmpty()) {
        TField *key = FieldByName(FAutoUpdateOptions->KeyFields().split(QLatin1Char(';')).front().trimmed());
        // A key already entered by the user or set in an event is kept, and no generator number is
        // used up for it.
        if (key->IsNull())
            key->SetAsLargeInt(FDatabase->Gen_Id(FAutoUpdateOptions->GeneratorName(),
                                                 FAutoUpdateOptions->GeneratorStep(), UpdateTransaction()));
    }
    if (FCachedUpdates) {
        // Only the first FColumns.size() values belong to a cached row; anything the buffer holds
        // after them is cut off.
        std::vector<TFieldValue> values(buf->Values.begin(),
                                        buf->Values.begin() + std::min<size_t>(buf->Values.size(), FColumns.size()));
        if (inserting) {
            // The new row goes in at the cursor. A cursor of -1 gives position 0, and one past the
            // end is brought back to the end.
            const Integer index = FCursor < 0 ? 0 : std::min<Integer>(FCursor, Integer(FRows.size()));
            FRows.insert(FRows.begin() + index,
                         Row{FNextId++, -1, std::make_unique<std::vector<TFieldValue>>(std::move(values)),
                             Status::Inserted, nullptr});
            InvalidateIndex();
            FCursor = index;
        } else if (FCursor >= 0 && FCursor < Integer(FRows.size())) {
            Row &r = FRows[size_t(FCursor)];
            // Original is taken at the first change only. A second edit must not replace it, or
            // cancelling would return to the first edit instead of the server's values. An
            // inserted row stays Inserted when edited, as it still needs an INSERT.
            if (r.State == Status::Unmodified) {
                r.Original = std::make_unique<std::vector<TFieldValue>>(DecodeValues(r));
                r.State = Status::Modified;
            }
            r.Values = std::make_unique<std::vector<TFieldValue>>(std::move(values));
            r.Offset = -1;
        }
        KeepSorted();
        return;
    }
    QString text = ModifyText(inserting, false);
    // A key the server gives (a trigger, a default) is known at once: the insert returns the key columns.
    const bool returning = inserting && !FKeys.isEmpty() && IsPlainInsert(text);
    // With key ID, an insert ending in "VALUES (...);" becomes "VALUES (...) RETURNING ID". The
    // semicolon has to go first, because the clause cannot follow it.
    if (returning) {
        QStringList keys;
        for (const QString &k : FKeys)
            keys << fb::QuoteIdentifier(k);
        text = text.trimmed();
        if (text.endsWith(QLatin1Char(';')))
            text.chop(1);
        text += QStringLiteral(" RETURNING ") + keys.join(QStringLiteral(", "));
    }
    TFIBQuery *q = inserting ? FQInsert : FQUpdate;
    if (q->SQL()->Text() != text)
        q->SQL()->SetText(text);
    bool started = false, executed = false;
    StartUpdateTransaction(started);
    try {
        UpdateWithEvents(inserting ? ukInsert : ukModify, [&] {
            RunUpdateObjects(inserting ? ukInsert : ukModify, true, nullptr, nullptr);
            // A retry enters here again, so the mark of an earlier attempt must be cleared before
            // the statement runs.
            executed = false;
            ExecModify(q, *buf, nullptr);
            executed = true;
            if (!inserting)
                CheckRowFound(q, false);
            RunUpdateObjects(inserting ? ukInsert : ukModify, false, nullptr, nullptr);
        });
    } catch (...) {
        EndUpdateTransaction(started, false);
        throw;
    }
    // If a handler skipped the statement, the query holds no result of this post, and its fields
    // must not be read. The returned keys go into the buffer before it is copied below, so both
    // the cached row and RefreshRow use them.
    if (returning && executed) {
        TFIBXSQLDA *rf = q->Fields();
        for (Integer i = 0; i < rf->Count(); ++i) {
            TField *fld = FindField(rf->Vars(i)->Name());
            if (fld && fld->FieldKind() == fkData && fld->Slot() >= 0 && size_t(fld->Slot()) < buf->Values.size())
                buf->Values[size_t(fld->Slot())] = rf->Vars(i)->Value();
        }
    }
    // The posted values become the cached row.
    std::vector<TFieldValue> values(buf->Values.begin(),
                                    buf->Values.begin() + std::min<size_t>(buf->Values.size(), FColumns.size()));
    Integer index;
    if (inserting) {
        index = FCursor < 0 ? 0 : std::min<Integer>(FCursor, Integer(FRows.size()));
        FRows.insert(FRows.begin() + index, Row{FNextId++, -1,
                                                std::make_unique<std::vector<TFieldValue>>(std::move(values)),
                                                Status::Unmodified, nullptr});
        // The insertion shifts the rows behind it, so the index no longer matches their positions.
        // Replacing an existing row's values moves nothing.
        InvalidateIndex();
        FCursor = index;
    } else {
        index = FCursor;
        if (index >= 0 && index < Integer(FRows.size())) {
            FRows[size_t(index)].Values = std::make_unique<std::vector<TFieldValue>>(std::move(values));
            FRows[size_t(index)].Offset = -1;
        }
    }
    // An inserted row is read again by its key: what triggers and defaults gave it is what the cache shows.
    if ((FOptions.Contains(poRefreshAfterPost) || (returning && executed)) && index >= 0 && index < Integer(FRows.size()))
        RefreshRow(index, *buf);
    // The transaction ends only after the refresh, which therefore reads the new record in the
    // transaction that wrote it, where it is visible before any commit.
    EndUpdateTransaction(started, true);
    // The counter rises by one for a direct insert and falls by one for a direct delete. Cached
    // changes do not touch it.
    if (inserting)
        ++FServerDelta;
    KeepSorted();
    DetailChanged();
}

QString TFIBCustomDataSet::ModifyText(bool inserting, bool deleting) {
    EnsureModifySql();
    QString text = deleting ? FDeleteSQL->Text() : (inserting ? FInsertSQL->Text() : FUpdateSQL->Text());
    // A statement written by hand is used as it is and needs neither a table nor keys.
    if (!text.trimmed().isEmpty())
        return text;
    // An insert can be generated without keys, but an update or delete would have nothing to find
    // its record by.
    if (FTable.isEmpty() || (!inserting && FKeys.isEmpty()))
        DatabaseError(deleting    ? QStringLiteral("Cannot delete: DeleteSQL is empty")
                      : inserting ? QStringLiteral("Cannot insert: InsertSQL is empty")
                                  : QStringLiteral("Cannot update: UpdateSQL is empty"),
                      Name());
    text = deleting    ? fb::GenerateDeleteSql(FTable, FKeys)
           : inserting ? fb::GenerateInsertSql(FTable, FTableFields)
                       : fb::GenerateUpdateSql(FTable, FTableFields, FKeys);
    KeepGeneratedSql(deleting ? FDeleteSQL.get() : inserting ? FInsertSQL.get() : FUpdateSQL.get(), text);
    return text;
}

// AutoReWriteSqls: a generated statement is written into its empty property, and forgotten again when SelectSQL
// changes (unless someone has edited it since).
void TFIBCustomDataSet::KeepGeneratedSql(TStringList *Target, const QString &Text) {
    if (!FAutoUpdateOptions->AutoReWriteSqls())
        return;
    Target->SetText(Text);
    // The text is read back from the list, which may hold it with other line ends than Text. A
    // later comparison with this copy then shows whether someone has edited it.
    FWrittenSqls.emplace_back(Target, Target->Text());
}

void TFIBCustomDataSet::InternalDelete() {
    const TFIBErrorSender sender(this);
    CheckBiDirectional();
    if (FCachedUpdates) {
        if (FCursor >= 0 && FCursor < Integer(FRows.size())) {
            Row &r = FRows[size_t(FCursor)];
            // The server never saw an inserted row, so it is simply dropped. Any other row stays
            // in FRows, marked Deleted, because ApplyUpdates still needs its values to delete the
            // record.
            if (r.State == Status::Inserted) {
                FRows.erase(FRows.begin() + FCursor);
                InvalidateIndex();
            } else {
                // A row edited before keeps its first Original, so OLD_ parameters still match
                // what the server holds.
                if (!r.Original)
                    r.Original = std::make_unique<std::vector<TFieldValue>>(DecodeValues(r));
                r.State = Status::Deleted;
            }
        }
        return;
    }
    const QString text = ModifyText(false, true);
    if (FQDelete->SQL()->Text() != text)
        FQDelete->SQL()->SetText(text);
    bool started = false;
    StartUpdateTransaction(started);
    try {
        UpdateWithEvents(ukDelete, [&] {
            RunUpdateObjects(ukDelete, true, nullptr, nullptr);
            ExecModify(FQDelete, *ActiveBuffer(), nullptr);
            // With poRefreshDeletedRecord a record the server kept is looked for again below instead.
            if (!FOptions.Contains(poRefreshDeletedRecord))
                CheckRowFound(FQDelete, true);
            RunUpdateObjects(ukDelete, false, nullptr, nullptr);
        });
    } catch (...) {
        EndUpdateTransaction(started, false);
        throw;
    }
    // A record the server kept (a trigger refused to delete it) stays (poRefreshDeletedRecord).
    const bool kept = FOptions.Contains(poRefreshDeletedRecord) && FCursor >= 0 &&
                      FCursor < Integer(FRows.size()) && RefreshRow(FCursor, *ActiveBuffer());
    // The row leaves the cache only after the statement has succeeded; an error above keeps it in
    // place.
    if (!kept && FCursor >= 0 && FCursor < Integer(FRows.size())) {
        FRows.erase(FRows.begin() + FCursor);
        InvalidateIndex();
        --FServerDelta;
    }
    // As in InternalPost, the commit waits until RefreshRow has looked for the record in the same
    // transaction.
    EndUpdateTransaction(started, true);
    DetailChanged();
}
