// The preparation engine: bands in their order over their datasets, memos' expressions compiled once per
// preparation, page breaks, stretching, groups with their sums, and [TOTALPAGES] filled in after the last page.
#include "platform/report/ReportPrepare.h"

#include "platform/db/DBVariant.h"
#include "platform/db/DataSet.h"
#include "platform/db/Fields.h"
#include "platform/report/ReportChart.h"
#include "platform/report/ReportData.h"
#include "platform/report/ReportDialog.h"
#include "platform/report/ReportExpr.h"
#include "platform/report/ReportPrepared.h"
#include "platform/report/ReportRender.h"
#include "platform/rtl/DateUtils.h"
#include "platform/vcl/Jpeg.h"

#include <QBuffer>
#include <QImageReader>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

namespace {

// One hook serves the whole process. It starts at the default function, and frSetDialogPagesHook
// puts that default back when given null.
TfrDialogPagesHook gDialogHook = frShowDialogPages;

QString Upper(const QString &s) {
    return s.toUpper();
}

// A failure inside an expression that the memo then names.
QV_DECLARE_EXCEPTION(EfrUnknown, EfrError)

// A picture's bytes as they came from a template or a blob: JPEG through the platform's own JPEG class, anything
// else (PNG, BMP, GIF) through Qt; bytes that are no picture give none.
QImage DecodePicture(const QByteArray &Bytes) {
    if (Bytes.isEmpty())
        return QImage();
    // FF D8 is the marker that opens every JPEG stream, so these two bytes alone choose the
    // decoder. A stream that starts this way and then fails to load is not offered to Qt as a
    // second try.
    if (Bytes.startsWith("\xFF\xD8")) {
        try {
            TJPEGImage jpeg;
            TBytesStream in(Bytes);
            jpeg.LoadFromStream(&in);
            return jpeg.ToImage();
        } catch (Exception &) {
            // A damaged picture gives a null image instead of an exception, so it leaves an empty
            // place in the report and the preparation goes on.
            return QImage();
        }
    }
    QImage img;
    img.loadFromData(Bytes);
    return img;
}

// One object serves one preparation. RunPage sorts a template page's bands into slots, compiles
// their memos with this object as the binder, then drives the data through PrintBand, which lays a
// band out, breaks the page if needed, places the items and lets BandPrinted advance the sums. The
// getters bound here capture this object, so no compiled expression may outlive it. Texts not
// known when a band is placed are remembered by page and item index and rewritten by RefillPieces.
class Preparer final : public TExprBinder {
public:
    Preparer(TfrReport *Report, TfrPreparedReport &Doc) : R(Report), D(Doc) {}

    void Run() {
        // Dialog pages were shown before; they print nothing.
        for (Integer p = 0; p < R->PageCount(); ++p)
            if (R->Page(p)->PageType() != ptDialog)
                RunPage(R->Page(p));
        // The last footer must be placed before the totals are filled: a [TOTALPAGES] in it joins
        // FDeferred only when it is placed, and FPageNo is final by then.
        FinishPage();
        FillTotalPages();
    }

    // The value of a name outside any band (TfrReport::GetVariableValue).
    Variant ValueOf(const QString &Name) { return Resolve(Name, false); }

    // ---- binder
    TGetter BindName(const QString &Name) override {
        const QString name = Name.trimmed();
        const QString up = Upper(name);
        if (up == QLatin1String("TOTALPAGES"))
            FSawTotal = true;
        // DataSet."FIELD" (or DataSet.FIELD): that dataset's field.
        QString dsName, field;
        // The dataset is looked up once, while compiling, but its field at each evaluation. If the
        // dataset is unknown, or later has no such field, the whole dotted name goes through
        // Resolve, so a variable or OnGetValue may still answer for it.
        if (SplitField(name, dsName, field)) {
            if (TfrDataset *ds = TfrDataset::Find(dsName, R)) {
                return [this, ds, field, name] {
                    TField *f = ds->FindField(field);
                    if (!f)
                        return Resolve(name, true);
                    return FieldValue(f);
                };
            }
        }
        // A band's name stands for itself (the band argument of the sums, recognised by its getter's type).
        if (FPage && FPage->FindBand(name) && !R->Dictionary()->IsVariable(name))
            return BandRef{name};
        return [this, name] { return Resolve(name, true); };
    }

    TGetter BindFunction(const QString &Name, std::vector<TGetter> Args) override {
        const QString up = Upper(Name);
        static const QStringList aggs{"SUM", "AVG", "MIN", "MAX", "COUNT"};
        // The position in the list is the Kind that Agg switches on, and BindAggregate has the
        // same order for its error text, so the three must change together. Sums are tried first,
        // ahead of the standard functions.
        const Integer aggKind = Integer(aggs.indexOf(up));
        if (aggKind >= 0)
            return BindAggregate(aggKind, Args);
        if (TGetter g = frStandardFunction(up, Args))
            return g;
        // Anything else is the program's: OnUserFunction with the first three arguments evaluated.
        return [this, Name, Args] {
            // Arguments that were not given stay Empty, and those after the third are not
            // evaluated.
            Variant p[3];
            for (size_t i = 0; i < 3 && i < Args.size(); ++i)
                p[i] = Args[i]();
            Variant v;
            if (R->OnUserFunction)
                R->OnUserFunction(Name, p[0], p[1], p[2], v);
            // Empty means that no handler knew the function. A handler with nothing to return has
            // to answer Null, which passes this test.
            if (v.IsEmpty())
                throw EfrUnknown(QStringLiteral("неизвестная функция \"%1\"").arg(Name));
            return v;
        };
    }

private:
    // A type of its own instead of a lambda, because std::function::target finds a stored callable
    // only by its exact type. Used anywhere but as the last argument of a sum, it evaluates to the
    // band's name as text.
    struct BandRef {
        QString Name;
        Variant operator()() const { return Variant(Name); }
    };

    // ---------------------------------------------------------------- names
    static bool SplitField(const QString &Name, QString &DataSet, QString &Field) {
        // For Orders."ID" the mark is at 6 and the length is 11, so the dataset is the first 6
        // characters and the field is the 2 characters from position 8.
        const qsizetype q = Name.indexOf(QLatin1String(".\""));
        if (q > 0 && Name.endsWith(u'"') && Name.size() > q + 3) {
            DataSet = Name.left(q);
            Field = Name.mid(q + 2, Name.size() - q - 3);
            return true;
        }
        // Without quotes the last dot divides the name, so A.B.C is field C of dataset A.B.
        const qsizetype dot = Name.lastIndexOf(u'.');
        if (dot > 0 && dot + 1 < Name.size()) {
            DataSet = Name.left(dot);
            Field = Name.mid(dot + 1);
            return true;
        }
        return false;
    }

