// inspector_bench: the object inspector's cost per selection change. A component with 200 published properties of
// ten kinds (integer, boolean, char, enumeration, float, string, set, font, int64, colour) is selected alternately
// with a button, and a 50-object multi-selection of such components alternately with one of them. Each change is
// split into the editors (the intersection and one editor per row), the row memory (finding and expanding the
// remembered row, sub-row editors included) and the first paint of the grid. Figures in ms, min/median of five runs
// of 40 changes each.
#include "BenchStats.h"

#include "designer/Inspector.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/StdCtrls.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {
// Twenty properties for each of ten kinds make the 200 rows.
constexpr int kPerKind = 20;

// Component whose accessors are templates on the slot number. A published property is described by
// a getter and a setter without an index argument, so GetInt<0>, GetInt<1> and so on give each
// array slot its own pair.
class TWideProbe : public TComponent {
    QV_OBJECT(TWideProbe, TComponent)
public:
    explicit TWideProbe(TComponent *AOwner) : TComponent(AOwner) {
        // The probe owns its fonts: they are made here, freed in the destructor, and the pointers
        // stay the same in between.
        for (auto &f : Fonts)
            f = new TFont;
    }
    ~TWideProbe() override {
        for (auto *f : Fonts)
            delete f;
    }
    template <int I> Integer GetInt() const { return Ints[I]; }
    template <int I> void SetInt(Integer V) { Ints[I] = V; }
    template <int I> bool GetBool() const { return Bools[I]; }
    template <int I> void SetBool(bool V) { Bools[I] = V; }
    template <int I> QChar GetChar() const { return Chars[I]; }
    template <int I> void SetChar(QChar V) { Chars[I] = V; }
    template <int I> TAlign GetAlign() const { return Aligns[I]; }
    template <int I> void SetAlign(TAlign V) { Aligns[I] = V; }
    template <int I> double GetFloat() const { return Floats[I]; }
    template <int I> void SetFloat(double V) { Floats[I] = V; }
    template <int I> QString GetStr() const { return Strs[I]; }
    template <int I> void SetStr(const QString &V) { Strs[I] = V; }
    template <int I> TAnchors GetSet() const { return Sets[I]; }
    template <int I> void SetSet(TAnchors V) { Sets[I] = V; }
    template <int I> TFont *GetFont() const { return Fonts[I]; }
    // Copies into the owned font instead of keeping V; storing the pointer would leak the old font
    // and make the destructor delete one that belongs to the caller.
    template <int I> void SetFont(TFont *V) { Fonts[I]->Assign(V); }
    template <int I> Int64 GetBig() const { return Bigs[I]; }
    template <int I> void SetBig(Int64 V) { Bigs[I] = V; }
    template <int I> Integer GetColour() const { return Colours[I]; }
    template <int I> void SetColour(Integer V) { Colours[I] = V; }

    Integer Ints[kPerKind] = {};
    bool Bools[kPerKind] = {};
    QChar Chars[kPerKind] = {};
    TAlign Aligns[kPerKind] = {};
    double Floats[kPerKind] = {};
    QString Strs[kPerKind];
    TAnchors Sets[kPerKind];
    TFont *Fonts[kPerKind] = {};
    Int64 Bigs[kPerKind] = {};
    Integer Colours[kPerKind] = {};
};

// Returns a pointer into a static list, so the name stays valid after the call. The reserve
// matters: a short string may keep its characters inside the string object, and growth of the
// vector would move it and leave earlier pointers dangling. One PublishAll uses 200 of the 400
// places.
const char *PropName(const char *Kind, int I) {
    static std::vector<std::string> names;
    names.reserve(400);
    names.push_back(std::string(Kind) + std::to_string(100 + I).substr(1));
    return names.back().c_str();
}

// Each fold expression registers one kind for all indexes, in ascending order, before the next
// kind starts. Char, Big and Colour pass their type info explicitly; for Colour it is what tells
// the property from a plain Integer, since its accessors have the same types as those of Int.
template <int... I> void PublishAll(TPublisher<TWideProbe> &P, std::integer_sequence<int, I...>) {
    (P.Int(PropName("Int", I), &TWideProbe::GetInt<I>, &TWideProbe::SetInt<I>), ...);
    (P.Bool(PropName("Bool", I), &TWideProbe::GetBool<I>, &TWideProbe::SetBool<I>), ...);
    (P.Ord(PropName("Char", I), TypeInfo_Char(), &TWideProbe::GetChar<I>, &TWideProbe::SetChar<I>), ...);
    (P.Enum(PropName("Align", I), &TWideProbe::GetAlign<I>, &TWideProbe::SetAlign<I>), ...);
    (P.Float(PropName("Float", I), &TWideProbe::GetFloat<I>, &TWideProbe::SetFloat<I>), ...);
    (P.Str(PropName("Str", I), &TWideProbe::GetStr<I>, &TWideProbe::SetStr<I>), ...);
    (P.Set(PropName("Set", I), &TWideProbe::GetSet<I>, &TWideProbe::SetSet<I>), ...);
    (P.Object(PropName("Font", I), &TWideProbe::GetFont<I>, &TWideProbe::SetFont<I>), ...);
    (P.Ord(PropName("Big", I), TypeInfo_Int64(), &TWideProbe::GetBig<I>, &TWideProbe::SetBig<I>), ...);
    (P.Ord(PropName("Colour", I), TypeInfo_TColor(), &TWideProbe::GetColour<I>, &TWideProbe::SetColour<I>), ...);
}
} // namespace

// Supplies the indexes 0 to 19, so the property count follows kPerKind.
QV_PUBLISHED(TWideProbe) { PublishAll(P, std::make_integer_sequence<int, kPerKind>{}); }

