// Report datasets.
#include "platform/report/ReportData.h"

#include "platform/classes/Filer.h"
#include "platform/db/DataLinks.h"
#include "platform/db/DataSet.h"
#include "platform/fib/FIBDataSet.h"
#include "platform/fib/FIBDatabase.h"

#include <algorithm>
#include <vector>

// Supplies the rows that data bands run over. TfrDataset keeps the row number, range limits and
// events, and leaves the actual moves to Do... methods, which TfrDBDataSet passes on to a
// TDataSet; TfrFIBQuery brings its own query for that. A run needs Init before First, because
// moves on a closed dataset do nothing, then Eof before each row and Next after it, and Exit at
// the end. A shared list of live datasets lets Find reach those outside the owner chain.
QV_UNIT(FR_DBSet)

namespace {
// Being local, the list is built on first use, whatever the start order of other units. It holds
// bare pointers that the constructor adds and the destructor removes.
std::vector<TfrDataset *> &AllDatasets() {
    static std::vector<TfrDataset *> list;
    return list;
}
} // namespace

QV_PUBLISHED(TfrDataset) {
    P.Enum("RangeBegin", &TfrDataset::RangeBegin, &TfrDataset::SetRangeBegin, rbFirst);
    P.Enum("RangeEnd", &TfrDataset::RangeEnd, &TfrDataset::SetRangeEnd, reLast);
    P.Int("RangeEndCount", &TfrDataset::RangeEndCount, &TfrDataset::SetRangeEndCount, 0);
    P.Event("OnCheckEOF", &TfrDataset::OnCheckEOF);
    P.Event("OnFirst", &TfrDataset::OnFirst);
    P.Event("OnNext", &TfrDataset::OnNext);
}

TfrDataset::TfrDataset(TComponent *AOwner) : TComponent(AOwner) {
    AllDatasets().push_back(this);
}