    static Variant FieldValue(TField *F) {
        if (F->IsNull())
            return Null();
        return FieldValueToVariant(F->Value(), F->DataType());
    }

    // A field of a dataset being printed, a dictionary variable, a global variable, a system variable, then the
    // program's OnGetValue; Empty after all of them is the error the memo names.
    Variant Resolve(const QString &Name, bool Raise) {
        // The latest pushed dataset is asked first: while detail rows print, a detail field hides
        // a master field of the same name, and a chart's own dataset hides both.
        for (auto it = FActive.rbegin(); it != FActive.rend(); ++it)
            if (TField *f = (*it)->FindField(Name))
                return FieldValue(f);
        TfrVariables *dict = R->Dictionary()->Variables();
        if (const Integer i = dict->IndexOf(Name); i >= 0) {
            const QString text = VarToStr(dict->Value(i)).trimmed();
            // A dictionary variable with a blank text counts as not set, and the search goes on to
            // the global variables and the names below.
            if (!text.isEmpty())
                return DictionaryValue(Name, text);
        }
        if (const Integer i = frVariables()->IndexOf(Name); i >= 0)
            return frVariables()->Value(i);
        const QString up = Upper(Name);
        if (up == QLatin1String("PAGE#"))
            return Variant(FPageNo);
        if (up == QLatin1String("TOTALPAGES"))
            return Variant(FTotalPages);
        if (up == QLatin1String("LINE#"))
            return Variant(FLine);
        if (up == QLatin1String("DATE"))
            return Variant::FromDateTime(Date());
        if (up == QLatin1String("TIME"))
            return Variant::FromDateTime(Time());
        Variant v;
        if (R->OnGetValue)
            R->OnGetValue(Name, v);
        if (v.IsEmpty() && Raise)
            throw EfrUnknown(QStringLiteral("неизвестная переменная \"%1\"").arg(Name));
        return v;
    }

    // A dictionary variable holds an expression text, compiled the first time it is used.
    Variant DictionaryValue(const QString &Name, const QString &Text) {
        // Two guards stop endless recursion. FDictCompiling catches a variable that is needed
        // again while its own text is being compiled. FDictDepth catches variables that compile
        // well but call each other when evaluated, and lets through at most 33 nested levels.
        const QString key = Upper(Name);
        // A variable that names itself, directly or through others, would never end.
        if (FDictDepth > 32 || FDictCompiling.contains(key))
            throw EfrUnknown(QStringLiteral("переменная \"%1\" ссылается на себя").arg(Name));
        ++FDictDepth;
        // The destructor lowers the depth on a throw as well as on a return, so one failed
        // variable does not use up the limit for later ones.
        struct Down {
            int &d;
            ~Down() { --d; }
        } down{FDictDepth};
        auto it = FDictExprs.find(key);
        if (it == FDictExprs.end()) {
            QString src = Text;
            // Brackets around the whole text are dropped, so [A] compiles as A. A text such as
            // [A]+[B] also starts and ends with brackets, and the piece count keeps it from being
            // cut into A]+[B.
            if (src.startsWith(u'[') && src.endsWith(u']') && frSplitText(src).size() == 1)
                src = src.mid(1, src.size() - 2);
            FDictCompiling.insert(key);
            std::unique_ptr<TCompiledExpr> e;
            try {
                e = std::make_unique<TCompiledExpr>(src, *this);
            } catch (...) {
                FDictCompiling.remove(key);
                throw;
            }
            FDictCompiling.remove(key);
            it = FDictExprs.emplace(key, std::move(e)).first;
        }
        // Evaluation may compile further variables and grow the map. The expression is held
        // through a pointer, so it stays where it is while it runs.
        return it->second->Evaluate();
    }

    // ---------------------------------------------------------------- sums
    struct Agg {
        // One Agg is one occurrence of a sum in one expression, with its own running state. Two
        // memos with the same SUM therefore count and reset apart from each other.
        Integer Kind = 0; // SUM, AVG, MIN, MAX, COUNT
        TGetter Arg;
        double Sum = 0;
        Integer N = 0;
        Variant Lo, Hi;
        // The memo and expression it belongs to, for the error of its argument.
        const TfrView *View = nullptr;
        QString Source;
        void Reset() {
            Sum = 0;
            N = 0;
            Lo = Hi = Variant();
        }
        // Called by BandPrinted right after the watched band is printed, while that band's row is
        // still current, so Arg reads the values of the row just counted.
        void Add() {
            // COUNT without an expression counts printed bands. COUNT with one counts only the
            // rows where it is neither Null nor Empty.
            if (!Arg) {
                ++N;
                return;
            }
            Variant v;
            try {
                v = Arg();
            } catch (Exception &e) {
                if (View)
                    throw ViewError(View, Source, e.Message());
                // A sum inside a dictionary variable belongs to no view: its argument's failure is still the
                // report's error, whatever layer raised it.
                if (dynamic_cast<EfrError *>(&e))
                    throw;
                throw EfrError(e.Message());
            }
            if (v.IsNull() || v.IsEmpty())
                return;
            ++N;
            // The numeric kinds stop here, and only MIN and MAX reach the comparisons below. A
            // date is added as its number, and any other value through its text.
            if (Kind <= 1 || Kind == 4) {
                Sum += VarIsNumeric(v) || v.Type() == varDate ? v.AsDouble() : VarToStr(v).toDouble();
                return;
            }
            if (Lo.IsEmpty() || VarCompareValue(v, Lo) == vrLessThan)
                Lo = v;
            if (Hi.IsEmpty() || VarCompareValue(v, Hi) == vrGreaterThan)
                Hi = v;
        }
        Variant Value() const {
            switch (Kind) {
            case 0:
                return Variant(Sum);
            case 1:
                // AVG over no values is 0, not a division by zero. MIN and MAX over no values give
                // Null, since they have no neutral number.
                return N ? Variant(Sum / N) : Variant(0.0);
            case 2:
                return Lo.IsEmpty() ? Null() : Lo;
            case 3:
                return Hi.IsEmpty() ? Null() : Hi;
            default:
                return Variant(N);
            }
        }
    };

    TfrBand *BandNamed(const QString &Name) const { return FPage ? FPage->FindBand(Name) : nullptr; }

    // The data band a sum in a band of this kind counts over when none is named.
    TfrBand *DefaultWatched(TfrBand *Scope) const {
        // No scope means that the sum is being compiled outside CompileBand, as happens for a
        // dictionary variable or a chart on first use. Such a sum counts over the master band.
        if (!Scope)
            return FMaster;
        switch (Scope->BandType()) {
        case btDetailHeader:
        case btDetailData:
        case btDetailFooter:
            return FDetail ? FDetail : FMaster;
        default:
            return FMaster;
        }
    }

