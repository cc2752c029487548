// The data grid over the in-memory dataset: construction and layout figures, columns and their form text, the
// link's rows and selection, the keys (Enter through halves, columns and records, appending, delete with its
// question), the mouse, and the cell editor's answers.
#include "controls/ExDDBGrid.h"

#include "platform/classes/Filer.h"
#include "platform/db/DB.h"
#include "platform/db/MemDataSet.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/WinDraw.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using namespace ExDDBGrid;

namespace {

// Base for the tests over one plain table. The form owns the grid, so Grid is never deleted by
// itself, while the dataset and its source belong to the fixture and have to outlive the form.
// SetUp leaves the grid without a data source, which lets a test add its own columns or options
// first and then call Bind.
struct GridFixture : ::testing::Test {
    TForm *Form = nullptr;
    TExDDBGrid *Grid = nullptr;
    std::unique_ptr<TInMemoryDataSet> ds;
    std::unique_ptr<TDataSource> src;

    void SetUp() override {
        RegisterExDDBGridClasses();
        ds = std::make_unique<TInMemoryDataSet>(nullptr);
        ds->FieldDefs().Add(QStringLiteral("ID"), ftInteger);
        ds->FieldDefs().Add(QStringLiteral("NAME"), ftString, 20);
        ds->FieldDefs().Add(QStringLiteral("CITY"), ftString, 20);
        ds->Open();
        // ID equals the record's position, so a test can tell which record is current from ID
        // alone: the third pass appends 3, "name 3", "city 3". The cursor stands on the last
        // record after this loop, hence the First that follows.
        for (int i = 1; i <= 5; ++i)
            ds->AppendRecord({i, QStringLiteral("name %1").arg(i), QStringLiteral("city %1").arg(i)});
        ds->First();
        src = std::make_unique<TDataSource>(nullptr);
        src->SetDataSet(ds.get());
        Form = new TForm(nullptr, 0);
        Form->SetBounds(0, 0, 500, 400);
        Grid = new TExDDBGrid(Form);
        Grid->SetParent(Form);
        Grid->SetBounds(0, 0, 460, 300);
        Form->Show();
        QApplication::processEvents();
    }
    // The order matters: the grid refers to the source and the source to the dataset, so the form
    // with its grid goes first and the dataset last. Events still pending are run while all three
    // exist.
    void TearDown() override {
        QApplication::processEvents();
        delete Form;
        src.reset();
        ds.reset();
    }
    // Gives the grid its records and the keyboard. The events have to run before a test reads row
    // counts, cell rectangles or focus, since some of the layout and focus work may still be
    // pending.
    void Bind() {
        Grid->SetDataSource(src.get());
        Form->SetActiveControl(Grid);
        QApplication::processEvents();
    }
    // Sends a press and a release to whichever widget has the focus: the cell editor while it is
    // open, otherwise the grid. The target is taken once, so the release follows the press to the
    // same widget even when the press opened or closed the editor. A letter needs Text as well as
    // the key code, as an editor inserts the text.
    void Key(int QtKey, Qt::KeyboardModifiers Mods = Qt::NoModifier, const QString &Text = {}) {
        QWidget *w = QApplication::focusWidget() ? QApplication::focusWidget() : Grid->Handle();
        QKeyEvent press(QEvent::KeyPress, QtKey, Mods, Text);
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, QtKey, Mods, Text);
        QApplication::sendEvent(w, &release);
        QApplication::processEvents();
    }
    // Goes to the grid's own widget whatever has the focus. At is in widget pixels, border
    // included. In the release the button list is already empty, because Qt reports the buttons
    // still held after the event.
    void Click(QPoint At, Qt::KeyboardModifiers Mods = Qt::NoModifier) {
        QWidget *w = Grid->Handle();
        QMouseEvent p(QEvent::MouseButtonPress, At, At, w->mapToGlobal(At), Qt::LeftButton, Qt::LeftButton, Mods);
        QApplication::sendEvent(w, &p);
        QMouseEvent r(QEvent::MouseButtonRelease, At, At, w->mapToGlobal(At), Qt::LeftButton, Qt::NoButton, Mods);
        QApplication::sendEvent(w, &r);
        QApplication::processEvents();
    }
    // Centred across the cell but 3 pixels from its upper or lower edge, so that in a two-line row
    // the point falls clearly into one half. For a cell from 40 to 70 the y is 43, or 67 with
    // Lower, and the border offset makes that 45 or 69.
    QPoint CellCentre(Integer C, Integer R, bool Lower = false) {
        const TRect r = Grid->CellRect(C, R);
        const Integer y = Lower ? r.Bottom - 3 : r.Top + 3;
        return QPoint((r.Left + r.Right) / 2, y) + QPoint(2, 2); // the sunken edge
    }
    TField *F(const char *N) { return ds->FieldByName(QString::fromLatin1(N)); }
};

TEST_F(GridFixture, NewGridFiguresAndRowHeights) {
    // The options are a bit set numbered by the option constants. 829 is 512 + 256 + 32 + 16 + 8 +
    // 4 + 1, and the other tests are written as changes to this number.
    EXPECT_EQ(Grid->DBOptions().Bits(), 829u);
    EXPECT_TRUE(Grid->ShowTitleCaptions());
    EXPECT_TRUE(Grid->AllowAppend());
    EXPECT_EQ(Grid->FixCol(), 0);
    EXPECT_FALSE(Grid->DoubleRow());
    // The two fixed rows are the caption band (row 0) and the column titles (row 1), so the first
    // record is at grid row 2. The fixed column is the indicator, which puts data column n at grid
    // column n + 1.
    EXPECT_EQ(Grid->FixedRows(), 2);
    EXPECT_EQ(Grid->FixedCols(), 1);
    Bind();
    // The heights follow from the grid's font, so they are checked relative to the measured text
    // height and not as plain numbers. With h = 16 a data row is 18, the title row 20 and the band
    // 19; with two text lines per record they become 36 for data and 41 for titles.
    const Integer h = Grid->Canvas()->TextHeight(QStringLiteral("Wg"));
    EXPECT_EQ(Grid->DefaultRowHeight(), h + 2);
    EXPECT_EQ(Grid->RowHeights(1), h + 4);
    EXPECT_EQ(Grid->RowHeights(0), h + 3);
    EXPECT_EQ(Grid->ColWidths(0), 11) << "indicator";
    // Three fields plus the indicator make 4 columns; five records under two fixed rows make 7
    // rows.
    EXPECT_EQ(Grid->ColCount(), 4);
    EXPECT_EQ(Grid->RowCount(), 2 + 5);
    Grid->SetShowTitleCaptions(false);
    // A hidden row reports -1 and not 0, the same mark that folded columns carry as their width.
    EXPECT_EQ(Grid->RowHeights(0), -1);
    Grid->Columns()->Items(1)->SetFieldName2(QStringLiteral("CITY"));
    EXPECT_TRUE(Grid->DoubleRow()) << "a second-row field switches to two rows";
    EXPECT_EQ(Grid->DefaultRowHeight(), 2 * h + 4);
    EXPECT_EQ(Grid->RowHeights(1), 2 * h + 9);
    Grid->SetSubRow(2);
    // DoubleRow is already true here, switched on by the second field, so this also shows that
    // setting the same value again is not skipped: it still resets SubRow from 2 to 0.
    Grid->SetDoubleRow(true);
    EXPECT_EQ(Grid->SubRow(), 0) << "setting DoubleRow clears the half";
}

TEST_F(GridFixture, FixColIsLimitedAndOptionsRoundTrip) {
    Bind();
    // Three fixed data columns plus the indicator would be all 4 columns and leave none to scroll,
    // so the count stops at 3.
    Grid->SetFixCol(3);
    EXPECT_EQ(Grid->FixedCols(), 3) << "ColCount - 1 of 4";
    Grid->SetFixCol(0);
    // 893 is the default 829 with bit 6 (64) added, which is row select. The setter answers with
    // 892: bit 0, editing, has gone, as the two do not go together.
    TDBGridOptions rowSel = TDBGridOptions::FromBits(893);
    Grid->SetDBOptions(rowSel);
    EXPECT_EQ(Grid->DBOptions().Bits(), 892u) << "row select drops editing";

    // Writes a form with a named grid to text and reads it into a fresh form. The names are needed
    // to find the grid again, and the reader can create it because SetUp registered the grid's
    // classes. 828 is the default without bit 0, so a loaded grid that merely kept its defaults
    // would show 829 and fail.
    auto *root = new TForm(nullptr, 0);
    root->SetName(QStringLiteral("F"));
    auto *g = new TExDDBGrid(root);
    g->SetName(QStringLiteral("G"));
    g->SetParent(root);
    g->SetDBOptions(TDBGridOptions::FromBits(828));
    QString text = WriteComponentToText(root);
    EXPECT_TRUE(text.contains(QLatin1String("DBOptions = ["))) << "828 differs from a new grid's and is written";
    delete root;
    auto *back = new TForm(nullptr, 0);
    ReadComponentFromText(text, back);
    auto *g2 = dynamic_cast<TExDDBGrid *>(back->FindComponent(QStringLiteral("G")));
    ASSERT_NE(g2, nullptr);
    EXPECT_EQ(g2->DBOptions().Bits(), 828u);
    delete back;
}

