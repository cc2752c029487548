#pragma once
// The dataset layer's enumerations and small value types.
#include "platform/classes/Classes.h"

#include <QByteArray>
#include <QVariant>

QV_ENUM(TDataSetState, dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey, dsCalcFields, dsFilter, dsNewValue,
        dsOldValue, dsCurValue, dsBlockRead, dsInternalCalc, dsOpening)

QV_ENUM(TFieldType, ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD,
        ftDate, ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic, ftFmtMemo,
        ftParadoxOle, ftDBaseOle, ftTypedBinary, ftCursor, ftFixedChar, ftWideString, ftLargeint, ftADT, ftArray,
        ftReference, ftDataSet, ftOraBlob, ftOraClob, ftVariant, ftInterface, ftIDispatch, ftGuid, ftTimeStamp,
        ftFMTBcd)

QV_ENUM(TFieldKind, fkData, fkCalculated, fkLookup, fkInternalCalc, fkAggregate)

QV_ENUM(TDataAction, daFail, daAbort, daRetry)

QV_ENUM(TLocateOption, loCaseInsensitive, loPartialKey)
QV_SET(TLocateOptions, TLocateOption)

QV_ENUM(TFilterOption, foCaseInsensitive, foNoPartialCompare)
QV_SET(TFilterOptions, TFilterOption)

QV_ENUM(TResyncModeItem, rmExact, rmCenter)
QV_SET(TResyncMode, TResyncModeItem)

QV_ENUM(TUpdateKind, ukModify, ukInsert, ukDelete)
QV_SET(TUpdateKinds, TUpdateKind)

QV_ENUM(TParamType, ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult)

// What a dataset tells its data sources and links.
enum TDataEvent {
    deFieldChange,
    deRecordChange,
    deDataSetChange,
    deDataSetScroll,
    deLayoutChange,
    deUpdateRecord,
    deUpdateState,
    deCheckBrowseMode,
    dePropertyChange,
    deFieldListChange,
    deFocusControl,
    deParentScroll,
    deConnectChange,
    deReconcileError,
    deDisabledStateChange
};

enum TGetMode { gmCurrent, gmNext, gmPrior };
enum TGetResult { grOK, grBOF, grEOF, grError };
enum TBookmarkFlag { bfCurrent, bfBOF, bfEOF, bfInserted };

// A bookmark is opaque bytes; empty means none.
using TBookmark = QByteArray;
using TBookmarkStr = QByteArray;

// The value type fields keep in record buffers: an invalid QVariant is NULL.
using TFieldValue = QVariant;

// True for the states in which field values may be written.
inline bool IsWriteState(TDataSetState s) {
    return s == dsEdit || s == dsInsert || s == dsSetKey || s == dsCalcFields || s == dsFilter || s == dsNewValue ||
           s == dsInternalCalc;
}