    TGetter BindAggregate(Integer Kind, std::vector<TGetter> &Args) {
        auto agg = std::make_unique<Agg>();
        agg->Kind = Kind;
        // The getter runs long after compiling, so the view and text are copied now for the
        // message Agg::Add may have to raise. Outside CompileBand the view is null, and the text
        // is then not used.
        agg->View = FCompilingView;
        agg->Source = FCompilingSource;
        TfrBand *watched = nullptr;
        size_t exprArgs = Args.size();
        // The last argument may name the data band to count over. It is recognised, not evaluated: evaluating
        // while compiling could compile a dictionary variable inside itself.
        if (!Args.empty())
            if (const BandRef *band = Args.back().target<BandRef>())
                if ((watched = BandNamed(band->Name)) != nullptr)
                    --exprArgs;
        if (Kind != 4 && exprArgs != 1)
            throw EfrError(QStringLiteral("Неверное число параметров функции %1")
                               .arg(QStringList{"SUM", "AVG", "MIN", "MAX", "COUNT"}[Kind]));
        // With the band name taken off, SUM(Price, Band1) leaves one expression and COUNT(Band1)
        // leaves none, so Arg stays unset and each printed Band1 counts as one.
        if (exprArgs >= 1)
            agg->Arg = Args[0];
        if (!watched)
            watched = DefaultWatched(FCompilingBand);
        Agg *a = agg.get();
        FSawAgg = true;
        FAggs.push_back(std::move(agg));
        // BandPrinted finds the sums by band here. If the page has no master data band the key is
        // null, no printed band matches it, and the sum keeps its starting value.
        FAggsByWatch[watched].push_back(a);
        // A sum shown in a data band runs on; in any other band it starts again after that band is printed.
        if (FCompilingBand && FCompilingBand != watched)
            FAggsByScope[FCompilingBand].push_back(a);
        // The getter keeps a plain pointer. FAggs owns the object and is never cleared during a
        // preparation, so the pointer stays good through the late refills too.
        return [a] { return a->Value(); };
    }

    // ---------------------------------------------------------------- compiling
    struct Piece {
        QString Literal;
        std::unique_ptr<TCompiledExpr> Expr;
        QString Source;
        bool Deferred = false, Aggregate = false;
    };
    // A memo's text is split and compiled once in RunPage and kept until the end, because
    // FillTotalPages evaluates pieces of pages finished long before. A change to a memo's text
    // made in OnBeginBand therefore has no effect on what is printed.
    struct Memo {
        std::vector<Piece> Pieces;
        // Aggregate: a sum in a header, filled in once the block under it has been counted.
        bool Single = false, Deferred = false, Aggregate = false;
        Integer Font = 0;
    };

    void CompileBand(TfrBand *B) {
        if (!B)
            return;
        FCompilingBand = B;
        for (Integer i = 0; i < B->ViewCount(); ++i) {
            auto *m = dynamic_cast<TfrMemoView *>(B->View(i));
            if (!m)
                continue;
            Memo memo;
            memo.Font = D.AddFont(m->Font());
            for (TfrTextPiece &tp : frSplitText(m->Text())) {
                Piece p;
                if (!tp.IsExpr) {
                    p.Literal = tp.Text;
                } else {
                    p.Source = tp.Text;
                    // The binder reports back through these two flags: BindName raises one on
                    // TOTALPAGES, BindAggregate the other on a sum. They must be cleared before
                    // each piece, or one piece's answer would pass to the next.
                    FSawTotal = false;
                    FSawAgg = false;
                    FCompilingView = m;
                    FCompilingSource = tp.Text;
                    try {
                        p.Expr = std::make_unique<TCompiledExpr>(tp.Text, *this);
                    } catch (Exception &e) {
                        throw ViewError(m, tp.Text, e.Message());
                    }
                    p.Deferred = FSawTotal;
                    memo.Deferred = memo.Deferred || p.Deferred;
                    // Only in a header does a sum have to wait for rows still to come. A footer or
                    // summary is laid out after its rows, so its sums are ready at that moment.
                    p.Aggregate = FSawAgg && IsHeader(B);
                    memo.Aggregate = memo.Aggregate || p.Aggregate;
                }
                memo.Pieces.push_back(std::move(p));
            }
            // A memo that is exactly one expression, such as [Price], also hands its raw value to
            // the prepared item. With any literal around it, as in Price: [Price], only the text
            // is kept.
            memo.Single = memo.Pieces.size() == 1 && memo.Pieces[0].Expr;
            FMemos[m] = std::move(memo);
        }
        if (B->BandType() == btGroupHeader && !B->Condition().trimmed().isEmpty()) {
            QString cond = B->Condition().trimmed();
            try {
                FConditions[B] = std::make_unique<TCompiledExpr>(cond, *this);
            } catch (Exception &e) {
                throw EfrError(
                    QStringLiteral("Ошибка в условии группы %1: %2; выражение %3").arg(B->Name(), e.Message(), cond));
            }
        }
        FCompilingBand = nullptr;
        FCompilingView = nullptr;
    }

    static bool IsHeader(const TfrBand *B) {
        return B->BandType() == btGroupHeader || B->BandType() == btMasterHeader ||
               B->BandType() == btDetailHeader;
    }

    static EfrError ViewError(const TfrView *V, const QString &Expr, const QString &Why) {
        return EfrError(QStringLiteral("Ошибка в объекте %1: %2; выражение [%3]").arg(V->Name(), Why, Expr));
    }

