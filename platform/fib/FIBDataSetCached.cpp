/*
 * Keeps changes to rows in memory and later either sends them to the database or takes them back.
 * A row's State says which statement it needs, and Original holds the values a changed or deleted
 * row had before. ApplyUpdates runs the statements for the changed rows inside the update
 * transaction, and then CommitUpdToCach clears the marks. The cache is touched only after the
 * database step has succeeded, so after an error the changes are still pending and can be applied
 * again or cancelled.
 */
#include "platform/fib/FIBDataSet.h"
#include "platform/fib/FIBDataSetsContainer.h"

#include "platform/fib/FbSqlGen.h"
#include "platform/fib/pFIBUpdateObject.h"
#include "platform/fib/FbText.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>

QV_UNIT(FIBDataSet)

// ---------------------------------------------------------------- cached updates

void TFIBCustomDataSet::SetCachedUpdates(bool v) {
    if (v == FCachedUpdates)
        return;
    // Leaving cached mode with changes pending discards them; a caller who wants them written
    // calls ApplyUpdates first.
    if (!v && UpdatesPending())
        CancelUpdates();
    FCachedUpdates = v;
}

bool TFIBCustomDataSet::UpdatesPending() const {
    return std::any_of(FRows.begin(), FRows.end(), [](const Row &r) { return r.State != Status::Unmodified; });
}

void TFIBCustomDataSet::SetParamsFromValues(TFIBQuery *q, const std::vector<TFieldValue> &now,
                                            const std::vector<TFieldValue> &old) {
    TFIBXSQLDA *params = q->Params();
    for (Integer i = 0; i < params->Count(); ++i) {
        TFIBXSQLVAR *p = params->Vars(i);
        QString name = p->Name();
        bool useOld = false;
        // OLD_ID takes field ID from the old values, while NEW_ID and plain ID take it from the
        // current ones.
        if (name.startsWith(QLatin1String("OLD_"), Qt::CaseInsensitive)) {
            useOld = true;
            name = name.mid(4);
        } else if (name.startsWith(QLatin1String("NEW_"), Qt::CaseInsensitive)) {
            name = name.mid(4);
        }
        TField *f = FindField(name);
        if (!f)
            DatabaseErrorFmt(DBConsts::SFieldNotFound, {name}, Name());
        const std::vector<TFieldValue> &src = useOld ? old : now;
        const Integer slot = f->Slot();
        // A field without a slot, or with one beyond the vector, is sent as null instead of being
        // read out of range.
        p->SetValue(ParamValue(p, f, slot >= 0 && size_t(slot) < src.size() ? src[size_t(slot)] : QVariant()));
    }
}

void TFIBCustomDataSet::ApplyUpdToBase(bool CommitAfter) {
    const TFIBErrorSender sender(this);
    CheckActive();
    CheckBrowseMode();
    bool started = false;
    StartUpdateTransaction(started);
    try {
        for (Row &r : FRows) {
            if (r.State == Status::Unmodified)
                continue;
            const std::vector<TFieldValue> now = DecodeValues(r);
            // An inserted row has no Original, so its OLD_ parameters get the current values.
            const std::vector<TFieldValue> old = r.Original ? *r.Original : now;
            TFIBQuery *q = r.State == Status::Inserted  ? FQInsert
                           : r.State == Status::Deleted ? FQDelete
                                                        : FQUpdate;
            const QString text = ModifyText(r.State == Status::Inserted, r.State == Status::Deleted);
            if (q->SQL()->Text() != text)
                q->SQL()->SetText(text);
            q->SetDatabase(FDatabase);
            q->SetTransaction(UpdateTransaction());
            const TUpdateKind kind = r.State == Status::Inserted  ? ukInsert
                                     : r.State == Status::Deleted ? ukDelete
                                                                  : ukModify;
            RunUpdateObjects(kind, true, &now, &old);
            SetParamsFromValues(q, now, old);
            q->ExecQuery();
            RunUpdateObjects(kind, false, &now, &old);
        }
    } catch (...) {
        // The rollback happens only if the transaction was started here; otherwise its owner
        // decides. Row states are unchanged either way.
        EndUpdateTransaction(started, false);
        throw;
    }
    TFIBTransaction *tr = UpdateTransaction();
    if (CommitAfter && tr->InTransaction())
        tr == FTransaction ? tr->CommitRetaining() : tr->Commit();
}

void TFIBCustomDataSet::CommitUpdToCach() {
    // Going from the last row to the first lets a row be erased without shifting those still to be
    // visited.
    for (size_t i = FRows.size(); i-- > 0;) {
        Row &r = FRows[i];
        if (r.State == Status::Deleted) {
            FRows.erase(FRows.begin() + qsizetype(i));
            continue;
        }
        r.State = Status::Unmodified;
        r.Original.reset();
    }
    InvalidateIndex();
}

void TFIBCustomDataSet::ApplyUpdates() {
    ApplyUpdToBase(true);
    CommitUpdToCach();
}

void TFIBCustomDataSet::CancelUpdates() {
    if (!Active())
        return;
    if (State() == dsEdit || State() == dsInsert)
        Cancel();
    for (size_t i = FRows.size(); i-- > 0;) {
        Row &r = FRows[i];
        switch (r.State) {
        case Status::Inserted:
            FRows.erase(FRows.begin() + qsizetype(i));
            continue;
        case Status::Modified:
        case Status::Deleted:
            // The first values move back into the row, and Offset -1 goes with a row that holds
            // its own Values.
            if (r.Original) {
                r.Values = std::move(r.Original);
                r.Offset = -1;
            }
            break;
        default:
            break;
        }
        r.State = Status::Unmodified;
        r.Original.reset();
    }
    InvalidateIndex();
    // Removing inserted rows can leave the cursor past the end: position 4 with three rows left
    // becomes 2, and with no rows it becomes -1.
    if (FCursor >= Integer(FRows.size()))
        FCursor = Integer(FRows.size()) - 1;
    CursorPosChanged();
    Resync(TResyncMode());
}
