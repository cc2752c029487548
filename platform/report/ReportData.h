#pragma once
// Report datasets: what a data band runs over. A band names its dataset; the name finds a report dataset on the
// report's owner or anywhere in the program (every report dataset is listed while it lives).
#include "platform/report/Report.h"

#include <QString>

class TDataSet;
class TDataSource;
class TField;
class TFIBDatabase;
class TpFIBDataSet;
class TStrings;

QV_ENUM(TfrRangeBegin, rbFirst, rbCurrent)
QV_ENUM(TfrRangeEnd, reLast, reCurrent, reCount)
QV_EVENT(TCheckEOFEvent, void(TObject *, bool &), "procedure(Sender: TObject; var Eof: Boolean)")

class TfrDataset : public TComponent {
    QV_OBJECT(TfrDataset, TComponent)
public:
    explicit TfrDataset(TComponent *AOwner);
    ~TfrDataset() override;

    // Where the rows start and end: from the first row or the current one; to the last, the current one only, or
    // after RangeEndCount rows.
    TfrRangeBegin RangeBegin() const { return FRangeBegin; }
    void SetRangeBegin(TfrRangeBegin v) { FRangeBegin = v; }
    TfrRangeEnd RangeEnd() const { return FRangeEnd; }
    void SetRangeEnd(TfrRangeEnd v) { FRangeEnd = v; }
    Integer RangeEndCount() const { return FRangeEndCount; }
    void SetRangeEndCount(Integer v) { FRangeEndCount = v; }

    // A pass over the rows: Init once, then First, Next ... while not Eof, then Exit.
    virtual void Init() {}
    virtual void Exit() {}
    void First();
    void Next();
    // One row back (group footers are printed on the rows they close); false when the dataset cannot go back.
    bool Prior();
    // After the last row: back onto it when the pass has left it; false when the data already stands there.
    virtual bool BackFromEof() { return Prior(); }
    // Whether Prior can step back at all (a row other than the first provided).
    virtual bool CanGoBack() const { return false; }
    bool Eof();
    // The number of the current row in this pass, from 1.
    Integer RecNo() const { return FRecNo; }

    // The data behind the rows, when there is any (TfrUserDataset has none).
    virtual TDataSet *DataSetObject() const { return nullptr; }
    // A field of the current row; nullptr when there is no such field.
    TField *FindField(const QString &Name) const;

    TNotifyEvent OnFirst, OnNext, OnPrior;
    TCheckEOFEvent OnCheckEOF;

    // A report dataset by name: one of Owner's components first (a report passes itself), then of its owners, then
    // any listed one; a name of a plain dataset (TDataSet) finds the report dataset over it.
    static TfrDataset *Find(const QString &Name, TComponent *Owner);

protected:
    virtual void DoFirst() {}
    virtual void DoNext() {}
    virtual bool DoPrior() { return false; }
    virtual bool DoEof() { return false; }

private:
    TfrRangeBegin FRangeBegin = rbFirst;
    TfrRangeEnd FRangeEnd = reLast;
    Integer FRangeEndCount = 0;
    Integer FRecNo = 0;
};

// Rows of any dataset (FIBPlus ones included), through the dataset itself or a data source.
class TfrDBDataSet : public TfrDataset {
    QV_OBJECT(TfrDBDataSet, TfrDataset)
public:
    explicit TfrDBDataSet(TComponent *AOwner);
    ~TfrDBDataSet() override;
    TDataSet *DataSet() const { return FDataSet; }
    void SetDataSet(TDataSet *v);
    TDataSource *DataSource() const { return FDataSource; }
    void SetDataSource(TDataSource *v);
    // Open a closed dataset for the report, close it again afterwards.
    bool OpenDataSource() const { return FOpenDataSource; }
    void SetOpenDataSource(bool v) { FOpenDataSource = v; }
    bool CloseDataSource() const { return FCloseDataSource; }
    void SetCloseDataSource(bool v) { FCloseDataSource = v; }

    TDataSet *DataSetObject() const override;
    // A dataset at its end still stands on its last row.
    bool BackFromEof() override { return false; }
    bool CanGoBack() const override { return true; }
    void Init() override;
    void Exit() override;

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;
    void DoFirst() override;
    void DoNext() override;
    bool DoPrior() override;
    bool DoEof() override;

private:
    TDataSet *FDataSet = nullptr;
    TDataSource *FDataSource = nullptr;
    bool FOpenDataSource = true, FCloseDataSource = false, FOpenedHere = false;
};

// Rows without data: RangeEndCount rows (RangeEnd reCount) or until OnCheckEOF says so; the program fills the
// values in OnFirst/OnNext through variables or OnGetValue.
class TfrUserDataset : public TfrDataset {
    QV_OBJECT(TfrUserDataset, TfrDataset)
public:
    explicit TfrUserDataset(TComponent *AOwner);

    bool CanGoBack() const override { return bool(OnPrior); }

protected:
    bool DoPrior() override { return bool(OnPrior); }
};

// The FIBPlus add-in: a query the report holds (it owns it), on a database of the program; usable as a report
// dataset by its own name.
class TfrFIBQuery : public TfrDBDataSet {
    QV_OBJECT(TfrFIBQuery, TfrDBDataSet)
public:
    explicit TfrFIBQuery(TComponent *AOwner);
    ~TfrFIBQuery() override;
    TFIBDatabase *Database() const;
    void SetDatabase(TFIBDatabase *v);
    // The database by name, as the template keeps it: found among the components of the report's owner (and their
    // owners) when the query opens without a database set.
    QString DatabaseName() const;
    void SetDatabaseName(const QString &v) { FDatabaseName = v; }
    void Init() override;
    TStrings *SQL() const;
    void SetSQL(TStrings *v);
    TpFIBDataSet *Query() const { return FQuery; }

private:
    TpFIBDataSet *FQuery;
    QString FDatabaseName;
};

// The queries a report holds (its components of that class), in creation order.
std::vector<TfrFIBQuery *> frReportQueries(const TfrReport *Report);

// Registers the dataset classes for streaming.
void RegisterReportDataClasses();