    // ---------------------------------------------------------------- pages
    void RunPage(TfrPage *Page) {
        // Each template page starts a page of its own; the previous one ends with its own footer.
        FinishPage();
        FPage = Page;
        FTitle = FSummary = FPageHeader = FPageFooter = FMasterHeader = FMaster = FMasterFooter = nullptr;
        FDetailHeader = FDetail = FDetailFooter = nullptr;
        std::vector<TfrBand *> groupHeaders, groupFooters;
        for (Integer i = 0; i < Page->BandCount(); ++i) {
            TfrBand *b = Page->Band(i);
            TfrBand **slot = nullptr;
            switch (b->BandType()) {
            case btReportTitle:
                slot = &FTitle;
                break;
            case btReportSummary:
                slot = &FSummary;
                break;
            case btPageHeader:
                slot = &FPageHeader;
                break;
            case btPageFooter:
                slot = &FPageFooter;
                break;
            case btMasterHeader:
                slot = &FMasterHeader;
                break;
            case btMasterData:
                slot = &FMaster;
                break;
            case btMasterFooter:
                slot = &FMasterFooter;
                break;
            case btDetailHeader:
                slot = &FDetailHeader;
                break;
            case btDetailData:
                slot = &FDetail;
                break;
            case btDetailFooter:
                slot = &FDetailFooter;
                break;
            case btGroupHeader:
                groupHeaders.push_back(b);
                break;
            case btGroupFooter:
                groupFooters.push_back(b);
                break;
            }
            // The first band of each kind in template order takes the slot, and a later one of the
            // same kind does not replace it. Group bands have no slot and are collected in lists,
            // since groups nest.
            if (slot && !*slot)
                *slot = b;
        }
        const auto byTop = [](TfrBand *a, TfrBand *b) { return a->Top() < b->Top(); };
        std::stable_sort(groupHeaders.begin(), groupHeaders.end(), byTop);
        std::stable_sort(groupFooters.begin(), groupFooters.end(), byTop);
        // The innermost group's footer comes first below the data: footers pair with the headers in reverse.
        FGroups.clear();
        for (size_t i = 0; i < groupHeaders.size(); ++i) {
            Group g;
            g.Header = groupHeaders[i];
            // With two headers and two footers, header 0 takes footer 1 and header 1 takes footer
            // 0. With a single footer it goes to header 1, the innermost group, and the outer
            // group has none.
            const size_t k = groupHeaders.size() - 1 - i;
            g.Footer = k < groupFooters.size() ? groupFooters[k] : nullptr;
            FGroups.push_back(g);
        }

        FMasterDS = DatasetOf(FMaster);
        FDetailDS = DatasetOf(FDetail);
        // Compiling waits until all slots are filled and FPage is set: a sum in a band listed
        // before the data band asks DefaultWatched for FMaster, and band names in its arguments
        // are looked up on FPage.
        for (Integer i = 0; i < Page->BandCount(); ++i)
            CompileBand(Page->Band(i));

        FPageWidthMM = Page->PageWidth();
        FPageHeightMM = Page->PageHeight();
        FLeft = frMMToPixels(Page->LeftMargin());
        FTop = frMMToPixels(Page->TopMargin());
        // All vertical positions are pixels from the top edge of the sheet, so the bottom margin
        // is taken from the full page height and FCurY starts at the top margin, not at 0.
        FBottom = frMMToPixels(FPageHeightMM) - frMMToPixels(Page->BottomMargin());
        // The title is only noted here. NewPage prints it, since it has to stand above the page
        // header that NewPage also prints.
        FPendingTitle = FTitle;
        NewPage();
        RunMaster();
        PrintBand(FSummary);
        FPage = nullptr;
    }

    TfrDataset *DatasetOf(TfrBand *B) {
        if (!B || B->DataSet().trimmed().isEmpty())
            return nullptr;
        TfrDataset *ds = TfrDataset::Find(B->DataSet().trimmed(), R);
        if (!ds)
            throw EfrError(QStringLiteral("Набор данных \"%1\" полосы %2 не найден").arg(B->DataSet(), B->Name()));
        return ds;
    }

    // The lowest point a flowing band may reach. The page footer's template height is held back
    // for it on each page.
    Integer BottomLimit() const { return FBottom - (FPageFooter ? FPageFooter->Height() : 0); }

    void NewPage() {
        // Checked before a page is added, so a report that never stops growing ends with an error
        // and not by running out of memory.
        if (D.PageCount() >= frMaxPreparedPages)
            throw EfrError(QStringLiteral("Отчет превысил %1 страниц").arg(frMaxPreparedPages));
        D.AddPage(FPageWidthMM, FPageHeightMM, FPage ? FPage->Orientation() : poPortrait);
        FPageOpen = true;
        // FPageNo counts from 1 and runs on through all template pages of this report, while the
        // page events get the index from 0: page 1 is announced as 0.
        ++FPageNo;
        FCurY = FTop;
        if (R->OnBeginPage)
            R->OnBeginPage(FPageNo - 1);
        // An empty page never breaks. A band taller than the whole page is placed where the page
        // starts; without this rule it would open new pages until the limit was hit.
        FPageEmpty = true;
        // The report title opens the first page, above the page header.
        if (TfrBand *title = std::exchange(FPendingTitle, nullptr)) {
            // The pending title was cleared before this call, so it is printed once even if
            // printing it leads back into NewPage.
            PrintBand(title);
            // The title has marked the page as used. Marking it empty again lets the first band
            // after the title and page header stay on this page whatever its height.
            FPageEmpty = true;
        }
        PrintBand(FPageHeader);
        FPageEmpty = true;
    }

    void FinishPage() {
        if (!FPageOpen)
            return;
        // Cleared first, so a second call for the same page does nothing. RunPage and Run both
        // call this without checking whether a page is open.
        FPageOpen = false;
        if (FPageFooter) {
            Layout l = LayoutBand(FPageFooter);
            // The page footer sits at the bottom of the page whatever the page holds.
            Place(l, FBottom - l.Height);
            // The footer does not go through PrintBand, so its sums are restarted here. If 20 rows
            // fit and row 21 forces the break, the footer shows rows 1 to 20, because row 21 is
            // counted only after it has been placed on the next page.
            BandPrinted(FPageFooter);
        }
        if (R->OnEndPage)
            R->OnEndPage(FPageNo - 1);
    }

    // ---------------------------------------------------------------- data
    struct Group {
        TfrBand *Header = nullptr, *Footer = nullptr;
        Variant Value;
    };

    Variant Condition(const Group &G) {
        auto it = FConditions.find(G.Header);
        // A group without a condition gives the same Empty value on each row, so it opens on the
        // first row and closes after the last.
        return it == FConditions.end() ? Variant() : it->second->Evaluate();
    }

    static bool SameValue(const Variant &A, const Variant &B) {
        // Null is a group value of its own: it matches another Null and nothing else. Other values
        // must agree in both text and type, so the number 1 and the text "1" are different groups.
        if (A.IsNull() || B.IsNull())
            return A.IsNull() == B.IsNull();
        return VarToStr(A) == VarToStr(B) && A.Type() == B.Type();
    }