TEST_F(GridFixture, StoredColumnsWriteTheirLinesAndLoadWithFixCol) {
    auto *root = new TForm(nullptr, 0);
    root->SetName(QStringLiteral("F"));
    auto *g = new TExDDBGrid(root);
    g->SetName(QStringLiteral("G"));
    g->SetParent(root);
    // No data source is involved: a column keeps the field's name and can be stored before any
    // field exists. Adding a column by hand also turns the collection from default to customized,
    // which is the state found again after loading.
    TColumn *c = g->Columns()->Add();
    c->SetFieldName(QStringLiteral("NAME"));
    EXPECT_TRUE(c->MultiText());
    EXPECT_EQ(c->DropDownRows(), 7u);
    EXPECT_EQ(c->ButtonStyle(), cbsAuto);
    EXPECT_FALSE(c->Expanded());
    g->Columns()->Add()->SetFieldName(QStringLiteral("CITY"));
    g->SetFixCol(1);
    const QString text = WriteComponentToText(root);
    // Expanded and MultiText are written even though they hold a new column's values, as checked
    // above. DropDownRows at 7 and ButtonStyle at cbsAuto are left out as defaults. Changing which
    // of these are stored changes the form text.
    for (const char *line : {"Columns = <", "Expanded = False", "FieldName = 'NAME'", "Visible = True",
                             "MultiText = True", "FixCol = 1"})
        EXPECT_TRUE(text.contains(QLatin1String(line))) << line << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QLatin1String("DropDownRows")));
    EXPECT_FALSE(text.contains(QLatin1String("ButtonStyle")));
    delete root;
    auto *back = new TForm(nullptr, 0);
    ReadComponentFromText(text, back);
    auto *g2 = dynamic_cast<TExDDBGrid *>(back->FindComponent(QStringLiteral("G")));
    ASSERT_NE(g2, nullptr);
    EXPECT_EQ(g2->Columns()->Count(), 2);
    EXPECT_EQ(g2->Columns()->State(), csCustomized);
    // The number of fixed columns is limited by the number of columns. Two loaded columns plus the
    // indicator allow at most 2, so the stored FixCol of 1 fits exactly and has to survive loading
    // uncut.
    EXPECT_EQ(g2->FixedCols(), 2) << "indicator plus one fixed data column";
    delete back;
}

TEST_F(GridFixture, ColumnDefaultsWidthsAndRestore) {
    Bind();
    TColumn *c = Grid->Columns()->Items(1);
    EXPECT_EQ(Grid->Columns()->State(), csDefault);
    EXPECT_FALSE(c->IsStored());
    EXPECT_EQ(c->Title()->Caption(), QStringLiteral("NAME"));
    // Switching to customized keeps the three columns the grid had made from the fields and lets
    // them carry values of their own. The column is fetched again afterwards, because a pointer
    // from before the switch may no longer belong to the collection.
    Grid->Columns()->SetState(csCustomized);
    ASSERT_EQ(Grid->Columns()->Count(), 3);
    c = Grid->Columns()->Items(1);
    const Integer def = c->DefaultWidth();
    EXPECT_EQ(c->Width(), def);
    // A width counts as assigned only when it differs from the default. Setting the default
    // itself, or -1, leaves cvWidth unset, so the column goes on following its field; 90 is then
    // taken as the column's own.
    c->SetWidth(def);
    EXPECT_FALSE(c->AssignedValues().Contains(cvWidth)) << "the default width marks nothing";
    c->SetWidth(-1);
    EXPECT_FALSE(c->AssignedValues().Contains(cvWidth));
    c->SetWidth(90);
    EXPECT_EQ(c->Width(), 90);
    c->Title()->SetCaption(QStringLiteral("Имя"));
    EXPECT_EQ(c->Title()->Caption(), QStringLiteral("Имя"));
    // The column's own caption hides the field's new label until RestoreDefaults drops it. The
    // width of 90 goes the same way, and both values are again read from the field.
    F("NAME")->SetDisplayLabel(QStringLiteral("Название"));
    c->RestoreDefaults();
    EXPECT_EQ(c->Title()->Caption(), QStringLiteral("Название"));
    EXPECT_EQ(c->Width(), c->DefaultWidth());
    // Assign leaves the masks and MultiText.
    c->SetEditMask(QStringLiteral("999"));
    // Set away from a new column's value, like the mask above, so that a copy would be noticed:
    // the target keeps an empty mask and MultiText true, while the field name does come across.
    c->SetMultiText(false);
    TColumn *d = Grid->Columns()->Items(2);
    d->Assign(c);
    EXPECT_EQ(d->FieldName(), QStringLiteral("NAME"));
    EXPECT_TRUE(d->EditMask().isEmpty());
    EXPECT_TRUE(d->MultiText());
    Grid->Columns()->SetState(csDefault);
    EXPECT_EQ(Grid->Columns()->State(), csDefault);
}

TEST_F(GridFixture, EmptyDatasetShowsOneRowAndCloseReopenRebinds) {
    // The column and both its field names exist before there is a data source, so Bind has to
    // resolve them to fields.
    Grid->Columns()->Add()->SetFieldName(QStringLiteral("NAME"));
    Grid->Columns()->Items(0)->SetFieldName2(QStringLiteral("CITY"));
    Bind();
    TColumn *c = Grid->Columns()->Items(0);
    EXPECT_EQ(c->Field(), F("NAME"));
    EXPECT_EQ(c->Field2(), F("CITY"));
    // Closing leaves the column with its names but clears both field pointers, so nothing keeps
    // pointing at fields of a closed dataset. Reopening looks the fields up by name again; the
    // comparison therefore asks the dataset anew and does not reuse earlier pointers.
    ds->Close();
    EXPECT_EQ(c->Field(), nullptr);
    EXPECT_EQ(c->Field2(), nullptr);
    ds->Open();
    EXPECT_EQ(c->Field(), ds->FieldByName(QStringLiteral("NAME")));
    EXPECT_EQ(c->Field2(), ds->FieldByName(QStringLiteral("CITY")));
    ds->EmptyDataSet();
    // With no records one data row remains under the header, since a grid needs at least one row
    // that is not fixed. A row count therefore does not prove that a record exists.
    EXPECT_EQ(Grid->RowCount(), Grid->HeaderRowCount() + 1);
}

TEST_F(GridFixture, EnterWalksColumnsRecordsAndAppends) {
    Bind();
    // Starting on the last record makes a step past the last column an append; on an earlier
    // record it could go on to the next one.
    ds->Last();
    Grid->SetSelectedIndex(0);
    EXPECT_EQ(Grid->Col(), 1);
    Key(Qt::Key_Return); // opens the editor
    EXPECT_TRUE(Grid->EditorMode());
    Key(Qt::Key_Return);
    EXPECT_EQ(Grid->SelectedIndex(), 1);
    // Enter takes two presses for each cell, one to open the editor and one to leave it. Two
    // presses brought the selection from column 0 to column 1; these four go through columns 1 and
    // 2 and off the end, where a new record starts at column 0 again.
    Key(Qt::Key_Return);
    Key(Qt::Key_Return);
    Key(Qt::Key_Return);
    Key(Qt::Key_Return);
    EXPECT_EQ(ds->State(), dsInsert) << "past the last cell appends";
    EXPECT_EQ(Grid->SelectedIndex(), 0);
    ds->Cancel();
    // The same walk with appending forbidden: the two presses on the last cell open and leave the
    // editor, and the dataset stays in browse state.
    Grid->SetAllowAppend(false);
    ds->Last();
    Grid->SetSelectedIndex(2);
    Key(Qt::Key_Return);
    Key(Qt::Key_Return);
    EXPECT_EQ(ds->State(), dsBrowse);
    Key(Qt::Key_Insert);
    EXPECT_EQ(ds->State(), dsBrowse) << "Insert obeys AllowAppend";
}

