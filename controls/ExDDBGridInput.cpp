// Operating the data grid: the column move, keys between records, columns and the halves of a double-row cell,
// insert, append and delete with its question, the mouse, the wheel, leaving the grid, and the cell editor with
// the grid's answers to the editing questions.
#include "controls/ExDDBGrid.h"

#include "platform/db/DBErrors.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/WinApi.h"

#include <limits>

using namespace ExGrids;
using namespace ExDDBGrid;

// True when the column under this raw index shows a second field. Raw indexes count the fixed
// columns too, so an index outside the data columns answers false instead of reaching into
// FColumns.
bool TExCustomDDBGrid::HasField2(Integer RawCol) const {
    const Integer i = RawToDataColumn(RawCol);
    return i >= 0 && i < FColumns->Count() && FColumns->Items(i)->Field2() != nullptr;
}

void TExCustomDDBGrid::RepaintCurrentCell() { InvalidateCell(Col(), Row()); }

// Answers whether the grid may go on with a mouse or scroll action. The cell editor counts as the
// grid's own focus. In the designer, or when the grid cannot take focus, the answer is true
// without trying. False means that SetFocus was called and the focus still went elsewhere.
bool TExCustomDDBGrid::AcquireFocus() {
    if (IsDesigning() || !CanFocus())
        return true;
    if (!Focused() && !(InplaceEditor() && InplaceEditor()->Focused()))
        SetFocus();
    return Focused() || (InplaceEditor() && InplaceEditor()->Focused());
}

// Runs after the column has already changed, so both the input method and the handler see the new
// column.
void TExCustomDDBGrid::ColEnter() {
    if (FarEastLocale())
        UpdateIme();
    OnColEnter(this);
}

// Column widths may be sized in the designer only where they have somewhere to live: in customized
// columns, or in a dataset whose fields are persistent and not created by default.
bool TExCustomDDBGrid::DesignSizingAllowed() const {
    if (FColumns->State() == csCustomized)
        return true;
    return FGridLink->Active() && FGridLink->DataSet() && !FGridLink->DataSet()->DefaultFields();
}

// The grid's input method follows the selected column where the column sets one, else the grid's own as it was
// when its window was made.
void TExCustomDDBGrid::SetIme() {
    if (FColumns->Count() == 0)
        return;
    // The saved settings go back first, so that a column with no input method of its own does not
    // inherit the one left by the column before it.
    TWinControl::SetImeName(FSavedImeName);
    TWinControl::SetImeMode(FSavedImeMode);
    const Integer i = SelectedIndex();
    if (i >= 0 && i < FColumns->Count()) {
        TColumn *c = FColumns->Items(i);
        if (c->AssignedValues().Contains(cvImeName))
            TWinControl::SetImeName(c->ImeName());
        if (c->AssignedValues().Contains(cvImeMode))
            TWinControl::SetImeMode(c->ImeMode());
    }
    // An editor that already exists has its own window, so it needs the same settings as the grid.
    if (InplaceEditor()) {
        InplaceEditor()->SetImeName(TWinControl::ImeName());
        InplaceEditor()->SetImeMode(TWinControl::ImeMode());
    }
}

void TExCustomDDBGrid::UpdateIme() { SetIme(); }

void TExCustomDDBGrid::ColExit() { OnColExit(this); }
void TExCustomDDBGrid::CellClick(TColumn *Column) { OnCellClick(Column); }
void TExCustomDDBGrid::TitleClick(TColumn *Column) { OnTitleClick(Column); }

// Moves the selection to a raw column and to the given half of its cell (1 upper, 2 lower). A
// nonzero Direction also steps over hidden columns that way; with 0 the caller has already picked
// the exact column. Pending editor text is written to the record first, so an error raised there
// stops the move.
void TExCustomDDBGrid::MoveCol(Integer RawCol, Integer Direction, Integer Half) {
    if (FGridLink->Active())
        FGridLink->UpdateRecord();
    // The index is clamped to the scrollable columns: with FixedCols 1 and ColCount 5, a request
    // for 0 becomes 1 and a request for 9 becomes 4.
    Integer c = std::max<Integer>(FixedCols(), std::min<Integer>(RawCol, ColCount() - 1));
    if (Direction != 0) {
        // Columns of zero width are hidden. If the search runs off either end there is no visible
        // column that way, and the selection stays where it is.
        while (c >= FixedCols() && c < ColCount() && ColWidths(c) <= 0)
            c += Direction;
        if (c < FixedCols() || c >= ColCount())
            return;
    }
    // Staying in the same column raises no exit or enter events and leaves FSubRow alone, so
    // callers that want another half of the same cell set FSubRow themselves.
    if (c == Col())
        return;
    // An OnColExit handler may move the column itself and so come back into this method. The flag
    // keeps that inner move from raising the exit event again, and it is cleared on an exception
    // too, or later moves would lose the event.
    if (!FColExitRunning) {
        const Integer before = Col();
        FColExitRunning = true;
        try {
            ColExit();
        } catch (...) {
            FColExitRunning = false;
            throw;
        }
        FColExitRunning = false;
        // The handler has chosen a column of its own during the exit event; that choice wins and
        // this move is dropped.
        if (Col() != before)
            return;
    }
    if (!FDBOptions.Contains(dgAlwaysShowEditor))
        HideEditor();
    SetCol(c);
    // A column without a second field has no halves, and 0 stands for the whole cell.
    FSubRow = HasField2(c) ? Byte(Half) : Byte(0);
    ColEnter();
}

// Also ends a Shift range, so the next Shift step starts from a new anchor.
void TExCustomDDBGrid::ClearSelection() {
    if (FDBOptions.Contains(dgMultiSelect)) {
        FSelectedRows->Clear();
        FRangeSelecting = false;
    }
}

bool TExCustomDDBGrid::CanModifyData() const {
    TDataSet *ds = FGridLink->DataSet();
    return ds && ds->CanModify() && !FReadOnly;
}

// Asks before a delete and returns true to go ahead. Without dgConfirmDelete nothing is asked; an
// assigned ConfirmDeleteHook answers in place of the message box.
bool TExCustomDDBGrid::ConfirmDelete(const QString &Question) {
    if (!FDBOptions.Contains(dgConfirmDelete))
        return true;
    if (ConfirmDeleteHook)
        return ConfirmDeleteHook(Question);
    return MessageBox(nullptr, Question, Application->Title(), MB_OKCANCEL | MB_ICONQUESTION) != IDCANCEL;
}