    void RunMaster() {
        if (!FMaster) {
            return;
        }
        if (!FMasterDS) {
            // A data band without data is printed once.
            PrintBand(FMasterHeader);
            FLine = 1;
            PrintRow();
            PrintBand(FMasterFooter);
            return;
        }
        FMasterDS->Init();
        if (FDetailDS && FDetailDS != FMasterDS)
            FDetailDS->Init();
        // The datasets are closed by a destructor so that an error in any expression closes them
        // too, the detail before the master. A dataset serving both is closed once.
        struct Exit {
            TfrDataset *a, *b;
            ~Exit() {
                if (b && b != a)
                    b->Exit();
                a->Exit();
            }
        } exit{FMasterDS, FDetailDS};
        FActive.push_back(FMasterDS);
        FMasterDS->First();
        // Asked once per row: a program's OnCheckEOF may count its calls.
        bool eof = FMasterDS->Eof();
        const bool any = !eof;
        if (any)
            PrintBand(FMasterHeader);
        bool first = true;
        // Data that cannot step back (a program's rows without OnPrior): each row lays the footers out before the
        // next one replaces its values.
        const bool keep = !FGroups.empty() && !FMasterDS->CanGoBack();
        std::vector<Layout> kept(keep ? FGroups.size() : 0);
        while (!eof) {
            // A changed condition closes that group and every group inside it, then opens them again.
            size_t changed = FGroups.size();
            // Groups are checked from the outermost inwards, and the first difference decides.
            // With groups by country and city, a new city gives 1 and reopens only the city; a new
            // country gives 0 and reopens both, even if the city's value is the same. If nothing
            // differs, the value stays at the group count and the loops below do nothing.
            for (size_t i = 0; i < FGroups.size(); ++i) {
                const Variant v = Condition(FGroups[i]);
                if (first || !SameValue(v, FGroups[i].Value)) {
                    changed = i;
                    break;
                }
            }
            if (!first && changed < FGroups.size()) {
                // Footers are printed on the last row of their group: the data goes back to it, or the footers
                // were laid out while it was current.
                const bool back = !keep && FMasterDS->Prior();
                // The innermost footer comes first, so the blocks close in the opposite order to
                // their opening.
                for (size_t i = FGroups.size(); i-- > changed;)
                    PrintBand(FGroups[i].Footer, keep ? &kept[i] : nullptr);
                // Only a step back that succeeded is undone; otherwise this would skip a row.
                if (back)
                    FMasterDS->Next();
            }
            for (size_t i = changed; i < FGroups.size(); ++i) {
                // Evaluated again for each reopened group, since the search above stopped at the
                // first difference and the data has moved in between. It is now on the new row
                // again.
                FGroups[i].Value = Condition(FGroups[i]);
                PrintBand(FGroups[i].Header);
            }
            first = false;
            // LINE# keeps this number until the next row sets it, so group footers printed after
            // stepping back still show the number of their last row.
            FLine = FMasterDS->RecNo();
            PrintRow();
            // Done after PrintRow, so the footers' sums already include this row. A layout that is
            // not needed is replaced on the next row. This evaluates the footers' expressions on
            // each row, including any program handlers they call.
            if (keep)
                for (size_t i = 0; i < FGroups.size(); ++i)
                    if (FGroups[i].Footer)
                        kept[i] = LayoutBand(FGroups[i].Footer);
            FMasterDS->Next();
            eof = FMasterDS->Eof();
        }
        if (any) {
            // After the last row the data stands past its end. It goes back to that row for the
            // footers and then returns to the end.
            const bool back = !keep && !FGroups.empty() && FMasterDS->BackFromEof();
            for (size_t i = FGroups.size(); i-- > 0;)
                PrintBand(FGroups[i].Footer, keep ? &kept[i] : nullptr);
            if (back)
                FMasterDS->Next();
        }
        // The last copy of each header has no later copy to close it, so its sums are filled here.
        // This must happen before FActive is popped, while the expressions can still reach the
        // master's fields.
        for (size_t i = FGroups.size(); i-- > 0;)
            FillHeaderSums(FGroups[i].Header);
        FillHeaderSums(FMasterHeader);
        if (any || !FMasterDS)
            PrintBand(FMasterFooter);
        FActive.pop_back();
    }

    void PrintRow() {
        PrintBand(FMaster);
        if (!FDetail)
            return;
        // Detail bands without a dataset are printed once for each master row.
        if (!FDetailDS) {
            PrintBand(FDetailHeader);
            PrintBand(FDetail);
            PrintBand(FDetailFooter);
            return;
        }
        // Detail rows use LINE# for their own numbers. The master's number is put back afterwards
        // for the bands that follow the row.
        const Integer masterLine = FLine;
        FActive.push_back(FDetailDS);
        FDetailDS->First();
        bool eof = FDetailDS->Eof();
        // A master row without detail rows prints neither the detail header nor its footer.
        if (!eof) {
            PrintBand(FDetailHeader);
            while (!eof) {
                FLine = FDetailDS->RecNo();
                PrintBand(FDetail);
                FDetailDS->Next();
                eof = FDetailDS->Eof();
            }
            FillHeaderSums(FDetailHeader);
            PrintBand(FDetailFooter);
        }
        FActive.pop_back();
        FLine = masterLine;
    }

    // ---------------------------------------------------------------- bands
    struct Layout {
        // Items and Views run side by side, one entry for each visible view, with bounds measured
        // from the band's own top left corner until Place moves them. Texts is indexed the same
        // way but ends at the last memo, so it can be shorter.
        std::vector<TfrPreparedItem> Items;
        std::vector<const TfrMemoView *> Views;
        // The text of each piece, for memos filled in later (a sum in a header, [TOTALPAGES]).
        std::vector<std::vector<QString>> Texts;
        Integer Height = 0;
    };

    QString MemoText(const TfrMemoView *M, Memo &Mm, Variant *Single, std::vector<QString> *Texts) {
        QString out;
        for (Piece &p : Mm.Pieces) {
            if (!p.Expr) {
                out += p.Literal;
                if (Texts)
                    Texts->push_back(p.Literal);
                continue;
            }
            Variant v;
            try {
                v = p.Expr->Evaluate();
            } catch (EfrUnknown &e) {
                // EfrUnknown must be caught before its base EfrError. It carries only the bare
                // reason, and the memo's name and expression are added here.
                throw ViewError(M, p.Source, e.Message());
            } catch (EfrError &) {
                // Any other report error passes unchanged. It may already name its object, as the
                // one from Agg::Add does, and wrapping it again would bury that name in a second
                // message.
                throw;
            } catch (Exception &e) {
                throw ViewError(M, p.Source, e.Message());
            }
            const QString t = frFormatValue(v, M->DisplayFormat());
            if (Single)
                *Single = v;
            if (Texts)
                Texts->push_back(t);
            out += t;
        }
        return out;
    }

