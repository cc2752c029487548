// The inspector grid to use by hand: a form with a button and, beside it, a grid whose rows are a few of the
// button's values (text, numbers, a list of colours, a read-only dialog row, an expandable font with sub-rows, a
// name too long for its column). Enter applies, the lists apply what is picked, the dialog row shows its value in
// the status line. With --shot FILE it draws the form into one PNG and ends.
#include "designer/InspectGrid.h"

#include "platform/classes/Colors.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

#include <QApplication>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <functional>
#include <vector>

using namespace Inspect;

namespace {

// One property row, held as data plus two callbacks, so the grid class needs no knowledge of the
// control being inspected. The defaults describe a plain top-level text row, so a caller sets only
// what differs.
struct THarnessRow {
    QString Name;
    Integer Level = 1;
    std::function<QString()> Get;
    std::function<void(const QString &)> Set; // empty: read-only
    TInplaceButtonKind Kind = ibkNone;
    QStringList Values;
    bool Numeric = false;
    bool Expandable = false, Expanded = false;
    // Counts the entries directly after this one in All that belong to it. Rebuild skips exactly
    // this many when the row is collapsed, so it must match the sub-rows pushed.
    Integer Children = 0;
};

// Answers the base grid's questions from a flat list of rows. The row numbers the base passes in
// are positions among the visible rows, so every lookup goes through Row, and Rebuild must run
// after All or an Expanded flag changes.
class THarnessGrid : public TInspectorGrid {
public:
    using TInspectorGrid::TInspectorGrid;
    std::vector<THarnessRow> All; // every row; sub-rows follow their parent
    // Holds indices into All rather than pointers, so they stay valid while All grows.
    std::vector<size_t> Shown;    // the rows on view
    TLabel *Status = nullptr;

    // Shown is filled before the base class calls below it, because RowCount and the other
    // overrides read through it. An expanded row needs no special step, since its sub-rows are
    // reached by the ordinary loop.
    void Rebuild() {
        Shown.clear();
        for (size_t i = 0; i < All.size(); ++i) {
            Shown.push_back(i);
            // Jumps over the sub-rows of a collapsed parent. With Font at index 3 and three
            // children, i becomes 6 here and the loop's own increment moves it to 7, the next
            // top-level row.
            if (All[i].Expandable && !All[i].Expanded)
                i += size_t(All[i].Children);
        }
        HideNameHint();
        UpdateScrollBar();
        PlaceEditor();
        UpdateEditor();
        Invalidate();
    }
    THarnessRow &Row(Integer I) { return All[Shown[size_t(I)]]; }
    Integer RowCount() override { return Integer(Shown.size()); }
    Integer RowLevel(Integer I) override { return Row(I).Level; }
    QString RowName(Integer I) override { return Row(I).Name; }
    QString RowValue(Integer I) override { return Row(I).Get(); }
    bool RowExpandable(Integer I) override { return Row(I).Expandable; }
    bool RowExpanded(Integer I) override { return Row(I).Expanded; }
    TColor RowNameColor(Integer I) override { return Row(I).Level > 1 ? clGreen : clBlack; }
    void ToggleRow(Integer I) override {
        Row(I).Expanded = !Row(I).Expanded;
        Rebuild();
    }
    QString CurrentValue() override { return Row(CurrentRow()).Get(); }
    // A row without a setter counts as read-only; there is no separate flag to keep in step.
    bool CurrentReadOnly() override { return !Row(CurrentRow()).Set; }
    TInplaceButtonKind CurrentButtonKind() override { return Row(CurrentRow()).Kind; }
    bool CurrentNumeric() override { return Row(CurrentRow()).Numeric; }
    void FillDropDown(TStrings *List) override {
        for (const QString &v : Row(CurrentRow()).Values)
            List->Add(v);
    }
    // Writes the editor text through the row's setter. If the setter throws, as the integer rows
    // do on bad text, nothing below it runs, so the typed text is left alone and no status is
    // reported.
    void ApplyEdit() override {
        THarnessRow &r = Row(CurrentRow());
        if (!r.Set)
            return;
        r.Set(Edit()->Text());
        // Reads the value back instead of keeping the typed text, because the getter may word it
        // differently: 255 typed into a colour row comes back as clRed.
        Edit()->SetText(r.Get());
        Edit()->SelectAll();
        Invalidate();
        Say(QStringLiteral("%1 := %2").arg(r.Name, r.Get()));
    }
    // An ellipsis row reports its value, while a list row steps to its next item.
    void ValueDblClick() override {
        THarnessRow &r = Row(CurrentRow());
        if (r.Kind == ibkEllipsis)
            Say(QStringLiteral("dialog of %1: %2").arg(r.Name, r.Get()));
        else if (r.Kind == ibkDropDown && !r.Values.isEmpty()) {
            const Integer i = Edit()->ItemIndex();
            // Wraps round, and starts at the first item when none is selected (index -1). For the
            // two values of Enabled the index goes 0, 1, 0.
            Edit()->SetItemIndex(i < 0 || i + 1 >= r.Values.size() ? 0 : i + 1);
        }
    }
    // Also writes to stderr, so messages can be followed from a console even when no label is
    // attached.
    void Say(const QString &Text) {
        if (Status)
            Status->SetCaption(Text);
        std::fprintf(stderr, "%s\n", qPrintable(Text));
    }
};

// Falls back to the decimal number for a colour without a name, a form that the setter in
// colourRow can parse again.
QString ColorName(TColor C) {
    QString s;
    return ColorToIdent(C, s) ? s : QString::number(C);
}

} // namespace