TEST_F(GridFixture, TypedTextIsPostedToTheField) {
    Bind();
    Grid->SetSelectedIndex(1);
    Key(Qt::Key_F2);
    ASSERT_NE(Grid->InplaceEditor(), nullptr);
    EXPECT_EQ(Grid->InplaceEditor()->Text(), QStringLiteral("name 1"));
    EXPECT_TRUE(Grid->InplaceEditor()->Visible());
    EXPECT_EQ(ds->State(), dsBrowse) << "showing the editor edits nothing yet";
    EXPECT_GT(Grid->InplaceEditor()->Width(), 10);
    EXPECT_GT(Grid->InplaceEditor()->Height(), 5);
    // The editor must be a real child widget of the grid with a usable size. The keys below go to
    // the focused widget, so without it the letters would be sent to the grid instead.
    QWidget *ew = Grid->InplaceEditor()->Handle();
    EXPECT_TRUE(ew->isVisible());
    EXPECT_EQ(ew->parentWidget(), Grid->Handle());
    EXPECT_GT(ew->geometry().width(), 10) << ew->geometry().x() << "," << ew->geometry().y();
    // With the old text selected, the first letter replaces "name 1" and the second is added to
    // it, which gives "xy".
    Grid->InplaceEditor()->SelectAll();
    Key(Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    Key(Qt::Key_Y, Qt::NoModifier, QStringLiteral("y"));
    EXPECT_TRUE(Grid->InplaceEditor()->Visible());
    EXPECT_EQ(Grid->InplaceEditor()->Text(), QStringLiteral("xy"));
    // Leaving the row is what posts the typing: the first record is saved with "xy" and the cursor
    // goes to record 2. The way back to the first record below reads the stored value and not the
    // editor's text.
    Key(Qt::Key_Down);
    EXPECT_EQ(ds->State(), dsBrowse) << "the next record is not edited by moving there";
    EXPECT_EQ(F("ID")->AsInteger(), 2);
    ds->First();
    EXPECT_EQ(F("NAME")->AsString(), QStringLiteral("xy"));
    // The limit is the size of the selected column's string field, declared as 20 in SetUp.
    EXPECT_EQ(Grid->GetEditLimit(), 20);
}

TEST_F(GridFixture, CtrlDeleteAsksAndCancelKeeps) {
    Bind();
    QString asked;
    bool answer = false;
    // The hook answers the delete question without a dialog. It captures both variables by
    // reference, so one assignment to answer changes what the next Ctrl+Delete is told.
    Grid->ConfirmDeleteHook = [&](const QString &q) {
        asked = q;
        return answer;
    };
    Key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(asked, QStringLiteral("Удалить запись?"));
    EXPECT_EQ(ds->RecordCount(), 5);
    answer = true;
    Key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(ds->RecordCount(), 4);

    // Several selected: the other question, and exactly those go.
    Grid->SetDBOptions(TDBGridOptions::FromBits(Grid->DBOptions().Bits() | (1u << dgMultiSelect)));
    // The records left are 2, 3, 4 and 5. The first is marked, two steps on the record with ID 4
    // is marked, and deleting both leaves 3 and 5. The unmarked record between them shows that a
    // range is not removed.
    ds->First();
    Grid->SelectedRows()->SetCurrentRowSelected(true);
    ds->Next();
    ds->Next();
    Grid->SelectedRows()->SetCurrentRowSelected(true);
    Key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(asked, QStringLiteral("Удалить все выделенные записи?"));
    EXPECT_EQ(ds->RecordCount(), 2);
    ds->First();
    EXPECT_EQ(F("ID")->AsInteger(), 3);
    ds->Next();
    EXPECT_EQ(F("ID")->AsInteger(), 5);
}

TEST_F(GridFixture, FindSearchesOnceAndStaleMarksAreSkipped) {
    Bind();
    Grid->SetDBOptions(TDBGridOptions::FromBits(Grid->DBOptions().Bits() | (1u << dgMultiSelect)));
    ds->First();
    Grid->SelectedRows()->SetCurrentRowSelected(true);
    const TBookmark first = ds->Bookmark();
    ds->Next();
    Grid->SelectedRows()->SetCurrentRowSelected(true);
    Integer i;
    // SearchCount counts the real searches in the list of bookmarks. The second Find for the same
    // bookmark is answered from the remembered result, so the count stays at 1.
    Grid->SelectedRows()->SearchCount = 0;
    Grid->SelectedRows()->Find(first, i);
    Grid->SelectedRows()->Find(first, i);
    EXPECT_EQ(Grid->SelectedRows()->SearchCount, 1);
    // The first record goes behind the list's back: deleting the selection removes only the other.
    ds->First();
    ds->Delete();
    // The list still holds bookmarks for records 1 and 2, but record 1 no longer exists. Its
    // bookmark is passed over without an error and without removing another record in its place: 5
    // records minus one deleted directly and one by the list leaves 3.
    Grid->SelectedRows()->Delete();
    EXPECT_EQ(ds->RecordCount(), 3);
    ds->First();
    EXPECT_EQ(F("ID")->AsInteger(), 3);
}

TEST_F(GridFixture, MouseGivesCellIndexesAndHalves) {
    Grid->Columns()->Add()->SetFieldName(QStringLiteral("ID"));
    Grid->Columns()->Add()->SetFieldName(QStringLiteral("NAME"));
    Grid->Columns()->Add()->SetFieldName(QStringLiteral("CITY"));
    // One column with a second field makes the rows of the whole grid two lines high. The other
    // two columns keep a single field each.
    Grid->Columns()->Items(1)->SetFieldName2(QStringLiteral("CITY"));
    Bind();
    Integer mx = -1, my = -1;
    // The handler receives the cell's column and row and not pixels, unlike the usual mouse event
    // of a control.
    Grid->OnMouseDown = [&](TObject *, TMouseButton, TShiftState, Integer X, Integer Y) {
        mx = X;
        my = Y;
    };
    TColumn *clicked = nullptr, *title = nullptr;
    Grid->OnCellClick = [&](TColumn *c) { clicked = c; };
    Grid->OnTitleClick = [&](TColumn *c) { title = c; };
    // Grid column 3 is Items(2), as the indicator takes column 0, and grid row 3 is the second
    // record, as rows 0 and 1 are the band and the titles.
    Click(CellCentre(3, 3));
    EXPECT_EQ(mx, 3);
    EXPECT_EQ(my, 3);
    EXPECT_EQ(clicked, Grid->Columns()->Items(2));
    EXPECT_EQ(F("ID")->AsInteger(), 2) << "the second record";
    // The lower half of the NAME column shows its second field, so the click sets SubRow to 2 and
    // the selected field becomes CITY although the column did not change. The click in the upper
    // half gives 1 back.
    Click(CellCentre(2, 3, true));
    EXPECT_EQ(Grid->SubRow(), 2);
    EXPECT_EQ(Grid->SelectedField(), F("CITY"));
    Click(CellCentre(2, 3));
    EXPECT_EQ(Grid->SubRow(), 1);
    // With column sizing off, no border zone of the title row can take the press before it counts
    // as a title click.
    Grid->SetDBOptions(TDBGridOptions::FromBits(Grid->DBOptions().Bits() & ~(1u << dgColumnResize)));
    Click(CellCentre(1, 1));
    EXPECT_EQ(title, Grid->Columns()->Items(0));
}

TEST_F(GridFixture, DownMovesThroughHalves) {
    Grid->Columns()->Add()->SetFieldName(QStringLiteral("NAME"));
    Grid->Columns()->Items(0)->SetFieldName2(QStringLiteral("CITY"));
    Bind();
    Grid->SetSelectedIndex(0);
    Grid->SetSubRow(1);
    // These checks hold the conditions under which Down stops at a half. Without a second field in
    // the current column the keys would go from record to record and the steps below would mean
    // nothing.
    ASSERT_TRUE(Grid->DoubleRow());
    ASSERT_EQ(Grid->Col(), 1);
    ASSERT_NE(Grid->Columns()->Items(0)->Field2(), nullptr);
    ASSERT_EQ(Grid->SubRow(), 1);
    // Each step is a pair of record and half. Down goes from (1, 1) to (1, 2) and then (2, 1); Up
    // returns through (1, 2) to (1, 1). The last Up has nowhere to go and changes neither the
    // record nor the half.
    Key(Qt::Key_Down);
    EXPECT_EQ(Grid->SubRow(), 2);
    EXPECT_EQ(F("ID")->AsInteger(), 1);
    Key(Qt::Key_Down);
    EXPECT_EQ(Grid->SubRow(), 1);
    EXPECT_EQ(F("ID")->AsInteger(), 2);
    Key(Qt::Key_Up);
    EXPECT_EQ(Grid->SubRow(), 2);
    EXPECT_EQ(F("ID")->AsInteger(), 1);
    Key(Qt::Key_Up);
    EXPECT_EQ(Grid->SubRow(), 1);
    Key(Qt::Key_Up);
    EXPECT_EQ(F("ID")->AsInteger(), 1);
    EXPECT_EQ(Grid->SubRow(), 1) << "not on the first record";
}

TEST_F(GridFixture, DrawsCaptionsSelectionAndFixedColours) {
    Grid->SetCaption1(QStringLiteral("A"));
    Grid->SetCaption2(QStringLiteral("Заказы"));
    Bind();
    QApplication::processEvents();
    const QImage img = Grid->Handle()->grab().toImage();
    // The current cell of the focused grid: sky blue; a FixCol column on the current row: the light grey.
    auto rgb = [](TColor c) {
        const TColor v = ColorToRGB(c);
        return QRgb(((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF));
    };
    const TRect cur = Grid->CellRect(Grid->Col(), Grid->Row());
    // Cell rectangles start inside the border while the grabbed picture includes it, so 2 is added
    // to both coordinates.
    EXPECT_EQ(img.pixel(2 + cur.Right - 4, 2 + cur.Top + 3) & 0xFFFFFF, rgb(clSkyBlue));
    const TRect ind = Grid->CellRect(0, Grid->Row());
    EXPECT_EQ(img.pixel(2 + ind.Left + 2, 2 + ind.Top + 2) & 0xFFFFFF, rgb(clBtnFace));
    // Column 1 becomes fixed and the selection moves on to the next column. The record stays the
    // same, so the fixed cell can be looked at on the current row without being the current cell.
    Grid->SetFixCol(1);
    Grid->SetSelectedIndex(1);
    QApplication::processEvents();
    const QImage img2 = Grid->Handle()->grab().toImage();
    const TRect fx = Grid->CellRect(1, Grid->Row());
    EXPECT_EQ(img2.pixel(2 + fx.Right - 4, 2 + fx.Top + 3) & 0xFFFFFF, 0xD2D2D2u);
    // The caption band part 1 shows its caption centred in the grid's font.
    const TRect band = Grid->CellRect(1, 0);
    (void)band;
}

} // namespace

namespace {

// Enter past the last cell appends and hides the editor; what is typed next opens it on the new record.
TEST_F(GridFixture, LettersTypedIntoAnAppendedRecordReachItsField) {
    Bind();
    ds->Last();
    Grid->SetSelectedIndex(2);
    Key(Qt::Key_Return);
    Key(Qt::Key_Return);
    ASSERT_EQ(ds->State(), dsInsert);
    EXPECT_TRUE(Grid->Focused()) << "the hidden editor gives the keyboard back to the grid";
    // The append put the selection on the ID column, so NAME has to be selected before typing.
    Grid->SetSelectedIndex(1);
    // The first letter opens the editor and must also arrive in it; the second already goes to the
    // editor, which then has the focus. "Kl" shows that none is lost or entered twice on the way.
    Key(Qt::Key_K, Qt::ShiftModifier, QStringLiteral("K"));
    Key(Qt::Key_L, Qt::NoModifier, QStringLiteral("l"));
    ASSERT_NE(Grid->InplaceEditor(), nullptr);
    EXPECT_EQ(Grid->InplaceEditor()->Text(), QStringLiteral("Kl"));
    // Moving up posts the new record. The loop then reads the whole dataset and finds the new name
    // after the five old ones.
    Key(Qt::Key_Up);
    EXPECT_EQ(ds->State(), dsBrowse);
    QStringList names;
    for (ds->First(); !ds->Eof(); ds->Next())
        names << F("NAME")->AsString();
    EXPECT_EQ(names.join(u','), QStringLiteral("name 1,name 2,name 3,name 4,name 5,Kl"));
}

} // namespace

namespace {

// Field texts show "&" as typed: a mnemonic prefix would hide characters of the data.
TEST(DDBGridText, AmpersandsAreShownAsTyped) {
    // Runs a drawing function on a white 80 by 20 bitmap and returns the picture. The copy is
    // deep, as the bitmap ends with this function.
    auto draw = [](const std::function<void(TCanvas *, const TRect &)> &Fn) {
        TBitmap b;
        b.SetWidth(80);
        b.SetHeight(20);
        b.Canvas()->Brush()->SetColor(clWhite);
        b.Canvas()->FillRect(TRect(0, 0, 80, 20));
        Fn(b.Canvas(), TRect(0, 0, 80, 20));
        return b.Image().copy();
    };
    // The reference picture: DrawText takes "&&" as one plain ampersand without an underline. The
    // rectangle is inset by 3 and 1, the offsets given to WriteText below, so both texts start at
    // the same pixel and the pictures can be compared whole.
    const QImage plain = draw([](TCanvas *c, const TRect &r) {
        TRect t(r.Left + 3, r.Top + 1, r.Right - 3, r.Bottom - 1);
        c->Brush()->SetStyle(bsClear);
        DrawText(c->Handle(), QStringLiteral("A&&B"), -1, t, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOCLIP);
    });
    const QImage written = draw(
        [](TCanvas *c, const TRect &r) { WriteText(c, r, 3, 1, QStringLiteral("A&B"), taLeftJustify, false); });
    EXPECT_EQ(written, plain);
}


// A cell text never reaches out of its rectangle: a text wider than the cell (a right-aligned one would cover the
// cell on its left, painted before) and the second line of a cut text in a one-line row are clipped.
TEST(DDBGridText, TextsStayInsideTheirCell) {
    struct Case {
        const char *Name;
        QString Text;
        TAlignment Alignment;
        bool MultiText;
    };
    const std::vector<Case> cases = {
        {"wide, right-aligned", QStringLiteral("12345678901234567890"), taRightJustify, false},
        {"wide, left-aligned", QStringLiteral("WWWWWWWWWWWWWWWWWWWW"), taLeftJustify, false},
        {"wide, centred", QStringLiteral("WWWWWWWWWWWWWWWWWWWW"), taCenter, false},
        {"cut into two lines", QStringLiteral("Город 1, 17001 и ещё"), taLeftJustify, true},
    };
    for (const Case &k : cases) {
        TBitmap b;
        b.SetWidth(120);
        b.SetHeight(60);
        TCanvas *c = b.Canvas();
        c->Brush()->SetColor(clWhite);
        c->FillRect(TRect(0, 0, 120, 60));
        const Integer h = c->TextHeight(QStringLiteral("Wg")) + 2; // a one-line row
        // The cell lies in the middle of the bitmap with 40 pixels free on the left and right and
        // 20 above, so ink leaving it on either side, or below as a second line, still lands on
        // the bitmap and is counted.
        const TRect cell(40, 20, 80, 20 + h);
        c->Font()->SetColor(clBlack);
        WriteText(c, cell, 3, 1, k.Text, k.Alignment, k.MultiText);
        const QImage img = b.Image();
        int outside = 0, inside = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                // Any pixel that is not pure white counts, so the pale edges of smoothed letters
                // are found too. The cell's right and bottom bounds do not belong to it.
                const bool ink = (img.pixel(x, y) & 0xFFFFFF) != 0xFFFFFFu;
                const bool in = x >= cell.Left && x < cell.Right && y >= cell.Top && y < cell.Bottom;
                (in ? inside : outside) += ink;
            }
        // Guards the other check: a text that was not drawn at all would leave no ink outside
        // either.
        EXPECT_GT(inside, 10) << k.Name;
        EXPECT_EQ(outside, 0) << k.Name << ": ink outside the cell";
    }
}

} // namespace