    // Builds the band's items from its views and the current row without touching the page or the
    // sums, so PrintBand can throw a layout away and make another, and RunMaster can prepare
    // footers ahead of time.
    Layout LayoutBand(TfrBand *B) {
        Layout l;
        struct Grow {
            Integer Bottom, By;
        };
        std::vector<Grow> grows;
        std::vector<Integer> tops;
        for (Integer i = 0; i < B->ViewCount(); ++i) {
            TfrView *v = B->View(i);
            if (!v->Visible())
                continue;
            TfrPreparedItem it;
            it.ViewName = v->Name();
            it.Bounds = TRect{v->Left(), v->Top(), v->Left() + v->Width(), v->Top() + v->Height()};
            it.Frame = v->Frame();
            it.FrameWidth = v->FrameWidth();
            it.FrameColor = v->FrameColor();
            it.FillColor = v->FillColor();
            const TfrMemoView *memoView = nullptr;
            if (auto *m = dynamic_cast<TfrMemoView *>(v)) {
                memoView = m;
                Memo &mm = FMemos[m];
                it.Kind = TfrItemKind::Text;
                Variant single;
                std::vector<QString> texts;
                // The separate piece texts are collected only for memos that will be refilled; for
                // the others the joined text is enough.
                it.Text = MemoText(m, mm, mm.Single ? &single : nullptr, mm.Aggregate || mm.Deferred ? &texts : nullptr);
                it.Value = single;
                it.Font = mm.Font;
                l.Texts.resize(l.Items.size() + 1);
                l.Texts.back() = std::move(texts);
                it.Alignment = m->Alignment();
                it.VAlignment = m->VAlignment();
                it.WordWrap = m->WordWrap();
                if (m->Stretched()) {
                    const Integer h = frTextHeight(D.Font(it.Font), it.Text, v->Width(), m->WordWrap());
                    if (h > v->Height()) {
                        // A memo at top 10 with height 20 whose text needs 50 gives Bottom 30 and
                        // By 30: views starting at 30 or lower move down by 30, while those beside
                        // it stay.
                        grows.push_back({v->Top() + v->Height(), h - v->Height()});
                        it.Bounds.Bottom = it.Bounds.Top + h;
                    }
                }
            } else if (auto *p = dynamic_cast<TfrPictureView *>(v)) {
                it.Kind = TfrItemKind::Picture;
                it.Stretch = p->Stretch();
                it.KeepAspect = p->KeepAspect();
                it.Picture = PictureOf(p);
            } else if (dynamic_cast<TfrLineView *>(v)) {
                it.Kind = TfrItemKind::Line;
            } else if (auto *s = dynamic_cast<TfrShapeView *>(v)) {
                it.Kind = TfrItemKind::Shape;
                it.ShapeType = s->ShapeType();
            } else {
                it.Kind = TfrItemKind::Picture;
                it.Picture = OtherView(v);
            }
            tops.push_back(v->Top());
            l.Items.push_back(std::move(it));
            l.Views.push_back(memoView);
        }
        // What lies below a grown memo moves down by its growth.
        Integer height = B->Height();
        for (size_t i = 0; i < l.Items.size(); ++i) {
            Integer shift = 0;
            // The largest growth above a view is used, not the sum: two memos side by side that
            // grow by 30 and 10 push what lies below them by 30.
            for (const Grow &g : grows)
                if (g.Bottom <= tops[i])
                    shift = std::max(shift, g.By);
            l.Items[i].Bounds.Top += shift;
            l.Items[i].Bounds.Bottom += shift;
            // The band gets taller only if some memo grew, and it never becomes shorter than in
            // the template. Without growth a view that hangs out of its band does not stretch it.
            if (shift || !grows.empty())
                height = std::max(height, l.Items[i].Bounds.Bottom);
        }
        l.Height = height;
        return l;
    }

    QImage PictureOf(TfrPictureView *P) {
        const QString field = P->DataField().trimmed();
        if (!field.isEmpty()) {
            QString src = field;
            if (src.startsWith(u'[') && src.endsWith(u']'))
                src = src.mid(1, src.size() - 2);
            QString dsName, fieldName;
            TField *f = nullptr;
            // A field given with its dataset is read from that dataset only. A bare field name is
            // searched in the datasets being printed, the innermost first, as Resolve does.
            if (SplitField(src, dsName, fieldName)) {
                if (TfrDataset *ds = TfrDataset::Find(dsName, R))
                    f = ds->FindField(fieldName);
            } else {
                for (auto it = FActive.rbegin(); it != FActive.rend() && !f; ++it)
                    f = (*it)->FindField(src);
            }
            if (!f)
                throw EfrError(QStringLiteral("Ошибка в объекте %1: поле %2 не найдено").arg(P->Name(), field));
            // A Null field is an empty picture, unlike a field that does not exist, which stops
            // the report.
            if (f->IsNull())
                return QImage();
            QByteArray bytes;
            if (auto *b = dynamic_cast<TBlobField *>(f))
                bytes = b->AsBytes();
            else
                bytes = f->AsString().toLatin1();
            return DecodePicture(bytes);
        }
        // A picture stored in the template is the same on each row, so it is decoded once per
        // view, and a failed decoding is remembered as well. Pictures from fields change with the
        // row and are decoded each time.
        auto it = FPictures.find(P);
        if (it == FPictures.end())
            it = FPictures.emplace(P, DecodePicture(P->ImageData())).first;
        return it->second;
    }

    // Views of kinds the preparation does not know by name (charts) paint themselves into a picture.
    QImage OtherView(TfrView *V);

    void Place(Layout &L, Integer Y) {
        TfrPreparedPage &page = D.Page(D.PageCount() - 1);
        const Integer pageIndex = D.PageCount() - 1;
        for (size_t i = 0; i < L.Items.size(); ++i) {
            TfrPreparedItem &it = L.Items[i];
            it.Bounds.Left += FLeft;
            it.Bounds.Right += FLeft;
            it.Bounds.Top += Y;
            it.Bounds.Bottom += Y;
            if (const TfrMemoView *m = L.Views[i]; m && (FMemos[m].Deferred || FMemos[m].Aggregate)) {
                // The index the item is about to get. Late memos are remembered by page and item
                // index and not by address, because the page's list may move as it grows. This
                // relies on items being only appended, never removed or reordered.
                const Integer item = Integer(page.Items.size());
                if (i < L.Texts.size())
                    FPieceTexts[{pageIndex, item}] = std::move(L.Texts[i]);
                if (FMemos[m].Deferred)
                    FDeferred.push_back({pageIndex, item, m, FPageNo});
                // FPlacing tells which band this copy belongs to, so FillHeaderSums can later find
                // the sums of that header alone.
                if (FMemos[m].Aggregate)
                    FHeaderSums[FPlacing].push_back({pageIndex, item, m});
            }
            page.Items.push_back(std::move(it));
        }
    }

