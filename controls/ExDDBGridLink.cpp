// The data grid's reactions to its dataset: rows from the link's buffered records, the current row, scrolling by
// records, the vertical bar that mirrors the dataset's position, and writing the edit text back.
#include "controls/ExDDBGrid.h"

#include "platform/vcl/WinApi.h"

using namespace ExGrids;
using namespace ExDDBGrid;

// Keeps the grid's rows, current cell, scroll bar and inplace editor in step with the dataset
// behind FGridLink. Full refreshes go through DataChanged, which resizes the rows before it
// updates the bar and the current row, while Scroll shifts the pixels already drawn and
// RecordChanged repaints just the affected columns. Grid rows are link record indexes offset by
// FHeaderRowCount. FEditorText is the shared edit text: it is compared with the selected field to
// decide whether the editor is stale, and UpdateData writes it back to that field.
TField *TExCustomDDBGrid::SelectedField() const {
    const Integer i = SelectedIndex();
    if (i < 0 || i >= FColumns->Count())
        return nullptr;
    TColumn *c = FColumns->Items(i);
    return FSubRow == 2 ? c->Field2() : c->Field();
}

// Matches on Field() alone, so a field shown only as a column's Field2 leaves the selection
// unchanged. The first matching column wins.
void TExCustomDDBGrid::SetSelectedField(TField *Value) {
    if (!Value)
        return;
    for (Integer i = 0; i < FColumns->Count(); ++i)
        if (FColumns->Items(i)->Field() == Value) {
            MoveCol(DataToRawColumn(i), 0, 1);
            break;
        }
}

void TExCustomDDBGrid::LinkActive(bool Value) {
    if (!Value)
        HideEditor();
    FSelectedRows->LinkActive(Value);
    try {
        LayoutChanged();
    } catch (...) {
        // The same cleanup as on the normal path, so a failed layout still leaves nested windows
        // and the bar updated before the exception travels on.
        FreeNestedWindows();
        UpdateScrollBar();
        throw;
    }
    FreeNestedWindows();
    UpdateScrollBar();
    if (Value && FDBOptions.Contains(dgAlwaysShowEditor))
        ShowEditor();
}

void TExCustomDDBGrid::DataChanged() {
    if (!HandleAllocated())
        return;
    UpdateRowCount();
    UpdateScrollBar();
    UpdateActive();
    InvalidateEditor();
    Invalidate();
}

void TExCustomDDBGrid::UpdateRowCount() {
    const Integer oldRows = RowCount();
    // Leaves at least one row below the header before the header rows are fixed.
    if (RowCount() <= FHeaderRowCount)
        SetRowCount(FHeaderRowCount + 1);
    SetFixedRows(FHeaderRowCount);
    TDataSet *ds = FGridLink->DataSet();
    // An inactive link or an empty dataset falls to the else branch, which leaves one blank data
    // row under the header.
    if (FGridLink->Active() && ds && FGridLink->RecordCount() > 0 && HandleAllocated()) {
        // Measure how many rows fit, then keep that many records buffered.
        SetRowCount(1000);
        FGridLink->SetBufferCount(std::max<Integer>(1, VisibleRowCount()));
        // The count is read again after the buffer is resized: 3 buffered records under 1 header
        // row give 4 rows.
        SetRowCount(FGridLink->RecordCount() + FHeaderRowCount);
        if (FDBOptions.Contains(dgRowSelect))
            SetTopRow(FHeaderRowCount);
        UpdateActive();
    } else
        SetRowCount(FHeaderRowCount + 1);
    if (oldRows != RowCount())
        Invalidate();
}

void TExCustomDDBGrid::UpdateActive() {
    if (!FGridLink->Active() || !HandleAllocated() || ComponentState().Contains(csLoading))
        return;
    const Integer row = FGridLink->ActiveRecord() + FHeaderRowCount;
    // A record beyond the current row count is skipped here; Scroll calls UpdateRowCount first for
    // that case.
    if (row != Row() && row < RowCount()) {
        if (!FDBOptions.Contains(dgAlwaysShowEditor))
            HideEditor();
        MoveColRow(Col(), row, false, false);
        InvalidateEditor();
    }
    if (TField *f = SelectedField(); f && f->Text() != FEditorText)
        InvalidateEditor();
}