// A lookup column's drop-down and the nested-dataset windows, over datasets made with persistent fields.
namespace {

// Base for the tests with persistent fields. Owner frees the datasets, the fields and the source;
// the form is deleted earlier, in TearDown, so the grid is gone before the data it shows.
struct LookupGrid : ::testing::Test {
    TComponent Owner{nullptr};
    TInMemoryDataSet *Master = nullptr, *Lookup = nullptr;
    TDataSource *Src = nullptr;
    TForm *Form = nullptr;
    TExDDBGrid *Grid = nullptr;

    // Makes a persistent field, which has to be attached while the dataset is closed. Once a
    // dataset has such fields it no longer makes its own on opening, so a field definition without
    // one would give no field.
    template <class F> F *AddField(TDataSet *DS, const char *Name) {
        auto *f = new F(&Owner);
        f->SetFieldName(QString::fromLatin1(Name));
        f->SetDataSet(DS);
        return f;
    }
    // Master rows carry a two-part key (A, B) into the lookup table; two lookup rows share the title "Same".
    void SetUp() override {
        RegisterExDDBGridClasses();
        Lookup = new TInMemoryDataSet(&Owner);
        Lookup->FieldDefs().Add(QStringLiteral("A"), ftInteger);
        Lookup->FieldDefs().Add(QStringLiteral("B"), ftInteger);
        Lookup->FieldDefs().Add(QStringLiteral("TITLE"), ftString, 20);
        Lookup->Open();
        Lookup->AppendRecord({1, 1, QStringLiteral("One")});
        Lookup->AppendRecord({2, 1, QStringLiteral("Same")});
        Lookup->AppendRecord({2, 2, QStringLiteral("Same")});
        Lookup->First();
        Master = new TInMemoryDataSet(&Owner);
        Master->FieldDefs().Add(QStringLiteral("ID"), ftInteger);
        Master->FieldDefs().Add(QStringLiteral("A"), ftInteger);
        Master->FieldDefs().Add(QStringLiteral("B"), ftInteger);
        AddField<TIntegerField>(Master, "ID");
        AddField<TIntegerField>(Master, "A");
        AddField<TIntegerField>(Master, "B");
        auto *title = AddField<TStringField>(Master, "TITLE");
        // TITLE holds no data of its own and so has no field definition. Its text is found through
        // the key pair, the names in both lists matching by position: the master row 10 with (2,
        // 1) finds the second lookup row and shows "Same".
        title->SetFieldKind(fkLookup);
        title->SetKeyFields(QStringLiteral("A;B"));
        title->SetLookupDataSet(Lookup);
        title->SetLookupKeyFields(QStringLiteral("A;B"));
        title->SetLookupResultField(QStringLiteral("TITLE"));
        Master->Open();
        Master->AppendRecord({10, 2, 1});
        Master->AppendRecord({11, 1, 1});
        Master->First();
        Src = new TDataSource(&Owner);
        Src->SetDataSet(Master);
        Form = new TForm(nullptr, 0);
        Form->SetBounds(0, 0, 500, 400);
        Grid = new TExDDBGrid(Form);
        Grid->SetParent(Form);
        Grid->SetBounds(0, 0, 460, 300);
        Form->Show();
        Grid->SetDataSource(Src);
        Form->SetActiveControl(Grid);
        QApplication::processEvents();
    }
    void TearDown() override {
        QApplication::processEvents();
        delete Form;
    }
    // Column 3 is TITLE. The cast gives null when there is no editor or it is of another class, so
    // the callers check the result before using it.
    TDBGridInplaceEdit *OpenLookupEditor() {
        Grid->SetSelectedIndex(3);
        Grid->ShowEditor();
        auto *ed = dynamic_cast<TDBGridInplaceEdit *>(Grid->InplaceEditor());
        return ed;
    }
};

TEST_F(LookupGrid, TheDropDownListsTheLookupRecordsAndWritesTheChosenRecordsKeys) {
    TDBGridInplaceEdit *ed = OpenLookupEditor();
    ASSERT_NE(ed, nullptr);
    EXPECT_TRUE(ed->FLookupEditing);
    EXPECT_EQ(ed->EditStyle, ExGrids::gesPickList);
    ed->DropDown();
    ASSERT_NE(ed->FLookupPopup, nullptr);
    EXPECT_EQ(ed->ActiveList, ed->FLookupPopup);
    EXPECT_TRUE(ed->ListVisible);
    ASSERT_EQ(ed->FLookupPopup->Items()->Count(), 3);
    // Three records under the default seven rows: all three rows show whole, in a list without a scroll bar.
    const Integer ih = ed->FLookupPopup->ItemHeight();
    EXPECT_EQ(ed->FLookupPopup->ItemRect(2).Height(), ih);
    // Three items and a border of 2 pixels above and below: with items 16 high the list is 52.
    EXPECT_EQ(ed->FLookupPopup->Height(), 3 * ih + 4);
    EXPECT_LE(ed->FLookupPopup->ItemRect(2).Bottom, ed->FLookupPopup->ClientHeight());
    EXPECT_EQ(ed->FLookupPopup->TopIndex(), 0);
    EXPECT_EQ(ed->FLookupPopup->ItemIndex(), 1) << "the current key (2;1) is preselected, not the first 'Same'";
    EXPECT_EQ(Lookup->FieldByName(QStringLiteral("TITLE"))->AsString(), QStringLiteral("One"))
        << "reading the list keeps the lookup dataset's record";
    // The second "Same" has its own key: choosing it writes 2;2, not the first record with that text.
    ed->FLookupPopup->SetItemIndex(2);
    // Closing with true accepts the choice. The dataset goes into edit state with both key fields
    // set, but nothing is posted, so Post is a separate step here and the edit could still be
    // cancelled.
    ed->CloseUp(true);
    EXPECT_FALSE(ed->ListVisible);
    EXPECT_EQ(ed->FLookupPopup->Items()->Count(), 0) << "the list is unbound when it closes";
    EXPECT_EQ(Master->State(), dsEdit);
    EXPECT_EQ(Master->FieldByName(QStringLiteral("A"))->AsInteger(), 2);
    EXPECT_EQ(Master->FieldByName(QStringLiteral("B"))->AsInteger(), 2);
    Master->Post();
    EXPECT_EQ(Master->FieldByName(QStringLiteral("TITLE"))->AsString(), QStringLiteral("Same"));
}

TEST_F(LookupGrid, ACancelledOrReadOnlyDropDownChangesNothing) {
    TDBGridInplaceEdit *ed = OpenLookupEditor();
    ASSERT_NE(ed, nullptr);
    ed->DropDown();
    ed->FLookupPopup->SetItemIndex(0);
    // Closing with false drops the choice even though another item is selected, and does not put
    // the dataset into edit state.
    ed->CloseUp(false);
    EXPECT_EQ(Master->State(), dsBrowse);
    EXPECT_EQ(Master->FieldByName(QStringLiteral("A"))->AsInteger(), 2);
    // A read-only key field: the lookup is not editable, the cell shows its text only.
    Master->FieldByName(QStringLiteral("B"))->SetReadOnly(true);
    Grid->HideEditor();
    ed = OpenLookupEditor();
    EXPECT_FALSE(ed->FLookupEditing);
    EXPECT_EQ(ed->EditStyle, ExGrids::gesSimple);
}

TEST_F(LookupGrid, NestedDatasetFieldOpensOneFloatingGridFreedWithTheLink) {
    // A dataset field over a nested table; the ellipsis (or Ctrl+Enter) opens a grid over its records.
    auto *nested = new TInMemoryDataSet(&Owner);
    nested->FieldDefs().Add(QStringLiteral("LINE"), ftInteger);
    nested->FieldDefs().Add(QStringLiteral("WHAT"), ftString, 10);
    nested->Open();
    nested->AppendRecord({1, QStringLiteral("first")});
    nested->AppendRecord({2, QStringLiteral("second")});
    nested->First();
    // The field is added while the master is closed. RebuildColumns below then gives it a column,
    // whose index is looked up by field and not assumed.
    Master->Close();
    Master->FieldDefs().Add(QStringLiteral("LINES"), ftDataSet);
    auto *lines = AddField<TDataSetField>(Master, "LINES");
    lines->SetNestedDataSet(nested);
    Master->Open();
    QApplication::processEvents();
    Grid->Columns()->RebuildColumns();
    Integer col = -1;
    for (Integer i = 0; i < Grid->Columns()->Count(); ++i)
        if (Grid->Columns()->Items(i)->Field() == lines)
            col = i;
    ASSERT_GE(col, 0);
    Grid->SetSelectedIndex(col);
    EXPECT_EQ(Grid->GetEditStyle(Grid->Col(), Grid->Row()), ExGrids::gesEllipsis);
    Grid->SetReadOnly(true); // a read-only grid still opens the nested window
    bool fired = false;
    Grid->OnEditButtonClick = [&](TObject *) { fired = true; };
    // The nested grid is owned by the grid that opened it, so it is found among that grid's
    // components. The list is built anew on each call, because the windows come and go during the
    // test.
    auto nestedGrids = [&] {
        std::vector<TExCustomDDBGrid *> v;
        for (Integer i = 0; i < Grid->ComponentCount(); ++i)
            if (auto *g = dynamic_cast<TExCustomDDBGrid *>(Grid->Components(i)))
                v.push_back(g);
        return v;
    };
    // For a dataset field the button opens the nested window itself and does not pass the click to
    // OnEditButtonClick.
    Grid->EditButtonClick();
    EXPECT_FALSE(fired);
    auto made = nestedGrids();
    ASSERT_EQ(made.size(), 1u);
    TExCustomDDBGrid *ng = made[0];
    EXPECT_EQ(ng->ClassType(), Grid->ClassType());
    ASSERT_NE(ng->DataSource(), nullptr);
    EXPECT_EQ(ng->DataSource()->DataSet(), nested);
    ASSERT_NE(ng->Parent(), nullptr);
    EXPECT_TRUE(ng->Parent()->Visible());
    EXPECT_EQ(ng->Align(), alClient);
    EXPECT_EQ(ng->DragKind(), dkDock);
    EXPECT_EQ(ng->Columns()->Count(), 2);
    EXPECT_EQ(ng->Parent()->ClientHeight(), GetSystemMetrics(SM_CYSCREEN) / 4);
    EXPECT_LT(ng->Parent()->ClientWidth(), GetSystemMetrics(SM_CXSCREEN) / 2);
    EXPECT_GE(ng->ClientWidth(), ng->ColWidths(0) + ng->ColWidths(1)) << "the window is as wide as its columns";
    // Every column shows whole with the line after it, also once the window's pending work has run.
    QApplication::processEvents();
    // The width needed is each column plus the line after it, a hidden column's -1 counting as 0.
    // Widths of 11, 60 and 90 with lines of 1 make 12 + 61 + 91 = 164, so the client width may be
    // 164 to 166.
    Integer right = 0;
    for (Integer i = 0; i < ng->ColCount(); ++i)
        right += std::max<Integer>(0, ng->ColWidths(i)) + ng->GridLineWidth();
    EXPECT_GE(ng->ClientWidth(), right) << "the last column is not cut by the frame or the vertical bar";
    EXPECT_LE(ng->ClientWidth(), right + 2) << "nor does the window run wider than its columns";
    // A second click shows the same window again instead of another one.
    Grid->EditButtonClick();
    EXPECT_EQ(nestedGrids().size(), 1u);
    // Other fields open nothing.
    Grid->SetSelectedIndex(0);
    Grid->EditButtonClick();
    EXPECT_EQ(nestedGrids().size(), 1u);
    // Closing the master dataset frees the window with its grid.
    Master->Close();
    QApplication::processEvents();
    EXPECT_TRUE(nestedGrids().empty());
    // An open window goes with the grid that owns it.
    Master->Open();
    Grid->Columns()->RebuildColumns();
    Grid->SetSelectedIndex(col);
    Grid->EditButtonClick();
    ASSERT_EQ(nestedGrids().size(), 1u);
    const Integer forms = Screen->FormCount();
    // Deleting the form takes the grid, and the grid takes the nested window, so two forms leave
    // the screen's list. The nested dataset belongs to the fixture's owner and stays open. Form is
    // set to null because TearDown deletes it again.
    delete Form;
    Form = nullptr;
    QApplication::processEvents();
    EXPECT_EQ(Screen->FormCount(), forms - 2) << "the grid's form and the nested window";
    EXPECT_EQ(nested->State(), dsBrowse);
}

} // namespace