    // Kept: a layout made earlier, while the row it shows was current; it is placed as it is.
    void PrintBand(TfrBand *B, Layout *Kept = nullptr) {
        if (!B)
            return;
        // A header printed again closes the block its last copy stands over.
        FillHeaderSums(B);
        // The event comes before the layout, so a handler's changes to a view's visibility,
        // position or colours still take effect on this copy.
        if (R->OnBeginBand)
            R->OnBeginBand(B);
        Layout l = Kept ? std::move(*Kept) : LayoutBand(B);
        const bool pageBand = B->BandType() == btPageHeader || B->BandType() == btPageFooter;
        // Page headers and footers never cause a break. The header is printed from inside NewPage,
        // and a break there would call NewPage again.
        if (!pageBand && !FPageEmpty && FCurY + l.Height > BottomLimit()) {
            FinishPage();
            NewPage();
            // Laid out again: what it shows may depend on the page it lands on.
            if (!Kept)
                l = LayoutBand(B);
        }
        // Set only now, because NewPage above may have printed the title and page header, and each
        // of those sets and clears it for itself.
        FPlacing = B;
        Place(l, FCurY);
        FPlacing = nullptr;
        FCurY += l.Height;
        if (!pageBand)
            FPageEmpty = false;
        if (R->OnEndBand)
            R->OnEndBand(B);
        // The sums move on only after the band has been placed. The old page's footer, laid out
        // during a break above, therefore does not yet count this row.
        BandPrinted(B);
    }

    void BandPrinted(TfrBand *B) {
        // Copies: a sum's argument may use a dictionary variable for the first time, whose compiling adds sums to
        // these lists.
        if (auto it = FAggsByWatch.find(B); it != FAggsByWatch.end()) {
            // Counting comes before resetting. A band can be watched by some sums and hold others,
            // and the two lists are handled one after the other.
            const std::vector<Agg *> watching = it->second;
            for (Agg *a : watching)
                a->Add();
        }
        if (auto it = FAggsByScope.find(B); it != FAggsByScope.end()) {
            const std::vector<Agg *> scoped = it->second;
            for (Agg *a : scoped)
                a->Reset();
        }
    }

    // ---------------------------------------------------------------- sums in headers
    struct HeaderSum {
        Integer Page, Item;
        const TfrMemoView *View;
    };

    // A memo filled in later gets only its late pieces evaluated again; the others keep the texts they had when it
    // was placed, with the row, page and sums of that moment.
    void RefillPieces(Integer Page, Integer Item, const TfrMemoView *View, bool Piece::*Late) {
        // The pointer to member chooses the pass: Aggregate once a header's block has been
        // counted, Deferred once the page count is known. The whole expression of a late piece is
        // evaluated again, with the data and sums as they are now.
        Memo &mm = FMemos[View];
        TfrPreparedItem &it = D.Page(Page).Items[size_t(Item)];
        std::vector<QString> &texts = FPieceTexts[{Page, Item}];
        // The new texts are written back into the stored list, so a memo holding both a header sum
        // and [TOTALPAGES] keeps its sum when the second pass joins the pieces again.
        texts.resize(mm.Pieces.size());
        QString out;
        for (size_t k = 0; k < mm.Pieces.size(); ++k) {
            Piece &p = mm.Pieces[k];
            if (p.*Late) {
                Variant v;
                try {
                    v = p.Expr->Evaluate();
                } catch (Exception &e) {
                    throw ViewError(View, p.Source, e.Message());
                }
                if (mm.Single)
                    it.Value = v;
                texts[k] = frFormatValue(v, View->DisplayFormat());
            }
            out += texts[k];
        }
        it.Text = out;
    }

    // The sums of B's last printed copy get the values counted over its block; the other pieces keep theirs.
    void FillHeaderSums(const TfrBand *B) {
        // Most calls end here, since PrintBand asks for each band and only headers with sums have
        // entries. For a header the sums restart when it is printed; if rows of 3 and 4 follow, 7
        // is written into that copy before the next one is laid out and restarts them.
        auto found = FHeaderSums.find(B);
        if (found == FHeaderSums.end())
            return;
        // The entries are taken out before any are filled, so each printed copy is filled only
        // once and the next copy starts with an empty list.
        const std::vector<HeaderSum> sums = std::move(found->second);
        FHeaderSums.erase(found);
        for (const HeaderSum &h : sums)
            RefillPieces(h.Page, h.Item, h.View, &Piece::Aggregate);
    }

    // ---------------------------------------------------------------- [TOTALPAGES]
    struct Deferred {
        Integer Page, Item;
        const TfrMemoView *View;
        Integer PageNo;
    };

    void FillTotalPages() {
        if (FDeferred.empty())
            return;
        // Until now TOTALPAGES evaluated to 0, and the memos were laid out with that text.
        // Refilling replaces the text but leaves bounds and positions alone.
        FTotalPages = FPageNo;
        for (const Deferred &d : FDeferred) {
            // The number of the page the memo stands on is put back for the moment, so an
            // expression using both PAGE# and TOTALPAGES gets its own page number and not the last
            // one.
            FPageNo = d.PageNo;
            RefillPieces(d.Page, d.Item, d.View, &Piece::Deferred);
        }
        FPageNo = FTotalPages;
    }

    TfrReport *R;
    TfrPreparedReport &D;
    TfrPage *FPage = nullptr;
    TfrBand *FTitle = nullptr, *FSummary = nullptr, *FPageHeader = nullptr, *FPageFooter = nullptr;
    TfrBand *FMasterHeader = nullptr, *FMaster = nullptr, *FMasterFooter = nullptr;
    TfrBand *FDetailHeader = nullptr, *FDetail = nullptr, *FDetailFooter = nullptr;
    TfrBand *FPendingTitle = nullptr;
    std::vector<Group> FGroups;
    TfrDataset *FMasterDS = nullptr, *FDetailDS = nullptr;
    // The datasets whose rows are being printed, the innermost last. Each push has its pop at the
    // end of the loop that made it.
    std::vector<TfrDataset *> FActive;
    // The page size is in millimetres; the margins, FBottom and FCurY are in pixels.
    Integer FPageWidthMM = 210, FPageHeightMM = 297, FLeft = 0, FTop = 0, FBottom = 0, FCurY = 0;
    bool FPageOpen = false, FPageEmpty = true;
    Integer FPageNo = 0, FTotalPages = 0, FLine = 0;