namespace {
// The inspector with its rebuild split: editors made for the selection, and the row memory (with the sub-row
// editors it makes while expanding the remembered path).
class TTimedInspector : public TInspector {
public:
    using TInspector::TInspector;
    // Adds its time to Editors unless it is called from within RestoreRow. That time is already
    // inside the RestoreRow measurement, so counting it here too would charge the sub-row editors
    // twice: a 3 ms restore with 2 ms of editor creation adds 3 to Memory and nothing to Editors.
    void CreateEditors(const TSelectionList &S, TTypeKinds Kinds, std::vector<TPropertyEditor *> &List) override {
        if (FInRestore) {
            TInspector::CreateEditors(S, Kinds, List);
            return;
        }
        QElapsedTimer t;
        t.start();
        TInspector::CreateEditors(S, Kinds, List);
        Editors += double(t.nsecsElapsed()) / 1e6;
    }
    void RestoreRow() override {
        QElapsedTimer t;
        t.start();
        FInRestore = true;
        TInspector::RestoreRow();
        FInRestore = false;
        Memory += double(t.nsecsElapsed()) / 1e6;
    }
    // Running sums in milliseconds; they grow until Run sets them back to zero.
    double Editors = 0, Memory = 0;

private:
    bool FInRestore = false;
};

TSelectionList Of(const std::vector<TPersistent *> &Items) {
    auto s = std::make_shared<TDesignerSelections>();
    for (TPersistent *p : Items)
        s->Add(p);
    return s;
}

// Averages per change in milliseconds. Total covers SetSelection alone, so Paint comes on top of
// it and is not a part of it.
struct TFigures {
    double Total, Editors, Memory, Paint;
};

// 40 changes between A and B; per change: the whole SetSelection, its editors, its row memory, the paint after it.
TFigures Run(TTimedInspector *I, const TSelectionList &A, const TSelectionList &B) {
    constexpr int kChanges = 40;
    I->Editors = I->Memory = 0;
    double total = 0, paint = 0;
    QElapsedTimer t;
    for (int k = 0; k < kChanges; ++k) {
        t.start();
        // Even steps select A and odd ones B, 20 of each. A run ends on B, so the next run of the
        // same case begins with a real change.
        I->SetSelection(k % 2 ? B : A);
        total += double(t.nsecsElapsed()) / 1e6;
        t.restart();
        I->Repaint();
        paint += double(t.nsecsElapsed()) / 1e6;
    }
    return TFigures{total / kChanges, I->Editors / kChanges, I->Memory / kChanges, paint / kChanges};
}
} // namespace

int main(int argc, char **argv) {
    (void)argc, (void)argv;
    // Has to come before the application is created, which is when Qt picks its platform plugin. A
    // value set by the user wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    EnsureQtApplication();

    auto *host = new TForm(nullptr);
    host->SetBounds(0, 0, 400, 700);
    auto *inspector = new TTimedInspector(host);
    inspector->SetParent(host);
    inspector->SetBounds(0, 0, 260, 600);
    auto *button = Construct<TButton>(host);
    button->SetName(QStringLiteral("Button1"));
    button->SetParent(host);
    std::vector<TPersistent *> probes;
    for (int i = 0; i < 50; ++i) {
        auto *p = Construct<TWideProbe>(host);
        p->SetName(QStringLiteral("Probe%1").arg(i + 1));
        probes.push_back(p);
    }
    host->Show();
    QApplication::processEvents();

    // The remembered row lies under a class row: every change expands it again.
    inspector->SetSelection(Of({probes[0]}));
    for (Integer r = 0; r < inspector->RowCount(); ++r)
        if (inspector->RowName(r) == QLatin1String("Font07")) {
            // Opens the font row, which puts its first sub-row at r + 1, and makes that the
            // current row. The loop has to stop here because the rows below have shifted.
            inspector->ToggleRow(r);
            inspector->SetCurrentRow(r + 1);
            break;
        }
    // Printed so that the reader can check that a sub-row is the one remembered.
    std::printf("rows of one probe: %d, remembered: %s\n", inspector->RowCount(),
                inspector->RowMemory()->Strings(0).toUtf8().constData());

    // The selections are built once up front, so making them is not part of any timing.
    struct Case {
        const char *Name;
        TSelectionList A, B;
    } cases[] = {
        {"probe (200 rows) <-> button", Of({probes[0]}), Of({button})},
        {"50 probes <-> one probe", Of(probes), Of({probes[1]})},
    };
    std::printf("%-30s %14s %14s %14s %14s\n", "ms per change (min/median)", "whole", "editors", "row memory",
                "first paint");
    for (auto &c : cases) {
        std::vector<double> total, editors, memory, paint;
        // Each run contributes one average over its 40 changes, so min and median are taken over
        // five averages and not over single changes.
        for (int r = 0; r < bench::kRuns; ++r) {
            const TFigures f = Run(inspector, c.A, c.B);
            total.push_back(f.Total);
            editors.push_back(f.Editors);
            memory.push_back(f.Memory);
            paint.push_back(f.Paint);
        }
        std::printf("%-30s %14s %14s %14s %14s\n", c.Name, bench::Cell(bench::Summarise(total), 3),
                    bench::Cell(bench::Summarise(editors), 3), bench::Cell(bench::Summarise(memory), 3),
                    bench::Cell(bench::Summarise(paint), 3));
    }
    // Drops the selection while the selected components still exist; freeing the host takes the
    // probes, the button and the inspector with it.
    inspector->SetSelection(nullptr);
    host->Free();
    return 0;
}