TfrDataset::~TfrDataset() {
    auto &all = AllDatasets();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

// Rows count from 1. Unless the range begins at the first row, the cursor stays where it is and
// that row becomes number 1.
void TfrDataset::First() {
    FRecNo = 1;
    if (FRangeBegin == rbFirst)
        DoFirst();
    if (OnFirst)
        OnFirst(this);
}

void TfrDataset::Next() {
    ++FRecNo;
    DoNext();
    if (OnNext)
        OnNext(this);
}

bool TfrDataset::Prior() {
    // Row 1 is the lower limit even when the range began in the middle of the data, so stepping
    // back never leaves the range.
    if (FRecNo <= 1 || !DoPrior())
        return false;
    --FRecNo;
    if (OnPrior)
        OnPrior(this);
    return true;
}

bool TfrDataset::Eof() {
    // With reCount and a count of 3, rows 1 to 3 pass and row number 4 ends the run; a count of 0
    // ends it at once. reCurrent gives a single row. The data can still end the run earlier, and
    // OnCheckEOF is asked last.
    bool eof = FRangeEnd == reCurrent ? FRecNo > 1 : FRangeEnd == reCount ? FRecNo > FRangeEndCount : false;
    if (!eof)
        eof = DoEof();
    if (OnCheckEOF)
        OnCheckEOF(this, eof);
    return eof;
}

TField *TfrDataset::FindField(const QString &Name) const {
    TDataSet *ds = DataSetObject();
    return ds ? ds->FindField(Name) : nullptr;
}

TfrDataset *TfrDataset::Find(const QString &Name, TComponent *Owner) {
    if (Name.isEmpty())
        return nullptr;
    // "Form1.Orders": the part after the owner's name.
    QString name = Name;
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot >= 0)
        name = name.mid(dot + 1);
    // A template may name either the report dataset or the TDataSet behind it; the first component
    // matching either way wins.
    const auto matches = [&](TfrDataset *d) {
        if (d->Name().compare(name, Qt::CaseInsensitive) == 0)
            return true;
        TDataSet *ds = d->DataSetObject();
        return ds && ds->Name().compare(name, Qt::CaseInsensitive) == 0;
    };
    // The nearest first: the report's own queries, then its form's datasets, and so up the owners.
    for (TComponent *o = Owner; o; o = o->Owner())
        for (Integer i = 0; i < o->ComponentCount(); ++i)
            if (auto *d = dynamic_cast<TfrDataset *>(o->Components(i)); d && matches(d))
                return d;
    // Last resort, in creation order: this also finds datasets that have no owner or belong to
    // another form.
    for (TfrDataset *d : AllDatasets())
        if (matches(d))
            return d;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------------------------
QV_PUBLISHED(TfrDBDataSet) {
    P.Object("DataSet", &TfrDBDataSet::DataSet, &TfrDBDataSet::SetDataSet);
    P.Object("DataSource", &TfrDBDataSet::DataSource, &TfrDBDataSet::SetDataSource);
    P.Bool("OpenDataSource", &TfrDBDataSet::OpenDataSource, &TfrDBDataSet::SetOpenDataSource, true);
    P.Bool("CloseDataSource", &TfrDBDataSet::CloseDataSource, &TfrDBDataSet::SetCloseDataSource, false);
}

TfrDBDataSet::TfrDBDataSet(TComponent *AOwner) : TfrDataset(AOwner) {}

// The setters withdraw the free notifications, so neither component later notifies a destroyed
// object.
TfrDBDataSet::~TfrDBDataSet() {
    SetDataSet(nullptr);
    SetDataSource(nullptr);
}

void TfrDBDataSet::SetDataSet(TDataSet *v) {
    if (v == FDataSet)
        return;
    if (FDataSet)
        FDataSet->RemoveFreeNotification(this);
    FDataSet = v;
    if (FDataSet)
        FDataSet->FreeNotification(this);
}

void TfrDBDataSet::SetDataSource(TDataSource *v) {
    if (v == FDataSource)
        return;
    if (FDataSource)
        FDataSource->RemoveFreeNotification(this);
    FDataSource = v;
    if (FDataSource)
        FDataSource->FreeNotification(this);
}

void TfrDBDataSet::Notification(TComponent *AComponent, TOperation Operation) {
    TfrDataset::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    if (AComponent == FDataSet)
        SetDataSet(nullptr);
    if (AComponent == FDataSource)
        SetDataSource(nullptr);
}

// DataSet wins over DataSource. The source is asked on every call, so giving it another dataset
// takes effect at once.
TDataSet *TfrDBDataSet::DataSetObject() const {
    if (FDataSet)
        return FDataSet;
    return FDataSource ? FDataSource->DataSet() : nullptr;
}

void TfrDBDataSet::Init() {
    FOpenedHere = false;
    TDataSet *ds = DataSetObject();
    if (ds && !ds->Active() && FOpenDataSource) {
        ds->Open();
        FOpenedHere = true;
    }
}

// CloseDataSource alone decides: when set, a dataset that was already open before the run is
// closed too; when not, one opened by Init stays open.
void TfrDBDataSet::Exit() {
    TDataSet *ds = DataSetObject();
    if (ds && FCloseDataSource && (FOpenedHere || ds->Active()))
        ds->Close();
    FOpenedHere = false;
}

void TfrDBDataSet::DoFirst() {
    if (TDataSet *ds = DataSetObject(); ds && ds->Active())
        ds->First();
}

void TfrDBDataSet::DoNext() {
    if (TDataSet *ds = DataSetObject(); ds && ds->Active())
        ds->Next();
}

// True means the move was requested, not that an earlier row existed; the row number check in
// TfrDataset::Prior stops at the start.
bool TfrDBDataSet::DoPrior() {
    TDataSet *ds = DataSetObject();
    if (!ds || !ds->Active())
        return false;
    ds->Prior();
    return true;
}

// A missing or closed dataset counts as ended, so its band gets no rows instead of an error.
bool TfrDBDataSet::DoEof() {
    TDataSet *ds = DataSetObject();
    return !ds || !ds->Active() || ds->Eof() || ds->IsEmpty();
}

// ---------------------------------------------------------------------------------------------------------------
QV_PUBLISHED(TfrUserDataset) {
    P.Event("OnPrior", &TfrUserDataset::OnPrior);
}

TfrUserDataset::TfrUserDataset(TComponent *AOwner) : TfrDataset(AOwner) {
    // The range ends by count here, so RangeEndCount must be set: at 0, row 1 is already past the
    // end.
    SetRangeEnd(reCount);
}

// ---------------------------------------------------------------------------------------------------------------
QV_PUBLISHED(TfrFIBQuery) {
    P.Object("Database", &TfrFIBQuery::Database, &TfrFIBQuery::SetDatabase);
    P.Object("SQL", &TfrFIBQuery::SQL, &TfrFIBQuery::SetSQL);
    P.Str("DatabaseName", &TfrFIBQuery::DatabaseName, &TfrFIBQuery::SetDatabaseName);
}

// The query is owned as a component of this object and freed with it, after the base destructor
// has let go of it.
TfrFIBQuery::TfrFIBQuery(TComponent *AOwner) : TfrDBDataSet(AOwner), FQuery(new TpFIBDataSet(this)) {
    SetDataSet(FQuery);
    SetCloseDataSource(true);
}

TfrFIBQuery::~TfrFIBQuery() = default;

TFIBDatabase *TfrFIBQuery::Database() const {
    return FQuery->Database();
}
void TfrFIBQuery::SetDatabase(TFIBDatabase *v) {
    FQuery->SetDatabase(v);
}
TStrings *TfrFIBQuery::SQL() const {
    return FQuery->SelectSQL();
}

QString TfrFIBQuery::DatabaseName() const {
    // A stored name is returned even when a database is assigned; the database's own name only
    // fills in for an empty one.
    if (FDatabaseName.isEmpty() && Database())
        return Database()->Name();
    return FDatabaseName;
}

void TfrFIBQuery::Init() {
    // The name is resolved only when no database is assigned, searching from the owner upwards, so
    // the nearest match wins. This must precede the inherited Init, which opens the query. The
    // break leaves only the inner loop; the outer one stops because Database() is now set.
    if (!Database() && !FDatabaseName.isEmpty()) {
        for (TComponent *o = Owner(); o && !Database(); o = o->Owner())
            for (Integer i = 0; i < o->ComponentCount(); ++i)
                if (auto *db = dynamic_cast<TFIBDatabase *>(o->Components(i));
                    db && db->Name().compare(FDatabaseName, Qt::CaseInsensitive) == 0) {
                    SetDatabase(db);
                    break;
                }
        if (!Database())
            throw EfrError(QStringLiteral("База данных \"%1\" запроса %2 не найдена").arg(FDatabaseName, Name()));
    }
    TfrDBDataSet::Init();
}

// Takes the report's direct components only, in component order; the report keeps ownership.
std::vector<TfrFIBQuery *> frReportQueries(const TfrReport *Report) {
    std::vector<TfrFIBQuery *> out;
    for (Integer i = 0; i < Report->ComponentCount(); ++i)
        if (auto *q = dynamic_cast<TfrFIBQuery *>(Report->Components(i)))
            out.push_back(q);
    return out;
}
void TfrFIBQuery::SetSQL(TStrings *v) {
    FQuery->SetSelectSQL(v);
}

void RegisterReportDataClasses() {
    // Streaming creates components by registered class name, so a new dataset class used in form
    // texts must be added here.
    RegisterClasses({TfrDBDataSet::ClassInfo(), TfrUserDataset::ClassInfo(), TfrFIBQuery::ClassInfo()});
}