// Moves one record up (-1) or down (1) and keeps the multi-selection in step. With Select and
// Shift held, the selection grows or shrinks around an anchor; any other move clears it.
// BeginUpdate and EndUpdate must pair on every way out, including the early return and the
// exception.
void TExCustomDDBGrid::DoSelection(bool Select, Integer Direction, TShiftState Shift) {
    BeginUpdate();
    try {
        if (FDBOptions.Contains(dgMultiSelect) && FGridLink->Active()) {
            if (Select && Shift.Contains(ssShift)) {
                // The first Shift step fixes the anchor at the current record and selects it;
                // later steps are measured against that bookmark.
                if (!FRangeSelecting) {
                    FRangeAnchor = FGridLink->DataSet()->Bookmark();
                    FSelectedRows->SetCurrentRowSelected(true);
                    FRangeSelecting = true;
                }
                const TBookmark cur = FGridLink->DataSet()->Bookmark();
                const Integer cmp = FSelectedRows->Compare(cur, FRangeAnchor);
                // A result equal to -Direction means the step heads back towards the anchor, so
                // the row being left drops out. With the anchor on record 5 and the cursor on 7, a
                // step up deselects 7 and lands on 6, which is selected already. Otherwise the
                // step goes away from the anchor, or starts on it, and the row reached is added.
                if (cmp == -Direction)
                    FSelectedRows->SetCurrentRowSelected(false);
                FGridLink->MoveBy(Direction);
                if (cmp != -Direction)
                    FSelectedRows->SetCurrentRowSelected(true);
                EndUpdate();
                return;
            }
            ClearSelection();
        }
        FGridLink->MoveBy(Direction);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

// Goes to the next record, or appends one when the move runs past the last and the grid allows
// editing and appending. FGridLink must have a dataset, as it is used unchecked.
void TExCustomDDBGrid::NextRow(bool Select, TShiftState Shift) {
    TDataSet *ds = FGridLink->DataSet();
    // A new record in which nothing was typed is dropped instead of posted, and the cancel takes
    // the place of the move. At the end of the data such a blank record simply stays, so pressing
    // Down repeatedly does not pile up empty records.
    if (ds->State() == dsInsert && !ds->Modified() && !FGridLink->IsModified()) {
        if (FGridLink->Eof())
            return;
        ds->Cancel();
    } else
        DoSelection(Select, 1, Shift);
    // Eof is read after the move: it becomes true only when the step tried to pass the last
    // record, so arriving on the last record does not append yet.
    if (FGridLink->Eof() && CanModifyData() && FDBOptions.Contains(dgEditing) && FAllowAppend)
        ds->Append();
}

// The counterpart of NextRow. Only an untouched blank record at the end is cancelled in place of
// the move; one inserted between other records goes through DoSelection like any other.
void TExCustomDDBGrid::PriorRow(bool Select, TShiftState Shift) {
    TDataSet *ds = FGridLink->DataSet();
    if (ds->State() == dsInsert && !ds->Modified() && FGridLink->Eof() && !FGridLink->IsModified())
        ds->Cancel();
    else
        DoSelection(Select, -1, Shift);
}

// Finds the next column that is a tab stop, wrapping to the neighbouring record at the ends of the
// row. All of it happens inside one update, so the record change and the column change show
// together.
void TExCustomDDBGrid::TabWalk(bool GoForward) {
    BeginUpdate();
    try {
        const Integer start = Col();
        Integer c = start;
        const Integer first = FixedCols();
        for (;;) {
            if (GoForward) {
                ++c;
                // With FixedCols 1, ColCount 4 and a start in column 3, the step forward gives 4,
                // so the next record is taken and the search goes on from column 1.
                if (c >= ColCount()) {
                    NextRow(false, {});
                    c = first;
                }
            } else {
                --c;
                if (c < first) {
                    PriorRow(false, {});
                    c = ColCount() - 1;
                }
            }
            // A full circle came back to the starting column without meeting another tab stop. The
            // record may have changed on the way, but the column stays.
            if (c == start)
                break;
            if (TabStops(c)) {
                // Direction is 0 because the column has been chosen already, and the walk enters a
                // double cell at its upper half.
                MoveCol(c, 0, 1);
                break;
            }
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

// Turns keys into moves, edits and deletes. The key is cleared up front and put back only in the
// branches that do not use it, so whatever remains in Key afterwards is unhandled. A handler that
// clears Key in OnKeyDown prevents everything below.
void TExCustomDDBGrid::KeyDown(Word &Key, TShiftState Shift) {
    TWinControl::KeyDown(Key, Shift); // OnKeyDown first
    if (Key == 0 || !FGridLink->Active() || !CanGridAcceptKey(Key, Shift))
        return;
    // In a right-to-left layout the columns run the other way, so the arrows are swapped once here
    // and the code below thinks in column order only.
    if (IsRightToLeft()) {
        if (Key == VK_LEFT)
            Key = VK_RIGHT;
        else if (Key == VK_RIGHT)
            Key = VK_LEFT;
    }
    TDataSet *ds = FGridLink->DataSet();
    const bool rowSel = FDBOptions.Contains(dgRowSelect);
    const Word k = Key;
    // Cleared before the work starts, so the key already counts as used even if a dataset call
    // below raises an exception.
    Key = 0;
    if (Shift.Contains(ssCtrl)) {
        // Ctrl with a key that changes the record drops the multi-selection; Ctrl with Left, Right
        // or Delete keeps it, and Delete needs it below.
        if (k == VK_UP || k == VK_PRIOR || k == VK_DOWN || k == VK_NEXT || k == VK_HOME || k == VK_END)
            ClearSelection();
        switch (k) {
        case VK_UP:
        // Goes to the first record in the visible buffer, not in the dataset: with ActiveRecord 3
        // the move is -3.
        case VK_PRIOR: FGridLink->MoveBy(-FGridLink->ActiveRecord()); break;
        case VK_DOWN:
        // Goes to the last buffered record: with BufferCount 10 and ActiveRecord 3 the move is 6,
        // which ends on index 9.
        case VK_NEXT: FGridLink->MoveBy(FGridLink->BufferCount() - FGridLink->ActiveRecord() - 1); break;
        case VK_LEFT: MoveCol(FIndicatorColCount, 1, 1); break;
        case VK_RIGHT: MoveCol(ColCount() - 1, -1, 1); break;
        case VK_HOME: ds->First(); break;
        case VK_END: ds->Last(); break;
        case VK_DELETE:
            if (!FReadOnly && !ds->IsEmpty() && ds->CanModify()) {
                const bool many = FSelectedRows->Count() > 1;
                if (ConfirmDelete(many ? QStringLiteral("Удалить все выделенные записи?")
                                       : QStringLiteral("Удалить запись?"))) {
                    // Marked records take precedence over the current one, even when just one is
                    // marked; the current record is deleted only when nothing is marked.
                    if (FSelectedRows->Count() > 0)
                        FSelectedRows->Delete();
                    else
                        ds->Delete();
                }
            }
            break;
        default: Key = k; break;
        }
        return;
    }
    // Read before any move: it tells whether the cell being left has two halves, which decides
    // whether Up, Down and Enter step inside the cell first.
    const bool two = HasField2(Col());
    switch (k) {
    case VK_UP:
        if (!two || rowSel)
            PriorRow(true, Shift);
        else if (FSubRow == 2) {
            FGridLink->UpdateRecord();
            FSubRow = 1;
            HideEditor();
            RepaintCurrentCell();
        } else {
            PriorRow(true, Shift);
            // Coming from below, the previous record is entered at its lower half. At the top of
            // the data there was no record to enter, so the upper half stays current.
            if (!FGridLink->Bof())
                FSubRow = 2;
            RepaintCurrentCell();
        }
        break;
    case VK_DOWN:
        if (!two || rowSel)
            NextRow(true, Shift);
        else if (FSubRow != 2) {
            FGridLink->UpdateRecord();
            FSubRow = 2;
            HideEditor();
            RepaintCurrentCell();
        } else {
            NextRow(true, Shift);
            FSubRow = 1;
            RepaintCurrentCell();
        }
        break;
    case VK_LEFT:
        if (rowSel)
            PriorRow(false, Shift);
        else {
            MoveCol(Col() - 1, -1, 1);
            // Set again after MoveCol, which returns early when the column cannot change; in that
            // case Left still brings the selection back to the upper half.
            FSubRow = HasField2(Col()) ? 1 : 0;
        }
        break;
    case VK_RIGHT:
        if (rowSel)
            NextRow(false, Shift);
        else {
            MoveCol(Col() + 1, 1, 1);
            FSubRow = HasField2(Col()) ? 1 : 0;
        }
        break;
    case VK_HOME:
        // With a single column, or whole-row selection, there is no column to travel to, so Home
        // and End go to the first and last record instead.
        if (FColumns->Count() == 1 || rowSel) {
            ClearSelection();
            ds->First();
        } else
            MoveCol(FIndicatorColCount, 1, 1);
        break;
    case VK_END:
        if (FColumns->Count() == 1 || rowSel) {
            ClearSelection();
            ds->Last();
        } else
            MoveCol(ColCount() - 1, -1, 1);
        break;
    case VK_NEXT:
        ClearSelection();
        FGridLink->MoveBy(VisibleRowCount());
        break;
    case VK_PRIOR:
        ClearSelection();
        FGridLink->MoveBy(-VisibleRowCount());
        break;
    case VK_INSERT:
        if (CanModifyData() && FDBOptions.Contains(dgEditing) && FAllowAppend) {
            ClearSelection();
            ds->Insert();
        }
        break;
    case VK_TAB:
        if (!Shift.Contains(ssAlt))
            TabWalk(!Shift.Contains(ssShift));
        else
            Key = k;
        break;
    case VK_RETURN:
        if (rowSel)
            break;
        // Enter works in stages: it opens the editor, then goes from the upper half to the lower,
        // and from the last half walks on to the next tab stop, which may be in the next record.
        if (!EditorMode())
            ShowEditor();
        else if (two && FSubRow != 2) {
            FGridLink->UpdateRecord();
            FSubRow = 2;
            HideEditor();
            RepaintCurrentCell();
        } else {
            if (!FDBOptions.Contains(dgAlwaysShowEditor))
                HideEditor();
            TabWalk(true);
        }
        break;
    case VK_ESCAPE:
        FGridLink->Reset();
        ClearSelection();
        if (!FDBOptions.Contains(dgAlwaysShowEditor))
            HideEditor();
        break;
    case VK_F2: SetEditorMode(true); break;
    default: Key = k; break;
    }
}

// Handles Enter apart from the other characters: the typed text is written to the record, and the
// character never reaches the base grid. The move that follows Enter is made in KeyDown.
void TExCustomDDBGrid::KeyPress(QChar &Key) {
    if (Key == QChar(13)) {
        if (!FDBOptions.Contains(dgAlwaysShowEditor) && FGridLink->Active())
            FGridLink->UpdateRecord();
        if (!Options().Contains(goAlwaysShowEditor))
            Key = QChar(0);
        return;
    }
    TExCustomGrid::KeyPress(Key);
}

// Works out what lies under the mouse in a fixed order: double click, column border, area outside
// the cells, fold button, title, data cell. Each earlier case returns, so the data cell code can
// rely on not being inside a sizing drag.
void TExCustomDDBGrid::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    if (!AcquireFocus())
        return;
    if (Button == mbLeft && Shift.Contains(ssDouble)) {
        DblClick();
        return;
    }
    if (Sizing(X, Y)) {
        // The typed text is saved before the base grid starts a drag, since the sizing may move or
        // hide the editor.
        if (FGridLink->Active())
            FGridLink->UpdateRecord();
        TExCustomGrid::MouseDown(Button, Shift, X, Y);
        return;
    }
    const TGridCoord cell = MouseCoord(X, Y);
    if (cell.X < 0 || cell.Y < 0) {
        TExCustomGrid::MouseDown(Button, Shift, X, Y);
        return;
    }
    if (TColumn *m = nullptr; Button == mbLeft && PtInExpandButton(X, Y, m)) {
        // The right end of an object field's title folds its sub-field columns in or out.
        m->SetExpanded(!m->Expanded());
        // The click is complete with the fold, so the mouse capture is given up and no drag
        // follows from it.
        if (GetCaptureControl() == this)
            SetCaptureControl(nullptr);
        UpdateDesigner();
        return;
    }
    if ((IsDesigning() || FDBOptions.Contains(dgColumnResize)) && cell.Y < FHeaderRowCount) {
        if (FGridLink->Active())
            FGridLink->UpdateRecord();
        TExCustomGrid::MouseDown(Button, Shift, X, Y);
        return;
    }
    // The old half and cell are kept to tell below whether the click hit the place that was
    // already current.
    const Byte oldSub = FSubRow;
    const TGridCoord oldCell{Col(), Row()};
    if (cell.X >= FIndicatorColCount) {
        if (!HasField2(cell.X) || FDBOptions.Contains(dgRowSelect))
            FSubRow = 0;
        else {
            const TRect t = CellRect(cell.X, cell.Y);
            const Integer m = t.Top + (t.Bottom - t.Top) / 2;
            // For a cell from 100 to 140 the middle is 120: a click at 110 takes the upper half,
            // one at 120 the lower.
            FSubRow = (t.Top < Y && Y < m) ? 1 : 2;
        }
    }
    if (FGridLink->Active()) {
        BeginUpdate();
        try {
            // The text is saved and the editor hidden before the record moves, so that the text
            // goes into the record it was typed for.
            FGridLink->UpdateRecord();
            HideEditor();
            if (cell.Y >= FHeaderRowCount && cell.Y != Row())
                FGridLink->MoveBy(cell.Y - Row());
            // MoveCol sets FSubRow itself when the column changes, so the clicked half is passed
            // along; with no halves it gets 1, which it turns into 0.
            if (cell.X >= FIndicatorColCount)
                MoveCol(cell.X, 0, FSubRow == 0 ? 1 : FSubRow);
            if (Button == mbLeft && FDBOptions.Contains(dgMultiSelect)) {
                FRangeSelecting = false;
                // Ctrl toggles the clicked record and leaves the others marked; a plain click
                // leaves it as the only one marked. Either way a running Shift range has ended.
                if (Shift.Contains(ssCtrl))
                    FSelectedRows->SetCurrentRowSelected(!FSelectedRows->CurrentRowSelected());
                else {
                    FSelectedRows->Clear();
                    FSelectedRows->SetCurrentRowSelected(true);
                }
            }
            const bool same = TGridCoord{Col(), Row()} == oldCell;
            // A click on the place that was already current opens the editor, so it normally takes
            // a second click to edit. Another half of the same cell is only repainted. After a
            // move to a new cell the editor is just refreshed, unless dgAlwaysShowEditor is set.
            if (Button != mbLeft || (!same && !FDBOptions.Contains(dgAlwaysShowEditor)))
                InvalidateEditor();
            else if (FSubRow == oldSub)
                ShowEditor();
            else
                RepaintCurrentCell();
        } catch (...) {
            EndUpdate();
            // The handler hears of the press even when the move failed, and then the exception
            // goes on.
            OnMouseDown(this, Button, Shift, cell.X, cell.Y);
            throw;
        }
        EndUpdate();
    }
    // The handler gets the clicked cell's indexes in place of the pixel position.
    OnMouseDown(this, Button, Shift, cell.X, cell.Y);
}

void TExCustomDDBGrid::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    // Read before the base class handles the release, because that ends the sizing state and the
    // test below would no longer see it.
    const TExGridState state = GridState();
    TExCustomGrid::MouseUp(Button, Shift, X, Y);
    if (state == egsRowSizing || state == egsColSizing)
        return;
    // The press may have opened the editor under the mouse; a release inside it belongs to the
    // editor and is not reported as a cell click.
    if (InplaceEditor() && InplaceEditor()->Visible() && PtInRect(InplaceEditor()->BoundsRect(), TPoint{X, Y}))
        return;
    const TGridCoord cell = MouseCoord(X, Y);
    if (Button != mbLeft || cell.X < FIndicatorColCount || cell.Y < 0)
        return;
    const Integer dc = RawToDataColumn(cell.X);
    if (cell.Y < FHeaderRowCount) {
        if (dc < FColumns->Count())
            TitleClick(FColumns->Items(dc));
    } else if (SelectedIndex() >= 0 && SelectedIndex() < FColumns->Count())
        CellClick(FColumns->Items(SelectedIndex()));
}

// The wheel moves the current record by one instead of scrolling the view, and true reports the
// message as handled.
bool TExCustomDDBGrid::DoMouseWheelDown(TShiftState, TPoint) {
    if (TDataSet *ds = FGridLink->DataSet())
        ds->Next();
    return true;
}

bool TExCustomDDBGrid::DoMouseWheelUp(TShiftState, TPoint) {
    if (TDataSet *ds = FGridLink->DataSet())
        ds->Prior();
    return true;
}

// Scrolls while the mouse is held beyond the edge. The vertical part moves through records and
// only the sideways part is left to the base grid, which knows nothing of the dataset.
void TExCustomDDBGrid::TimedScroll(TExGridScrollDirections Direction) {
    if (FGridLink->Active()) {
        if (Direction.Contains(gsdUp))
            FGridLink->MoveBy(-(FGridLink->ActiveRecord() + 1));
        if (Direction.Contains(gsdDown))
            FGridLink->MoveBy(FGridLink->RecordCount() - FGridLink->ActiveRecord());
    }
    TExGridScrollDirections side;
    if (Direction.Contains(gsdLeft))
        side.Include(gsdLeft);
    if (Direction.Contains(gsdRight))
        side.Include(gsdRight);
    if (!side.Empty())
        TExCustomGrid::TimedScroll(side);
}

// Carries a dragged column over to the column collection. The base grid speaks in raw indexes; the
// collection and the handler get data column indexes.
void TExCustomDDBGrid::ColumnMoved(Integer FromIndex, Integer ToIndex) {
    const Integer from = RawToDataColumn(FromIndex), to = RawToDataColumn(ToIndex);
    if (from >= 0 && from < FColumns->Count() && to >= 0 && to < FColumns->Count())
        FColumns->Items(from)->SetIndex(to);
    OnColumnMoved(this, from, to);
}

void TExCustomDDBGrid::ColWidthsChanged() {
    TExCustomGrid::ColWidthsChanged();
    // Widths set by the user are copied back into the columns. This needs the layout lock: when a
    // layout is already under way it is the one setting the widths, and copying them back would
    // feed it its own result.
    if ((FGridLink->Active() || FColumns->State() == csCustomized) && AcquireLayoutLock()) {
        try {
            for (Integer i = 0; i < FColumns->Count(); ++i)
                if (DataToRawColumn(i) < ColCount())
                    FColumns->Items(i)->SetWidth(ColWidths(DataToRawColumn(i)));
        } catch (...) {
            EndLayout();
            throw;
        }
        EndLayout();
    }
}

void TExCustomDDBGrid::TopLeftChanged() {
    // The titles are repainted when the scroll position changes, since they follow the columns
    // shown.
    InvalidateTitles();
    TExCustomGrid::TopLeftChanged();
}

// Handles the window and control messages. Cases that return have either called the base
// themselves or replace it; those that break go on to the base grid at the end.
void TExCustomDDBGrid::Dispatch(TMessage &M) {
    switch (M.Msg) {
    case CM_DEFERLAYOUT:
        // Cleared first, since the posted message has now arrived. If the layout is still locked,
        // DeferLayout asks for another try later.
        FDeferPosted = false;
        if (AcquireLayoutLock())
            EndLayout();
        else
            DeferLayout();
        return;
    case WM_SIZE:
        TExCustomGrid::Dispatch(M);
        // Inside an update the row count is left alone, so that a batch of changes is not
        // disturbed halfway.
        if (FUpdateNesting == 0)
            UpdateRowCount();
        InvalidateTitles();
        OnResize(this);
        return;
    case CM_FONTCHANGED:
        TExCustomGrid::Dispatch(M);
        // All columns refresh their default font within one layout batch, so the grid is laid out
        // once and not once per column.
        BeginLayout();
        try {
            for (Integer i = 0; i < FColumns->Count(); ++i)
                FColumns->Items(i)->RefreshDefaultFont();
        } catch (...) {
            EndLayout();
            throw;
        }
        EndLayout();
        return;
    case CM_PARENTFONTCHANGED:
        TExCustomGrid::Dispatch(M);
        if (ParentFont()) {
            // The flag marks the title font change as one that follows the grid's font, so it can
            // be told from a title font set on its own.
            FTitleFontFollows = true;
            FTitleFont->Assign(Font());
            FTitleFontFollows = false;
            LayoutChanged();
        }
        return;
    case CM_EXIT:
        if (FGridLink->Active()) {
            try {
                TDataSet *ds = FGridLink->DataSet();
                // With dgCancelOnExit, a new record in which nothing was typed is dropped when the
                // grid is left; otherwise pending text is written to the record.
                if (FDBOptions.Contains(dgCancelOnExit) && ds->State() == dsInsert && !ds->Modified() &&
                    !FGridLink->IsModified())
                    ds->Cancel();
                else
                    FGridLink->UpdateRecord();
            } catch (...) {
                // The record was refused, so the focus comes back to the grid and the user can
                // correct the entry.
                SetFocus();
                throw;
            }
        }
        break;
    case CM_DESIGNHITTEST: {
        // The designer lets the grid size its columns only where the sizes are kept (customized columns or
        // persistent fields), and fold nested titles of customized columns.
        TColumn *m = nullptr;
        const bool customized = FColumns->State() == csCustomized;
        M.Result = ((DesignSizingAllowed() && Sizing(M.XPos(), M.YPos())) ||
                    (customized && PtInExpandButton(M.XPos(), M.YPos(), m)))
                       ? 1
                       : 0;
        return;
    }
    case WM_SETCURSOR:
        if (IsDesigning() && !DesignSizingAllowed()) {
            // Goes straight to TCustomControl, past the base grid, so no sizing cursor appears
            // over columns that cannot be sized.
            TCustomControl::Dispatch(M);
            return;
        }
        break;
    case WM_SETFOCUS:
        if (FarEastLocale()) {
            // WParam holds the window that lost the focus. Coming back from the grid's own editor,
            // the input method is already right for the column and is left alone.
            const bool fromEditor = InplaceEditor() && InplaceEditor()->HandleAllocated() &&
                                    reinterpret_cast<HWND>(M.WParam) == InplaceEditor()->HandleIfAllocated();
            if (!fromEditor)
                SetIme();
        }
        break;
    case WM_KILLFOCUS:
        if (FarEastLocale()) {
            TWinControl::SetImeName(QString());
            TWinControl::SetImeMode(imDontCare);
        }
        break;
    case WM_IME_STARTCOMPOSITION:
        // A composition begun on the grid goes into the cell editor (far-eastern systems type whole words there).
        TExCustomGrid::Dispatch(M);
        if (FarEastLocale() && CanEditShow() && !ReadOnly())
            ShowEditor();
        return;
    case WM_VSCROLL: {
        if (!AcquireFocus() || !FGridLink->Active())
            return;
        TDataSet *ds = FGridLink->DataSet();
        switch (M.WParamLo()) {
        case SB_LINEUP: FGridLink->MoveBy(-FGridLink->ActiveRecord() - 1); break;
        case SB_LINEDOWN: FGridLink->MoveBy(FGridLink->RecordCount() - FGridLink->ActiveRecord()); break;
        case SB_PAGEUP: FGridLink->MoveBy(-VisibleRowCount()); break;
        case SB_PAGEDOWN: FGridLink->MoveBy(VisibleRowCount()); break;
        case SB_TOP: ds->First(); break;
        case SB_BOTTOM: ds->Last(); break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK: {
            // For a sequenced dataset the thumb position is a record number: up to 1 means the
            // first record, RecordCount or more the last, and anything between goes straight to
            // that record.
            if (ds->IsSequenced()) {
                TScrollInfo si;
                si.fMask = SIF_ALL;
                GetScrollInfo(Handle(), SB_VERT, si);
                // The message carries only 16 bits of the position, so on release the full
                // nTrackPos is preferred when it is not zero.
                const Integer pos = M.WParamLo() == SB_THUMBTRACK || si.nTrackPos == 0 ? Integer(M.WParamHi())
                                                                                      : si.nTrackPos;
                if (pos <= 1)
                    ds->First();
                else if (pos >= ds->RecordCount())
                    ds->Last();
                else
                    ds->SetRecNo(pos);
            } else if (M.WParamLo() == SB_THUMBPOSITION) {
                switch (M.WParamHi()) {
                case 0: ds->First(); break;
                case 1: FGridLink->MoveBy(-VisibleRowCount()); break;
                case 3: FGridLink->MoveBy(VisibleRowCount()); break;
                case 4: ds->Last(); break;
                default: break;
                }
            }
            break;
        }
        default: break;
        }
        return;
    }
    default: break;
    }
    TExCustomGrid::Dispatch(M);
}

// ---------------------------------------------------------------------------------------------------------------
// The editing questions.

namespace {
// Field types whose value has no plain text to type over. The editing questions below let them
// through only when the field has an OnSetText handler to interpret the text.
bool IsBlobLike(TFieldType t) {
    switch (t) {
    case ftBytes:
    case ftVarBytes:
    case ftBlob:
    case ftMemo:
    case ftGraphic:
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftCursor:
    case ftADT:
    case ftArray:
    case ftReference:
    case ftDataSet: return true;
    default: return false;
    }
}
} // namespace

// No editor opens while a layout is running, because the columns and their widths may still change
// under it.
bool TExCustomDDBGrid::CanEditShow() { return FLayoutNesting == 0 && TExCustomGrid::CanEditShow(); }

// Called when the user is about to change the cell. Besides answering, it puts the dataset into
// the edit state and marks the link as modified, so it must not be used as a mere test;
// CanEditModifyQuiet is for that.
bool TExCustomDDBGrid::CanEditModify() {
    if (FReadOnly || !FGridLink->Active() || FGridLink->ReadOnly())
        return false;
    const Integer i = SelectedIndex();
    if (i < 0 || i >= FColumns->Count() || FColumns->Items(i)->ReadOnly())
        return false;
    // The field of the current half decides.
    TField *f = SelectedField();
    if (!f || !f->CanModify() || (IsBlobLike(f->DataType()) && !f->OnSetText.Assigned()))
        return false;
    FGridLink->Edit();
    // The edit request can be turned down, so the state is read back instead of assumed.
    if (FGridLink->Editing())
        FGridLink->Modified();
    return FGridLink->Editing();
}

// Makes the same checks as CanEditModify without touching the dataset, so the two must be kept in
// step. In place of starting an edit it predicts one: the dataset is already being edited, or it
// can be modified and the data source starts edits by itself.
bool TExCustomDDBGrid::CanEditModifyQuiet() {
    if (FReadOnly || !FGridLink->Active() || FGridLink->ReadOnly())
        return false;
    const Integer i = SelectedIndex();
    if (i < 0 || i >= FColumns->Count() || FColumns->Items(i)->ReadOnly())
        return false;
    TField *f = SelectedField();
    if (!f || !f->CanModify() || (IsBlobLike(f->DataType()) && !f->OnSetText.Assigned()))
        return false;
    TDataSet *ds = FGridLink->DataSet();
    return FGridLink->Editing() || (ds->CanModify() && DataSource()->AutoEdit());
}

bool TExCustomDDBGrid::CanEditAcceptKey(QChar Key) {
    TField *f = SelectedField();
    return FGridLink->Active() && f && f->IsValidChar(Key);
}

// Gives the editor the text of the field in the current half and keeps a copy in FEditorText,
// which SetEditText then overwrites as the user types.
QString TExCustomDDBGrid::GetEditText(Integer ACol, Integer) {
    if (!FGridLink->Active())
        return {};
    const Integer i = RawToDataColumn(ACol);
    if (i < 0 || i >= FColumns->Count())
        return {};
    TColumn *c = FColumns->Items(i);
    TField *f = FSubRow == 2 ? c->Field2() : c->Field();
    FEditorText = f ? f->Text() : QString();
    return FEditorText;
}

// Only remembers the text. The field is not written here; that waits until the link updates the
// record.
void TExCustomDDBGrid::SetEditText(Integer, Integer, const QString &Value) { FEditorText = Value; }

// Limits typing to the field's size for string fields; 0 means no limit.
Integer TExCustomDDBGrid::GetEditLimit() {
    TField *f = SelectedField();
    if (f && (f->DataType() == ftString || f->DataType() == ftWideString))
        return f->Size();
    return 0;
}

// The column's own mask wins over the field's, separately for each half, so the lower half never
// falls back on the mask of the upper.
QString TExCustomDDBGrid::GetEditMask(Integer ACol, Integer) {
    const Integer i = RawToDataColumn(ACol);
    if (!FGridLink->Active() || i < 0 || i >= FColumns->Count())
        return {};
    TColumn *c = FColumns->Items(i);
    if (FSubRow == 2) {
        if (!c->EditMask2().isEmpty())
            return c->EditMask2();
        return c->Field2() ? c->Field2()->EditMask() : QString();
    }
    if (!c->EditMask().isEmpty())
        return c->EditMask();
    return c->Field() ? c->Field()->EditMask() : QString();
}

// Decides which button the editor shows. It also sets FLookupEditing, on which UpdateContents and
// DropDown base their choice between the lookup list and the plain pick list.
TGridEditStyle TExCustomDDBGrid::GetEditStyle(Integer ACol, Integer) {
    auto *ed = dynamic_cast<TDBGridInplaceEdit *>(InplaceEditor());
    // Cleared before any return below, so that a flag left from a lookup column does not carry
    // over to the next cell.
    if (ed)
        ed->FLookupEditing = false;
    const Integer i = RawToDataColumn(ACol);
    if (i < 0 || i >= FColumns->Count())
        return gesSimple;
    TColumn *c = FColumns->Items(i);
    // A button style set on the column comes before anything derived from the field.
    if (c->ButtonStyle() == cbsEllipsis)
        return gesEllipsis;
    if (c->ButtonStyle() == cbsNone)
        return gesSimple;
    TField *f = FSubRow == 2 ? c->Field2() : c->Field();
    if (!f)
        return gesSimple;
    if (f->Lookup()) {
        // Every key field of the lookup must be changeable ("A;B" names several).
        bool canModify = f->DataSet() != nullptr;
        for (const QString &name : f->KeyFields().split(u';', Qt::SkipEmptyParts))
            canModify = canModify && f->DataSet()->FieldByName(name.trimmed())->CanModify();
        // A lookup is changed by writing its key fields, so the read-only state that counts here
        // is one set on the column itself. A lookup that cannot be changed gets no button at all.
        if (canModify && !(c->AssignedValues().Contains(cvReadOnly) && c->ReadOnly()) && !f->ReadOnly() &&
            FGridLink->Active() && !FGridLink->ReadOnly()) {
            if (ed)
                ed->FLookupEditing = true;
            return gesPickList;
        }
        return gesSimple;
    }
    if (c->PickList()->Count() > 0 && !c->ReadOnly())
        return gesPickList;
    if (f->DataType() == ftReference || f->DataType() == ftDataSet)
        return gesEllipsis;
    return gesSimple;
}

// Grid must be set here: the editor finds its data grid through it, and DBGrid returns null
// without it.
TInplaceEdit *TExCustomDDBGrid::CreateEditor() {
    auto *e = new TDBGridInplaceEdit(this);
    e->Grid = this;
    return e;
}

// An assigned handler takes the place of the popup unless the grid is read-only. The smallest
// Integer stands for "no position given" and makes ShowPopupEditor place the window at the current
// cell.
void TExCustomDDBGrid::EditButtonClick() {
    if (OnEditButtonClick.Assigned() && !FReadOnly)
        OnEditButtonClick(this);
    else if (SelectedIndex() >= 0 && SelectedIndex() < FColumns->Count())
        ShowPopupEditor(FColumns->Items(SelectedIndex()), std::numeric_limits<Integer>::min(),
                        std::numeric_limits<Integer>::min());
}

// A nested dataset field opens a grid of its own over the nested records, in a floating tool window owned by this
// grid (the window layer does no docking: the window floats and is not docked back).
void TExCustomDDBGrid::ShowPopupEditor(TColumn *Column, Integer X, Integer Y) {
    if (!Column)
        return;
    auto *df = dynamic_cast<TDataSetField *>(Column->Field());
    if (!df || df->DataType() != ftDataSet || !df->NestedDataSet())
        return;
    TDataSet *nested = df->NestedDataSet();
    // A grid over the same nested dataset may be open already; it is then shown and focused
    // instead of opening a second one.
    for (Integer i = 0; i < ComponentCount(); ++i)
        if (auto *g = dynamic_cast<TExCustomDDBGrid *>(Components(i)))
            if (g->Parent() && g->DataSource() && g->DataSource()->DataSet() == nested) {
                g->Parent()->Show();
                if (g->CanFocus()) {
                    g->SetFocus();
                    return;
                }
            }
    // Pending work in the nested dataset is settled before another grid attaches to it: a changed
    // record is posted, an untouched one cancelled.
    if (nested->State() == dsEdit || nested->State() == dsInsert) {
        if (nested->Modified())
            nested->Post();
        else
            nested->Cancel();
    }
    // Built from the class of this grid, so a derived grid opens nested grids of its own kind.
    auto *grid = dynamic_cast<TExCustomDDBGrid *>(TComponent::NewComponent(ClassType(), this));
    if (!grid)
        return;
    auto *window = new TForm(this, 0);
    try {
        // Owned by the new grid, so the data source goes away together with it.
        auto *src = new TDataSource(grid);
        src->SetDataSet(nested);
        grid->SetVisible(false);
        grid->SetDataSource(src);
        grid->Columns()->SetState(Columns()->State());
        if (grid->Columns()->Count() > 0)
            grid->Columns()->Items(0)->SetExpanded(true);
        window->SetBorderStyle(bsSizeToolWin);
        window->SetCaption(Column->Title()->Caption());
        TPoint at{X, Y};
        if (X == std::numeric_limits<Integer>::min() || Y == std::numeric_limits<Integer>::min()) {
            const TRect r = CellRect(Col(), Row());
            // The window opens at the lower right corner of the current cell, converted to screen
            // coordinates.
            at = ClientToScreen(TPoint{r.Right, r.Bottom});
        }
        window->SetBounds(at.X, at.Y, Width(), Height());
        grid->SetParent(window);
        grid->SetAlign(alClient);
        // This also marks the grid as a nested one: FreeNestedWindows recognises its grids by
        // dkDock.
        grid->SetDragKind(dkDock);
        grid->SetColor(Color());
        grid->SetCtl3D(Ctl3D());
        grid->SetCursor(Cursor());
        grid->SetEnabled(Enabled());
        grid->SetFixedColor(FixedColor());
        grid->SetFont(Font());
        grid->SetHelpContext(HelpContext());
        grid->SetImeMode(ImeMode());
        grid->SetImeName(ImeName());
        grid->SetOptions(Options());
        // The nested grid gets the nearest popup menu, looked for from this grid up through its
        // parents.
        for (TControl *c = this; c; c = c->Parent())
            if (c->PopupMenu()) {
                grid->SetPopupMenu(c->PopupMenu());
                break;
            }
        grid->SetTitleFont(TitleFont());
        const Integer sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
        Integer w = sw / 4;
        // The grid is laid out now, in its window with its own font, so that the widths measured are the ones
        // it will show (a deferred layout would widen the columns after the window was sized).
        window->SetClientHeight(sh / 4);
        grid->HandleNeeded();
        grid->LayoutChanged();
        // The last column's right edge as laid out (with its line), not cut by the grid's present size.
        auto lastRight = [grid] {
            Integer right = 0;
            for (Integer i = 0; i < grid->ColCount(); ++i)
                if (grid->ColWidths(i) > 0)
                    right += grid->ColWidths(i) + grid->GridLineWidth();
            return right;
        };
        const Integer right = lastRight();
        // The window takes the width of the columns only while that stays under half the screen.
        // On a screen 1920 wide, columns of 600 give a window of 600, while columns of 1200 give
        // the default quarter, 480.
        const bool fit = right > 0 && right < sw / 2;
        if (fit)
            w = right;
        window->SetClientWidth(w);
        grid->SetVisible(true);
        window->Show();
        // The frame and the vertical bar the data grid always shows come off the grid's client: the window
        // grows by what they take, so the last column is not cut.
        if (fit && grid->ClientWidth() < right)
            window->SetClientWidth(window->ClientWidth() + right - grid->ClientWidth());
    } catch (...) {
        delete window;
        throw;
    }
}

// The nested-dataset windows this grid opened (freed when its link changes state).
void TExCustomDDBGrid::FreeNestedWindows() {
    // Collected first and deleted afterwards, because each delete removes entries from the
    // component list being walked. A grid with a parent is freed through its window.
    std::vector<TWinControl *> windows;
    for (Integer i = 0; i < ComponentCount(); ++i)
        if (auto *g = dynamic_cast<TExCustomDDBGrid *>(Components(i)))
            if (g->DragKind() == dkDock) {
                if (g->Parent())
                    windows.push_back(g->Parent());
                else
                    windows.push_back(g);
            }
    for (TWinControl *w : windows)
        delete w;
}

// ---------------------------------------------------------------------------------------------------------------
// TDBGridInplaceEdit.

namespace ExDDBGrid {

// The cell editor of the data grid. It fits itself to the half being edited and drops either the
// column's pick list or a list built from the lookup dataset, as FLookupEditing tells it.
QV_CLASS_IMPL(TDBGridInplaceEdit)

TDBGridInplaceEdit::TDBGridInplaceEdit(TComponent *AOwner)
    : TInplaceEditList(AOwner), FLookupDataSource(std::make_unique<TDataSource>(nullptr)) {}

TDBGridInplaceEdit::~TDBGridInplaceEdit() = default;

TExCustomDDBGrid *TDBGridInplaceEdit::DBGrid() const { return dynamic_cast<TExCustomDDBGrid *>(Grid); }

// Narrows the editor to the current half. For a cell from 0 to 40 the middle is 20: the upper half
// gets 0 to 20, the lower 21 to 40, which leaves the line between them uncovered. An empty
// rectangle passes unchanged.
void TDBGridInplaceEdit::InternalMove(const TRect &Loc, bool Redraw) {
    TRect r = Loc;
    TExCustomDDBGrid *g = DBGrid();
    if (g && g->DoubleRow() && r.Bottom > r.Top) {
        const Integer mid = r.Top + (r.Bottom - r.Top) / 2;
        if (g->SubRow() == 1)
            r.Bottom = mid;
        else if (g->SubRow() == 2)
            r.Top = mid + 1;
    }
    TInplaceEditList::InternalMove(r, Redraw);
}

void TDBGridInplaceEdit::UpdateContents() {
    TInplaceEditList::UpdateContents();
    TExCustomDDBGrid *g = DBGrid();
    if (!g)
        return;
    if (FLookupEditing) {
        // The lookup list is created on first need and then kept; the editor owns it.
        if (!FLookupPopup) {
            FLookupPopup = new TPopupDataList(this);
            FLookupPopup->SetVisible(false);
            FLookupPopup->SetIntegralHeight(true);
            FLookupPopup->SetItemHeight(PickList()->ItemHeight());
        }
        ActiveList = FLookupPopup;
    }
    // The editor takes its font, read-only state and input method from the selected column, since
    // the same editor serves every cell.
    const Integer i = g->SelectedIndex();
    if (i < 0 || i >= g->Columns()->Count())
        return;
    TColumn *c = g->Columns()->Items(i);
    SetReadOnly(c->ReadOnly());
    SetFont(c->Font());
    SetImeMode(c->ImeMode());
    SetImeName(c->ImeName());
}

void TDBGridInplaceEdit::DoEditButtonClick() {
    if (TExCustomDDBGrid *g = DBGrid())
        g->EditButtonClick();
}

namespace {

// The values of the named fields ("A;B") of the dataset's current record: one value, or a list for several.
QVariant KeyOf(TDataSet *DS, const QString &Names) {
    const QStringList names = Names.split(u';', Qt::SkipEmptyParts);
    if (names.size() == 1)
        return DS->FieldByName(names[0].trimmed())->Value();
    QVariantList v;
    for (const QString &n : names)
        v.append(DS->FieldByName(n.trimmed())->Value());
    return v;
}

} // namespace

// Fills the list just before it opens, so it shows the current lookup records or the column's
// current pick list.
void TDBGridInplaceEdit::DropDown() {
    if (ListVisible)
        return;
    TExCustomDDBGrid *g = DBGrid();
    if (g && g->SelectedIndex() >= 0 && g->SelectedIndex() < g->Columns()->Count()) {
        TColumn *c = g->Columns()->Items(g->SelectedIndex());
        TField *f = g->SelectedField();
        if (FLookupEditing && FLookupPopup && f && f->LookupDataSet()) {
            ActiveList = FLookupPopup;
            FLookupPopup->SetColor(Color());
            FLookupPopup->SetFont(Font());
            FLookupDataSource->SetDataSet(f->LookupDataSet());
            FLookupPopup->Bind(FLookupDataSource->DataSet(), f->LookupKeyFields(), f->LookupResultField());
            // Must follow Bind, because the current key is searched for among the keys that Bind
            // collected.
            FLookupPopup->SetKeyValue(KeyOf(f->DataSet(), f->KeyFields()));
            const Integer count = FLookupPopup->Items()->Count();
            FLookupPopup->HandleNeeded(); // rows are measured on the window, in the list's font
            const Integer rows = Integer(c->DropDownRows());
            // The list is as high as DropDownRows allows but no higher than its items: with 7 rows
            // and items 16 high, 20 records give 7 * 16 + 4 = 116 and 3 records give 52. A
            // DropDownRows of 0 shows all.
            const Integer shown = rows > 0 && count >= rows ? rows : count;
            FLookupPopup->SetHeight(shown * FLookupPopup->ItemHeight() + 4);
            FLookupPopup->SetWidth(Width());
        } else {
            ActiveList = PickList();
            PickList()->Items()->Assign(c->PickList());
        }
        DropDownRows = Integer(c->DropDownRows());
    }
    TInplaceEditList::DropDown();
}

// Closes the list and, when accepted, writes the choice to the record. A lookup choice writes the
// key fields; a plain one writes the text to the field.
void TDBGridInplaceEdit::CloseUp(bool Accept) {
    if (!ListVisible)
        return;
    TExCustomDDBGrid *g = DBGrid();
    TField *f = g ? g->SelectedField() : nullptr;
    if (FLookupPopup && ActiveList == FLookupPopup) {
        if (GetCaptureControl())
            SetCaptureControl(nullptr);
        // Taken before Unbind, which clears the stored keys.
        const QVariant key = FLookupPopup->KeyValue();
        FLookupPopup->SetVisible(false);
        ListVisible = false;
        FLookupPopup->Unbind();
        FLookupDataSource->SetDataSet(nullptr);
        InvalidateEdit();
        // An invalid key means no row was chosen, which leaves the record as it was.
        if (!Accept || !key.isValid() || !f)
            return;
        // Every key field of the master record takes the chosen record's key ("A;B" names several).
        const QStringList keys = f->KeyFields().split(u';', Qt::SkipEmptyParts);
        TDataSet *ds = f->DataSet();
        // All key fields are checked before the first is written, so a compound key is not left
        // half changed.
        for (const QString &k : keys)
            if (!ds->FieldByName(k.trimmed())->CanModify())
                return;
        if (!g->DataLink()->Edit())
            return;
        if (keys.size() == 1)
            ds->FieldByName(keys[0].trimmed())->SetValue(key);
        else {
            // For "A;B" the key is a list in the same order as the field names, so A takes the
            // first value and B the second.
            const QVariantList v = key.toList();
            for (Integer k = 0; k < keys.size() && k < v.size(); ++k)
                ds->FieldByName(keys[k].trimmed())->SetValue(v[k]);
        }
        g->InvalidateEditor();
        return;
    }
    // The text and index are taken before the base closes the list. An index of -1 is remembered
    // apart, so that an empty list item can still be told from no choice.
    const QString value =
        PickList()->ItemIndex() >= 0 ? PickList()->Items()->Strings(PickList()->ItemIndex()) : QString();
    const bool have = PickList()->ItemIndex() >= 0;
    // The base is told not to accept, since the value is written below, after CanEditModify has
    // put the dataset into the edit state.
    TInplaceEditList::CloseUp(false);
    if (Accept && have && g && g->CanEditModify() && f) {
        f->SetText(value);
        g->InvalidateEditor();
    }
}

// A popup list of lookup records. Items holds the texts and FKeys the matching keys under the same
// index, so the two must be filled and cleared together.
QV_CLASS_IMPL(TPopupDataList)

TPopupDataList::TPopupDataList(TComponent *AOwner) : TPopupListbox(AOwner) {}

// Reads the whole lookup dataset into the list. This moves its cursor, so controls are disabled
// meanwhile and the old position is restored, after an exception too. An inactive dataset leaves
// the list empty.
void TPopupDataList::Bind(TDataSet *DataSet, const QString &KeyFields, const QString &ListField) {
    Unbind();
    if (!DataSet || !DataSet->Active())
        return;
    // Looked up before the controls are disabled, so a wrong field name raises its error with
    // nothing to undo.
    TField *res = DataSet->FieldByName(ListField);
    DataSet->DisableControls();
    const TBookmark keep = DataSet->Bookmark();
    try {
        for (DataSet->First(); !DataSet->Eof(); DataSet->Next()) {
            Items()->Add(res->DisplayText());
            FKeys.append(KeyOf(DataSet, KeyFields));
        }
    } catch (...) {
        if (!keep.isEmpty())
            DataSet->GotoBookmark(keep);
        DataSet->EnableControls();
        throw;
    }
    if (!keep.isEmpty())
        DataSet->GotoBookmark(keep);
    DataSet->EnableControls();
}

void TPopupDataList::Unbind() {
    Items()->Clear();
    FKeys.clear();
}

// Returns an invalid variant when no row is selected, which CloseUp takes as no choice.
QVariant TPopupDataList::KeyValue() const {
    const Integer i = ItemIndex();
    return i >= 0 && i < FKeys.size() ? FKeys[i] : QVariant();
}

// Selects the first row with this key, or none when the key is null or not found. A compound key
// matches only if every part is equal, as both sides are lists built by KeyOf in the order of the
// field names.
void TPopupDataList::SetKeyValue(const QVariant &Value) {
    Integer found = -1;
    if (Value.isValid() && !Value.isNull())
        for (Integer i = 0; i < FKeys.size(); ++i)
            if (FKeys[i] == Value) {
                found = i;
                break;
            }
    SetItemIndex(found);
}

} // namespace ExDDBGrid