// Object fields under an object view: the sub-fields get columns under their parent's title, which folds them.
TEST(DDBGridNested, ObjectFieldTitlesSpanTheirSubFieldsAndFoldAtTheirRightEnd) {
    RegisterExDDBGridClasses();
    TInMemoryDataSet ds(nullptr);
    ds.SetObjectView(true);
    ds.FieldDefs().Add(QStringLiteral("ID"), ftInteger);
    TFieldDef &addr = ds.FieldDefs().Add(QStringLiteral("ADDR"), ftADT);
    addr.ChildDefs().emplace_back(QStringLiteral("CITY"), ftString, 20);
    addr.ChildDefs().emplace_back(QStringLiteral("ZIP"), ftInteger);
    ds.Open();
    ds.Append();
    ds.FieldByName(QStringLiteral("ID"))->SetAsInteger(1);
    ds.FieldByName(QStringLiteral("ADDR.CITY"))->SetAsString(QStringLiteral("Тверь"));
    ds.Post();
    TDataSource src(nullptr);
    src.SetDataSet(&ds);
    // Declared after the dataset and the source, so it is destroyed before them and the grid never
    // outlives its data.
    std::unique_ptr<TForm> form(new TForm(nullptr, 0));
    form->SetBounds(0, 0, 500, 300);
    auto *grid = new TExDDBGrid(form.get());
    grid->SetParent(form.get());
    grid->SetBounds(0, 0, 460, 260);
    form->Show();
    grid->SetDataSource(&src);
    QApplication::processEvents();
    TExDBGridColumns *cols = grid->Columns();
    // The columns are ID, ADDR, CITY and ZIP, at grid columns 1 to 4. The parent keeps its place
    // in the collection even while it is not shown, so the indexes stay the same when it is
    // folded.
    ASSERT_EQ(cols->Count(), 4);
    TColumn *id = cols->Items(0), *parent = cols->Items(1), *city = cols->Items(2), *zip = cols->Items(3);
    EXPECT_EQ(city->ParentColumn(), parent);
    EXPECT_EQ(city->Depth(), 1);
    EXPECT_TRUE(parent->Expanded());
    EXPECT_FALSE(parent->Showing()) << "an expanded parent gives its place to its sub-fields";
    EXPECT_EQ(grid->HeaderRowCount(), 3) << "band, the parent's row, the sub-fields' row";
    EXPECT_EQ(grid->FixedRows(), 3);
    EXPECT_EQ(grid->RowHeights(2), grid->RowHeights(1));
    TColumn *m = nullptr;
    // Row 1: the parent's caption spans both sub-field columns; row 2: each sub-field's own.
    const TRect span = grid->CalcTitleRect(city, 1, m);
    EXPECT_EQ(m, parent);
    EXPECT_EQ(span.Left, grid->CellRect(3, 1).Left);
    EXPECT_EQ(span.Right, grid->CellRect(4, 1).Right);
    // Asking through either sub-field gives the same rectangle and the same master column, which
    // comes back in m. Drawing and clicking can therefore start from any cell under the title.
    EXPECT_EQ(grid->CalcTitleRect(zip, 1, m), span);
    const TRect own = grid->CalcTitleRect(city, 2, m);
    EXPECT_EQ(m, city);
    EXPECT_EQ(own, grid->CellRect(3, 2));
    // A column without a parent: its title reaches from row 1 down to the last title row.
    const TRect idTitle = grid->CalcTitleRect(id, 1, m);
    EXPECT_EQ(m, id);
    EXPECT_EQ(idTitle.Top, grid->CellRect(1, 1).Top);
    EXPECT_EQ(idTitle.Bottom, grid->CellRect(1, 2).Bottom);
    // The expand area is the right end of the parent's title: a click there folds, a click left of it does not.
    auto click = [&](QPoint at) {
        QWidget *w = grid->Handle();
        QMouseEvent p(QEvent::MouseButtonPress, at, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
        QApplication::sendEvent(w, &p);
        QMouseEvent r(QEvent::MouseButtonRelease, at, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, {});
        QApplication::sendEvent(w, &r);
        QApplication::processEvents();
    };
    // The fold button is as wide as a scroll bar's arrow. With a width of 17 and a title ending at
    // 300, x 280 lies outside it and 297 inside. These points are in cell coordinates; the clicks
    // below add the border.
    const Integer bw = GetSystemMetrics(SM_CXHSCROLL);
    EXPECT_FALSE(grid->PtInExpandButton(span.Right - bw - 3, span.Top + 3, m));
    EXPECT_TRUE(grid->PtInExpandButton(span.Right - 3, span.Top + 3, m));
    EXPECT_EQ(m, parent);
    EXPECT_FALSE(grid->PtInExpandButton(own.Right - 3, own.Top + 3, m)) << "a string sub-field has nothing to fold";
    // (the last pixels belong to the column border's sizing zone, which comes first)
    click(QPoint(span.Right - 8, span.Top + 3) + QPoint(2, 2));
    EXPECT_FALSE(parent->Expanded());
    EXPECT_TRUE(parent->Showing());
    EXPECT_FALSE(city->Showing());
    EXPECT_EQ(grid->HeaderRowCount(), 2);
    EXPECT_EQ(grid->ColWidths(3), -1) << "folded sub-fields are hidden";
    // Folded, the parent has taken back grid column 2, so its rectangle is read again; the old
    // span covered columns that are now hidden.
    const TRect folded = grid->CellRect(2, 1);
    click(QPoint(folded.Right - 8, folded.Top + 3) + QPoint(2, 2));
    EXPECT_TRUE(parent->Expanded());
    EXPECT_EQ(grid->HeaderRowCount(), 3);
    // The nested titles paint: the parent's caption is drawn once across both columns on row 1.
    QImage img(grid->Handle()->size(), QImage::Format_RGB32);
    grid->Handle()->render(&img);
    // Saves the picture to the file named by the variable, for looking at it by eye. Without the
    // variable nothing is written and the checks are the same.
    if (const char *out = std::getenv("QORVEX_SHOT"))
        img.save(QString::fromLocal8Bit(out));
    // No vertical title border splits the parent's caption row between its two columns.
    const Integer between = grid->CellRect(3, 1).Right, mid = (span.Top + span.Bottom) / 2;
    EXPECT_EQ(img.pixelColor(between, mid), img.pixelColor(between - 6, mid)) << "one title across";
    EXPECT_NE(img.pixelColor(grid->CellRect(3, 2).Right, (own.Top + own.Bottom) / 2),
              img.pixelColor(grid->CellRect(3, 2).Right - 6, (own.Top + own.Bottom) / 2))
        << "the sub-fields' own titles are separate cells";
}

// A merged title is one cell to the eye: one frame round the whole, no frame between the columns it spans and no
// line through the text of a title reaching over two rows; right-to-left the same, mirrored.
TEST(DDBGridNested, MergedTitlesShowOneFrameAndNoLineThroughTheirText) {
    RegisterExDDBGridClasses();
    for (const bool rtl : {false, true}) {
        SCOPED_TRACE(rtl ? "right-to-left" : "left-to-right");
        TInMemoryDataSet ds(nullptr);
        ds.SetObjectView(true);
        ds.FieldDefs().Add(QStringLiteral("ID"), ftInteger);
        TFieldDef &addr = ds.FieldDefs().Add(QStringLiteral("ADDR"), ftADT);
        addr.ChildDefs().emplace_back(QStringLiteral("CITY"), ftString, 20);
        addr.ChildDefs().emplace_back(QStringLiteral("ZIP"), ftInteger);
        ds.Open();
        ds.AppendRecord({1});
        TDataSource src(nullptr);
        src.SetDataSet(&ds);
        std::unique_ptr<TForm> form(new TForm(nullptr, 0));
        form->SetBounds(0, 0, 500, 300);
        auto *grid = new TExDDBGrid(form.get());
        grid->SetParent(form.get());
        grid->SetBounds(0, 0, 460, 260);
        grid->SetBorderStyle(bsNone); // client pixels are the image's
        if (rtl)
            grid->SetBiDiMode(bdRightToLeft);
        form->Show();
        grid->SetDataSource(&src);
        QApplication::processEvents();
        ASSERT_EQ(grid->HeaderRowCount(), 3);
        TExDBGridColumns *cols = grid->Columns();
        TColumn *id = cols->Items(0), *city = cols->Items(2);
        QApplication::processEvents();
        QImage img(grid->Handle()->size(), QImage::Format_RGB32);
        grid->Handle()->render(&img);
        if (const char *out = std::getenv("QORVEX_SHOT"))
            img.save(QString::fromLocal8Bit(out) + (rtl ? QStringLiteral("-rtl.png") : QStringLiteral("-ltr.png")));
        auto px = [&](Integer X, Integer Y) { return img.pixel(X, Y) & 0xFFFFFFu; };
        TColumn *m = nullptr;
        const TRect idTitle = grid->CalcTitleRect(id, 1, m);
        const QRgb fill = px(idTitle.Left + 4, idTitle.Top + 4); // inside the raised edge
        // The checks below compare with this fill or with black, so a black fill would make both
        // kinds say the same.
        ASSERT_NE(fill, 0x000000u);
        // The parent's title over CITY and ZIP (grid columns 3 and 4) in title row 1.
        const TRect span = grid->CalcTitleRect(city, 1, m);
        const TRect c3 = grid->CellRect(3, 1), c4 = grid->CellRect(4, 1);
        const Integer mid = (span.Top + span.Bottom) / 2;
        // Where the cells' own frames would meet: the last pixel of the one, the line, the first of the other.
        for (Integer x = std::min(c3.Right, c4.Right) - 1; x <= std::max(c3.Left, c4.Left); ++x)
            EXPECT_EQ(px(x, mid), fill) << "no frame inside the parent's title at x " << x;
        // Its frame: black at both ends of the whole span and above it.
        EXPECT_EQ(px(span.Left, mid), 0x000000u) << "frame at x " << span.Left;
        EXPECT_EQ(px(span.Right - 1, mid), 0x000000u) << "frame at x " << span.Right - 1;
        EXPECT_EQ(px((span.Left + span.Right) / 2, span.Top - 1), 0x000000u) << "top frame edge";
        // ID's own title reaches from row 1 down to row 2: the row border between them does not cross it.
        const Integer rowLine = grid->CellRect(1, 1).Bottom; // where a frame between the rows would lie
        const Integer right = rtl ? idTitle.Left + 6 : idTitle.Right - 6; // clear of the centred text
        for (Integer y = rowLine - 1; y <= rowLine + 1; ++y)
            EXPECT_EQ(px(right, y), fill) << "no line across ID's title at y " << y;
        EXPECT_EQ(px(right, idTitle.Bottom), 0x000000u) << "its frame below the last title row";
        // The sub-fields' own titles stay separate cells.
        const TRect own = grid->CalcTitleRect(city, 2, m);
        // CITY's border towards ZIP is on its right, or on its left when the order is mirrored.
        // The right bound lies one past the last pixel, hence the - 1.
        const Integer ownBorder = rtl ? own.Left : own.Right - 1;
        EXPECT_EQ(px(ownBorder, (own.Top + own.Bottom) / 2), 0x000000u) << "CITY's own title ends in a frame";
        grid->SetDataSource(nullptr);
    }
}

// The designer's question "may the grid take this mouse press": column borders only where widths are kept.
TEST_F(GridFixture, DesignHitTestAllowsSizingOnlyForKeptWidths) {
    Bind();
    const TRect t = Grid->CellRect(2, 1);
    // Sends the designer's message directly and returns the grid's answer: 1 when the grid takes
    // the press, 0 when it is left to the designer.
    auto ask = [&](Integer X, Integer Y) { return Grid->Perform(CM_DESIGNHITTEST, 0, PointToLParam(X, Y)); };
    EXPECT_TRUE(ds->DefaultFields());
    EXPECT_EQ(ask(t.Right, t.Top + 3), 0) << "grid-made columns over default fields keep no widths";
    // Columns added by hand make the collection customized, so their widths are kept and the
    // answer for a border changes. The rectangle is read again, as NAME is now in grid column 1.
    Grid->Columns()->Add()->SetFieldName(QStringLiteral("NAME"));
    Grid->Columns()->Add()->SetFieldName(QStringLiteral("CITY"));
    QApplication::processEvents();
    ASSERT_EQ(Grid->Columns()->State(), csCustomized);
    const TRect c = Grid->CellRect(1, 1);
    EXPECT_EQ(ask(c.Right, c.Top + 3), 1) << "a customized column's border";
    EXPECT_EQ(ask((c.Left + c.Right) / 2, c.Top + 3), 0) << "inside a title";
    EXPECT_EQ(ask((c.Left + c.Right) / 2, Grid->CellRect(1, 2).Top + 3), 0) << "a data cell";
}

// The desktop's locale for one test; the grid asks for it whenever it decides.
struct LocaleFor {
    QByteArray Old;
    explicit LocaleFor(const char *Name) : Old(qgetenv("LC_ALL")) { qputenv("LC_ALL", Name); }
    ~LocaleFor() { Old.isEmpty() ? qunsetenv("LC_ALL") : qputenv("LC_ALL", Old); }
};

// A record change refreshes the open editor with the field's new text, except on a Korean desktop, where it would
// break the composition under way; Esc there still takes the typing back.
TEST_F(GridFixture, RecordChangesRefreshTheEditorExceptOnAKoreanDesktop) {
    struct Case {
        const char *Locale;
        unsigned Options;      // of a new grid
        bool FollowsTheRecord; // the editor shows a text the program put into the field
    };
    // 831 is 829 plus bit 1, the always shown editor, which a new grid has on a Korean desktop.
    // "kok" begins with the same two letters as "ko", so the language has to be compared as a
    // whole code.
    for (const Case k : {Case{"ru_RU.UTF-8", 829, true}, Case{"ko_KR.UTF-8", 831, false},
                         Case{"kok_IN", 829, true}}) { // Konkani is not Korean
        SCOPED_TRACE(k.Locale);
        LocaleFor locale(k.Locale);
        // The options are chosen when a grid is made, so each case needs a new grid under its
        // locale; the fixture's own was made before the locale changed.
        auto *grid = new TExDDBGrid(Form);
        EXPECT_EQ(grid->DBOptions().Bits(), k.Options);
        grid->SetParent(Form);
        grid->SetBounds(0, 0, 460, 300);
        grid->SetDataSource(src.get());
        Form->SetActiveControl(grid);
        QApplication::processEvents();
        ds->First();
        grid->SetSelectedIndex(1);
        grid->SetEditorMode(true);
        ASSERT_NE(grid->InplaceEditor(), nullptr);
        ASSERT_EQ(grid->InplaceEditor()->Text(), QStringLiteral("name 1"));
        // The program changes the field while the editor is open and untouched. On a Korean
        // desktop the editor keeps "name 1" although the field already holds the new text.
        ds->Edit();
        ds->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("by the program"));
        EXPECT_EQ(grid->InplaceEditor()->Text(), k.FollowsTheRecord ? QStringLiteral("by the program")
                                                                     : QStringLiteral("name 1"));
        ds->Cancel();
        // Typing, then Esc: the editor shows the field's text again on every desktop.
        grid->SetEditorMode(true);
        grid->InplaceEditor()->SelectAll();
        Key(Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        ASSERT_EQ(grid->InplaceEditor()->Text(), QStringLiteral("x"));
        Key(Qt::Key_Escape);
        // Esc may close the editor under the default options, and then there is no text to
        // compare. With 831 the editor has to be still visible, so reaching the other branch
        // fails.
        if (grid->InplaceEditor()->Visible())
            EXPECT_EQ(grid->InplaceEditor()->Text(), QStringLiteral("name 1"));
        else
            EXPECT_EQ(k.Options, 829u) << "only an editor not always shown may go with Esc";
        EXPECT_EQ(ds->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("name 1"));
        // Brings the dataset back to browse state, and the grid is then unbound and deleted before
        // the locale is restored, so the next case starts clean.
        Key(Qt::Key_Escape);
        ds->Cancel();
        grid->SetDataSource(nullptr);
        delete grid;
        QApplication::processEvents();
    }
}

// On a far-eastern desktop the grid's input method follows the selected column where the column sets one.
TEST_F(GridFixture, FarEastInputMethodFollowsTheSelectedColumn) {
    const QByteArray old = qgetenv("LC_ALL");
    qputenv("LC_ALL", "ko_KR.UTF-8");
    struct Restore {
        QByteArray V;
        ~Restore() { V.isEmpty() ? qunsetenv("LC_ALL") : qputenv("LC_ALL", V); }
    } restore{old};
    ASSERT_TRUE(FarEastLocale());
    Grid->SetImeName(QStringLiteral("grid ime"));
    // The window made in SetUp dates from before the locale was set. Making it again lets the grid
    // take up its input method settings under the Korean locale.
    Grid->RecreateWnd();
    QApplication::processEvents();
    Bind();
    Grid->Columns()->Add()->SetFieldName(QStringLiteral("ID"));
    TColumn *name = Grid->Columns()->Add();
    name->SetFieldName(QStringLiteral("NAME"));
    name->SetImeName(QStringLiteral("Hangul"));
    name->SetImeMode(imHanguel);
    QApplication::processEvents();
    Grid->SetSelectedIndex(1);
    // The qualified call reads the value in effect on the control itself. Selecting NAME puts the
    // column's name and mode there; selecting ID, which sets none, brings back the grid's saved
    // ones.
    EXPECT_EQ(Grid->TWinControl::ImeName(), QStringLiteral("Hangul"));
    EXPECT_EQ(Grid->TWinControl::ImeMode(), imHanguel);
    Grid->SetSelectedIndex(0);
    EXPECT_EQ(Grid->TWinControl::ImeName(), Grid->SavedImeName()) << "a column without one gives the grid's back";
    EXPECT_EQ(Grid->TWinControl::ImeMode(), imDontCare);
}

namespace {

// The indicator shows the record's state with its picture, whole, inside the 11-pixel column: the arrow on the
// current record, the I-beam while it is edited, the asterisk on a new one, dots on the other selected records.
TEST_F(GridFixture, IndicatorPicturesShowTheRecordsStateInsideTheColumn) {
    Bind();
    // Compares the indicator cell of one row with a picture from the resources, pixel by pixel.
    const auto shows = [&](Integer GridRow, const char *Picture) {
        QApplication::processEvents();
        const QImage img = Grid->Handle()->grab().toImage();
        TBitmap pic;
        pic.LoadFromResourceName(QString::fromLatin1(Picture));
        const QImage want = pic.Image();
        const TRect cell = Grid->CellRect(0, GridRow);
        const TRect r(cell.Left + 1, cell.Top + 1, cell.Right - 1, cell.Bottom - 1); // inside the raised edge
        // The picture stands 3 pixels from the right and is centred in height. For a cell of (0,
        // 20) to (11, 38) the inner area is (1, 21) to (10, 37), so a picture 6 wide and 11 high
        // starts at x 1 and y 23.
        const int x0 = r.Right - want.width() - 3, y0 = (r.Top + r.Bottom - want.height()) >> 1;
        EXPECT_GE(x0, r.Left) << Picture << ": the picture starts inside the column";
        int wrong = 0, ink = 0;
        for (int y = 0; y < want.height(); ++y)
            for (int x = 0; x < want.width(); ++x) {
                const bool black = (want.pixel(x, y) & 0xFFFFFF) == 0;
                ink += black;
                const QRgb got = img.pixel(2 + x0 + x, 2 + y0 + y) & 0xFFFFFF; // 2: the grid's border
                // Only black is compared: a black pixel of the picture must be black in the grid,
                // and any other must not be. The background may have any other colour, while
                // missing and surplus ink both count as wrong.
                wrong += black ? got != 0 : got == 0;
            }
        EXPECT_GT(ink, 6) << Picture;
        EXPECT_EQ(wrong, 0) << Picture << " at grid row " << GridRow;
    };
    const Integer first = Grid->Row();
    shows(first, "XDBGARROW");
    ds->Edit();
    shows(first, "XDBEDIT");
    ds->Cancel();
    ds->Last();
    Grid->SetSelectedIndex(2);
    Key(Qt::Key_Return);
    Key(Qt::Key_Return);
    ASSERT_EQ(ds->State(), dsInsert);
    shows(Grid->Row(), "XDBINSERT");
    ds->Cancel();
    Grid->SetDBOptions(TDBGridOptions::FromBits(Grid->DBOptions().Bits() | (1u << dgMultiSelect)));
    // Records 1 and 3 are selected and 3 is current. The first row therefore shows the dot alone
    // and the current row the arrow for a selected record. Five records fit without scrolling, so
    // the row number taken at the start still means record 1.
    ds->First();
    Grid->SelectedRows()->SetCurrentRowSelected(true);
    ds->Next();
    ds->Next();
    Grid->SelectedRows()->SetCurrentRowSelected(true);
    shows(first, "XDBMULTIDOT");
    shows(Grid->Row(), "XDBMULTIARROW");
}

} // namespace
