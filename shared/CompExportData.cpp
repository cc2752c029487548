/*
 * Builds four ordered class lists for the data pages, each returned by value as a new vector on
 * every call. The functions keep no state and do not depend on each other. The position of a class
 * in its vector is its place in the run, so order matters as much as content.
 */
#include "shared/CompExportData.h"

#include "platform/db/DBCtrls.h"
#include "platform/db/DBLookup.h"
#include "platform/db/DataLinks.h"
#include "platform/db/Dbf.h"
#include "platform/db/Fields.h"
#include "platform/fib/FIBDataSet.h"
#include "platform/fib/FIBDatabase.h"
#include "platform/fib/FIBQuery.h"
#include "platform/fib/FIBSQLMonitor.h"
#include "platform/fib/SIBEventAlerter.h"
#include "platform/fib/pFIBErrorHandler.h"
#include "platform/fib/pFIBScripter.h"
#include "platform/fib/pFIBUpdateObject.h"

// Holds 30 classes, from TField to TAggregateField. Code that appends another run behind this one
// gets its numbers from this length, so an insertion moves them.
std::vector<TClass> CompExportDataFieldClasses() {
    return {TField::ClassInfo(),         TStringField::ClassInfo(),    TWideStringField::ClassInfo(),
            TGuidField::ClassInfo(),     TNumericField::ClassInfo(),   TIntegerField::ClassInfo(),
            TSmallintField::ClassInfo(), TLargeintField::ClassInfo(),  TWordField::ClassInfo(),
            TAutoIncField::ClassInfo(),  TFloatField::ClassInfo(),     TCurrencyField::ClassInfo(),
            TBCDField::ClassInfo(),      TBooleanField::ClassInfo(),   TDateTimeField::ClassInfo(),
            TDateField::ClassInfo(),     TTimeField::ClassInfo(),      TBinaryField::ClassInfo(),
            TBytesField::ClassInfo(),    TVarBytesField::ClassInfo(),  TBlobField::ClassInfo(),
            TMemoField::ClassInfo(),     TGraphicField::ClassInfo(),   TObjectField::ClassInfo(),
            TADTField::ClassInfo(),      TArrayField::ClassInfo(),     TDataSetField::ClassInfo(),
            TReferenceField::ClassInfo(), TVariantField::ClassInfo(),  TAggregateField::ClassInfo()};
}

// Holds 15 classes. Placed behind the 30 dataset fields, the first of them would be entry 31 of
// the joined run.
std::vector<TClass> CompExportFIBFieldClasses() {
    return {TFIBStringField::ClassInfo(),   TFIBWideStringField::ClassInfo(), TFIBGuidField::ClassInfo(),
            TFIBIntegerField::ClassInfo(),  TFIBSmallIntField::ClassInfo(),   TFIBLargeIntField::ClassInfo(),
            TFIBFloatField::ClassInfo(),    TFIBBCDField::ClassInfo(),        TFIBBooleanField::ClassInfo(),
            TFIBDateTimeField::ClassInfo(), TFIBDateField::ClassInfo(),       TFIBTimeField::ClassInfo(),
            TFIBBlobField::ClassInfo(),     TFIBMemoField::ClassInfo(),       TFIBArrayField::ClassInfo()};
}

// Holds 12 classes: the data source and the Dbf table come first, then the controls, with the two
// lookup controls last.
std::vector<TClass> CompExportDataControlClasses() {
    return {TDataSource::ClassInfo(),      TDbf::ClassInfo(),          TDBEdit::ClassInfo(),
            TDBText::ClassInfo(),          TDBCheckBox::ClassInfo(),   TDBComboBox::ClassInfo(),
            TDBListBox::ClassInfo(),       TDBRadioGroup::ClassInfo(), TDBMemo::ClassInfo(),
            TDBNavigator::ClassInfo(),     TDBLookupListBox::ClassInfo(), TDBLookupComboBox::ClassInfo()};
}

// Holds 10 classes, with the database, dataset and transaction first and the event alerter last.
std::vector<TClass> CompExportFIBPlusClasses() {
    return {TpFIBDatabase::ClassInfo(),     TpFIBDataSet::ClassInfo(),      TpFIBTransaction::ClassInfo(),
            TpFIBQuery::ClassInfo(),        TpFIBStoredProc::ClassInfo(),   TpFIBUpdateObject::ClassInfo(),
            TpFibErrorHandler::ClassInfo(), TpFIBScripter::ClassInfo(),     TFIBSQLLogger::ClassInfo(),
            TSIBfibEventAlerter::ClassInfo()};
}