int main(int argc, char **argv) {
    QString shot;
    // The option counts only when another argument follows it; that argument is consumed as the
    // file name, and a later --shot replaces an earlier one.
    for (int i = 1; i < argc; ++i)
        if (QString::fromLocal8Bit(argv[i]) == QStringLiteral("--shot") && i + 1 < argc)
            shot = QString::fromLocal8Bit(argv[++i]);
    // Must come before the application object exists, because Qt chooses its platform plugin while
    // constructing it. Offscreen lets the picture be drawn without a display.
    if (!shot.isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    EnsureQtApplication();

    auto *form = new TForm(Application, 0);
    form->SetCaption(QStringLiteral("Inspector grid"));
    form->SetBounds(60, 60, 520, 420);
    auto *button = new TButton(form);
    button->SetParent(form);
    button->SetBounds(300, 40, 120, 30);
    button->SetCaption(QStringLiteral("Button1"));
    auto *status = new TLabel(form);
    status->SetParent(form);
    status->SetBounds(10, 380, 480, 16);
    auto *grid = new THarnessGrid(form);
    grid->SetParent(form);
    grid->SetBounds(10, 10, 260, 360);
    grid->Status = status;

    // Builds a text getter and setter around an integer property. Both callbacks are captured by
    // value because the pair outlives this call. The setter parses fully before writing, so text
    // such as "12x" throws and leaves the property unchanged.
    auto number = [](std::function<Integer()> Get, std::function<void(Integer)> Set) {
        return std::make_pair([Get] { return QString::number(Get()); },
                              [Set](const QString &T) {
                                  bool ok = false;
                                  const Integer v = T.toInt(&ok);
                                  if (!ok)
                                      throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(T));
                                  Set(v);
                              });
    };
    QStringList colours;
    // Has to run before the first colourRow call, since each row takes its own copy of the list as
    // it stands then.
    GetColorValues([&](const QString &S) { colours << S; });
    // The outer lambda captures by reference and is used only within main, but the stored
    // callbacks copy Get and Set, because those parameters are gone once it returns.
    auto colourRow = [&](const QString &Name, Integer Level, std::function<TColor()> Get,
                         std::function<void(TColor)> Set) {
        THarnessRow r;
        r.Name = Name;
        r.Level = Level;
        r.Get = [Get] { return ColorName(Get()); };
        r.Set = [Set](const QString &T) {
            Integer c = 0;
            // Tries the text as a colour name first and only then as a decimal number.
            if (!IdentToColor(T, c))
                c = T.toInt();
            Set(TColor(c));
        };
        r.Kind = ibkDropDown;
        r.Values = colours;
        return r;
    };
    std::vector<THarnessRow> &rows = grid->All;
    {
        THarnessRow r;
        r.Name = QStringLiteral("Caption");
        r.Get = [button] { return button->Caption(); };
        r.Set = [button](const QString &T) { button->SetCaption(T); };
        rows.push_back(r);
    }
    {
        THarnessRow r;
        r.Name = QStringLiteral("Color");
        rows.push_back(colourRow(r.Name, 1, [button] { return button->Color(); },
                                 [button](TColor C) { button->SetColor(C); }));
    }
    {
        THarnessRow r;
        r.Name = QStringLiteral("Enabled");
        r.Get = [button] { return QString::fromLatin1(button->Enabled() ? "True" : "False"); };
        r.Set = [button](const QString &T) { button->SetEnabled(T.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0); };
        r.Kind = ibkDropDown;
        r.Values = QStringList{"False", "True"};
        rows.push_back(r);
    }
    {
        THarnessRow r;
        r.Name = QStringLiteral("Font");
        // The parent shows fixed text and has no setter, so it is read-only; the font is edited
        // through the three sub-rows pushed right after it.
        r.Get = [] { return QStringLiteral("(TFont)"); };
        r.Kind = ibkEllipsis;
        r.Expandable = true;
        r.Children = 3;
        rows.push_back(r);
        THarnessRow n;
        n.Name = QStringLiteral("Name");
        n.Level = 2;
        n.Get = [button] { return button->Font()->Name(); };
        n.Set = [button](const QString &T) { button->Font()->SetName(T); };
        rows.push_back(n);
        THarnessRow s;
        s.Name = QStringLiteral("Size");
        s.Level = 2;
        auto [get, set] = number([button] { return button->Font()->Size(); },
                                 [button](Integer v) { button->Font()->SetSize(v); });
        s.Get = get;
        s.Set = set;
        s.Numeric = true;
        rows.push_back(s);
        rows.push_back(colourRow(QStringLiteral("Color"), 2, [button] { return button->Font()->Color(); },
                                 [button](TColor C) { button->Font()->SetColor(C); }));
    }
    {
        THarnessRow r;
        r.Name = QStringLiteral("HelpContextOfAVeryLongName");
        auto [get, set] = number([button] { return button->HelpContext(); },
                                 [button](Integer v) { button->SetHelpContext(v); });
        r.Get = get;
        r.Set = set;
        r.Numeric = true;
        rows.push_back(r);
    }
    const char *const geometry[] = {"Height", "Left", "Top", "Width"};
    for (const char *g : geometry) {
        THarnessRow r;
        r.Name = QString::fromLatin1(g);
        const QString n = r.Name;
        // The name is captured by value because the callbacks run long after this loop pass ends.
        // Width is the final else in both chains, so a name added to the array needs its own
        // branch in each.
        auto [get, set] = number(
            [button, n] {
                return n == "Height" ? button->Height() : n == "Left" ? button->Left() : n == "Top" ? button->Top()
                                                                                                  : button->Width();
            },
            [button, n](Integer v) {
                if (n == "Height")
                    button->SetHeight(v);
                else if (n == "Left")
                    button->SetLeft(v);
                else if (n == "Top")
                    button->SetTop(v);
                else
                    button->SetWidth(v);
            });
        r.Get = get;
        r.Set = set;
        r.Numeric = true;
        rows.push_back(r);
    }
    for (int i = 1; i <= 20; ++i) {
        THarnessRow r;
        r.Name = QStringLiteral("Tag%1").arg(i);
        // Getter and setter share this string, and so do copies of the row, so an edit is seen by
        // whichever copy is read. These rows hold free text of their own and do not touch the
        // button.
        auto value = std::make_shared<QString>(QString::number(i * 10));
        r.Get = [value] { return *value; };
        r.Set = [value](const QString &T) { *value = T; };
        rows.push_back(r);
    }
    // Until this call Shown is empty and the grid reports no rows. With Font collapsed, 29 of the
    // 32 rows are then on view.
    grid->Rebuild();
    form->Show();
    form->SetActiveControl(grid->Edit());

    if (!shot.isEmpty()) {
        // Lets the pending show and layout events run before the selection moves; the second pass
        // does the same for the selection before the form is grabbed.
        QApplication::processEvents();
        // Row 2 is Enabled, so the picture has a drop-down row as the current one.
        grid->SetCurrentRow(2);
        QApplication::processEvents();
        // A failed save becomes exit code 1, so a script can detect it.
        const bool ok = form->Handle()->grab().save(shot);
        return ok ? 0 : 1;
    }
    return QApplication::exec();
}