void TExCustomDDBGrid::Scroll(Integer Distance) {
    if (!HandleAllocated())
        return;
    // Taken before UpdateActive moves the current row, so both the row left and the row entered
    // are repainted, even when Distance is 0.
    const TRect oldRect = BoxRect(0, Row(), ColCount() - 1, Row());
    if (FGridLink->ActiveRecord() >= RowCount() - FHeaderRowCount)
        UpdateRowCount();
    UpdateScrollBar();
    UpdateActive();
    InvalidateRect(Handle(), &oldRect, false);
    const TRect newRect = BoxRect(0, Row(), ColCount() - 1, Row());
    InvalidateRect(Handle(), &newRect, false);
    if (Distance != 0) {
        HideEditor();
        try {
            if (std::abs(Distance) > VisibleRowCount())
                Invalidate();
            else {
                if (FDBOptions.Contains(dgIndicator))
                    InvalidateRow(FIndicatorRow);
                // The data rows move by whole records; the rows uncovered are drawn again.
                const TRect data = BoxRect(0, FHeaderRowCount, ColCount() - 1, 1000);
                // A positive Distance moves the content up: with rows 17 pixels high, a line of 1
                // and Distance 3, the shift is -54 pixels.
                ScrollWindowEx(Handle(), 0, -(DefaultRowHeight() + GridLineWidth()) * Distance, &data, &data,
                               nullptr, nullptr, SW_INVALIDATE);
                if (FDBOptions.Contains(dgIndicator))
                    InvalidateRow(Row());
            }
        } catch (...) {
            if (FDBOptions.Contains(dgAlwaysShowEditor))
                ShowEditor();
            throw;
        }
        if (FDBOptions.Contains(dgAlwaysShowEditor))
            ShowEditor();
    }
    if (FUpdateNesting == 0)
        Update();
}

void TExCustomDDBGrid::RecordChanged(TField *Field) {
    if (!HandleAllocated())
        return;
    if (Field) {
        // Every column showing the field repaints, in either row of the cell.
        for (Integer i = 0; i < FColumns->Count(); ++i) {
            TColumn *c = FColumns->Items(i);
            if (c->Field() == Field || c->Field2() == Field)
                InvalidateCol(DataToRawColumn(i));
        }
    } else
        Invalidate();
    // On a Korean desktop the editor is left alone: a refresh would break the composition under way.
    if (PrimaryLanguageKorean())
        return;
    // A null Field stands for the whole record, so the selected field's text may have changed too.
    if (!Field || Field == SelectedField())
        RefreshEditorText();
}

void TExCustomDDBGrid::RefreshEditorText() {
    TField *sel = SelectedField();
    if (sel && sel->Text() != FEditorText) {
        InvalidateEditor();
        if (InplaceEditor())
            InplaceEditor()->Deselect();
    }
}

void TExCustomDDBGrid::EditingChanged() {
    if (FDBOptions.Contains(dgIndicator) && FIndicatorRow >= 0)
        InvalidateCell(0, FIndicatorRow);
}

void TExCustomDDBGrid::UpdateData() {
    // SelectedField follows FSubRow, so text typed in the second sub-row goes to Field2.
    if (TField *f = SelectedField())
        f->SetText(FEditorText);
}

void TExCustomDDBGrid::UpdateScrollBar() {
    if (!FGridLink->Active() || !HandleAllocated())
        return;
    TDataSet *ds = FGridLink->DataSet();
    TScrollInfo old{};
    old.cbSize = sizeof(old);
    old.fMask = SIF_ALL;
    GetScrollInfo(Handle(), SB_VERT, old);
    TScrollInfo si = old;
    si.fMask = SIF_ALL;
    if (ds->IsSequenced()) {
        si.nMin = 1;
        si.nPage = Cardinal(VisibleRowCount());
        // The highest thumb position is nMax - nPage + 1, so this makes it equal the record count:
        // 100 records with 10 visible rows give nMax 109 and a last position of 100. The floor of
        // nPage + 1 keeps the range larger than a page, since Windows otherwise hides or disables
        // the bar.
        si.nMax = std::max<Integer>(Integer(si.nPage) + 1, ds->RecordCount() + Integer(si.nPage) - 1);
        const TDataSetState st = ds->State();
        // In other states, such as insert, nPos keeps the value read from the bar.
        if (st == dsInactive || st == dsBrowse || st == dsEdit)
            si.nPos = ds->RecNo();
    } else {
        si.nMin = 0;
        si.nPage = 0;
        si.nMax = 4;
        // Without record numbers the thumb has just three places: start, middle and end.
        si.nPos = ds->Bof() ? 0 : ds->Eof() ? 4 : 2;
    }
    // Setting the bar only on a real difference avoids needless redrawing.
    if (si.nMin != old.nMin || si.nMax != old.nMax || si.nPage != old.nPage || si.nPos != old.nPos)
        SetScrollInfo(Handle(), SB_VERT, si, true);
}