    std::unordered_map<const TfrMemoView *, Memo> FMemos;
    std::unordered_map<const TfrBand *, std::unique_ptr<TCompiledExpr>> FConditions;
    std::unordered_map<QString, std::unique_ptr<TCompiledExpr>> FDictExprs;
    QSet<QString> FDictCompiling;
    std::unordered_map<const TfrPictureView *, QImage> FPictures;
    struct ChartExprs {
        std::vector<std::unique_ptr<TCompiledExpr>> Values, Labels;
    };
    std::unordered_map<const TfrChartView *, ChartExprs> FCharts;
    // Owns all the sums. The two maps below and the getters inside compiled expressions only point
    // into it.
    std::vector<std::unique_ptr<Agg>> FAggs;
    std::unordered_map<const TfrBand *, std::vector<Agg *>> FAggsByWatch, FAggsByScope;
    std::vector<Deferred> FDeferred;
    // The key is the page index and the item index on that page. Entries stay after a header sum
    // is filled, because the [TOTALPAGES] pass may need them again.
    std::map<std::pair<Integer, Integer>, std::vector<QString>> FPieceTexts;
    TfrBand *FCompilingBand = nullptr;
    const TfrView *FCompilingView = nullptr;
    QString FCompilingSource;
    bool FSawTotal = false, FSawAgg = false;
    const TfrBand *FPlacing = nullptr;
    std::unordered_map<const TfrBand *, std::vector<HeaderSum>> FHeaderSums;
    int FDictDepth = 0;
};

QImage Preparer::OtherView(TfrView *V) {
    auto *chart = dynamic_cast<TfrChartView *>(V);
    if (!chart)
        return QImage();
    // Its expressions are compiled the first time it is printed.
    auto it = FCharts.find(chart);
    if (it == FCharts.end()) {
        ChartExprs ce;
        const auto compile = [&](const QString &List, std::vector<std::unique_ptr<TCompiledExpr>> &Out) {
            // Values and labels are lists divided by semicolons, so [Qty];[Cost] gives two
            // expressions. Empty parts are dropped, which shifts the parts after them to lower
            // positions.
            for (const QString &part : List.split(u';', Qt::SkipEmptyParts)) {
                QString src = part.trimmed();
                if (src.startsWith(u'[') && src.endsWith(u']') && frSplitText(src).size() == 1)
                    src = src.mid(1, src.size() - 2);
                try {
                    Out.push_back(std::make_unique<TCompiledExpr>(src, *this));
                } catch (Exception &e) {
                    throw ViewError(chart, src, e.Message());
                }
            }
        };
        compile(chart->Values(), ce.Values);
        compile(chart->Labels(), ce.Labels);
        it = FCharts.emplace(chart, std::move(ce)).first;
    }
    ChartExprs &ce = it->second;
    std::vector<std::pair<QString, double>> points;
    const auto point = [&](size_t i) {
        const size_t vi = ce.Values.empty() ? 0 : std::min(i, ce.Values.size() - 1);
        Variant v, l;
        try {
            v = ce.Values.empty() ? Variant() : ce.Values[vi]->Evaluate();
            // Without a dataset, point i takes label i, and points beyond the labels stay unnamed.
            // With a dataset, i is 0 for each row, so the first value and the first label are
            // evaluated again row by row.
            if (i < ce.Labels.size() || (!ce.Labels.empty() && !chart->DataSet().isEmpty()))
                l = ce.Labels[std::min(i, ce.Labels.size() - 1)]->Evaluate();
        } catch (EfrUnknown &e) {
            throw ViewError(chart, chart->Values(), e.Message());
        }
        // A Null or Empty value is drawn as 0. Text is read with either decimal sign: 3,5 becomes
        // 3.5 before it is converted.
        double d = 0;
        if (VarIsNumeric(v) || v.Type() == varDate)
            d = v.AsDouble();
        else if (!v.IsNull() && !v.IsEmpty())
            d = VarToStr(v).replace(u',', u'.').toDouble();
        points.emplace_back(frFormatValue(l, QString()), d);
    };
    if (!chart->DataSet().trimmed().isEmpty()) {
        TfrDataset *ds = TfrDataset::Find(chart->DataSet().trimmed(), R);
        if (!ds)
            throw EfrError(
                QStringLiteral("Набор данных \"%1\" объекта %2 не найден").arg(chart->DataSet(), chart->Name()));
        // The rows are walked from the first; a dataset the bands are on comes back to its row afterwards.
        TDataSet *data = ds->DataSetObject();
        // The chart may walk the same dataset the bands are printing from. Its row is saved only
        // when there is one to return to, so not when the data is closed, empty or past its end.
        const bool restore = data && data->Active() && !data->IsEmpty() && !data->Eof();
        const TBookmark mark = restore ? data->GetBookmark() : TBookmark();
        ds->Init();
        // Pushed last, so plain field names in the chart's expressions find its own dataset before
        // those of the surrounding bands.
        FActive.push_back(ds);
        ds->First();
        // The row limit ends the walk over a program's dataset that never reports its end. Rows
        // after the first 100000 are left out of the chart.
        for (size_t n = 0; !ds->Eof() && n < 100000; ++n) {
            point(0);
            ds->Next();
        }
        FActive.pop_back();
        if (restore)
            data->GotoBookmark(mark);
    } else {
        for (size_t i = 0; i < ce.Values.size(); ++i)
            point(i);
    }
    return frChartImage(chart, points);
}

} // namespace

void frSetDialogPagesHook(TfrDialogPagesHook Hook) {
    gDialogHook = Hook ? Hook : frShowDialogPages;
}

bool TfrReport::PrepareReport() {
    // Runs before anything is built or announced: when the dialogs are refused, no document event
    // is raised and the pages from an earlier preparation stay.
    if (gDialogHook && !gDialogHook(this))
        return false;
    // The pages are built aside and handed over only at the end, so a refusal or an exception on
    // the way leaves the earlier FPrepared in place.
    auto doc = std::make_unique<TfrPreparedReport>();
    doc->Title = FTitle.isEmpty() ? Name() : FTitle;
    if (OnBeginDoc)
        OnBeginDoc(this);
    // A composite report without parts is prepared like a plain one, from its own pages.
    if (auto *composite = dynamic_cast<TfrCompositeReport *>(this); composite && composite->ReportCount() > 0) {
        // The parts one after another, each with its own page numbers.
        for (Integer i = 0; i < composite->ReportCount(); ++i) {
            // Each part goes through the whole of this method, with its own dialogs, events and
            // total page count. One part refused by the user ends the composite too, and the pages
            // gathered so far are dropped.
            TfrReport *part = composite->Report(i);
            if (!part->PrepareReport())
                return false;
            doc->Append(*part->PreparedPages());
        }
    } else {
        Preparer(this, *doc).Run();
    }
    // Stored before OnEndDoc, so the handler already finds the new pages in the report.
    FPrepared = std::move(doc);
    if (OnEndDoc)
        OnEndDoc(this);
    return true;
}

// Evaluates one name outside any printing. No dataset is active, so plain field names are not
// found in one, and PAGE#, LINE# and TOTALPAGES give 0. An unknown name gives Empty without an
// error, but an unknown name inside a dictionary variable's expression still raises one.
void TfrReport::GetVariableValue(const QString &Name, Variant &Value) {
    // The preparer needs a document to refer to, though no page is added to it. Both are gone
    // after the call, so a dictionary variable is compiled anew each time.
    TfrPreparedReport scratch;
    Value = Preparer(this, scratch).ValueOf(Name);
}
