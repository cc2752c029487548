// The report component, its variables and dictionary, and the template objects.
#include "platform/report/Report.h"
#include "platform/report/ReportData.h"
#include "platform/report/ReportExport.h"
#include "platform/report/ReportPrepared.h"

#include "platform/classes/Filer.h"
#include "platform/vcl/Dialogs.h"

#include <QFileInfo>
#include <QImage>
#include <algorithm>

// Holds the report template as a tree and manages its lifetime: a report owns pages, a page owns
// bands and dialog controls, a band owns views, and each holder deletes its children. Clone copies
// a page with everything below it. Templates come and go through ReadTemplate and WriteTemplate,
// whether from a stream, a file or the binary property of a form. Variables live in lists, one
// inside each dictionary and one for the whole process. A report and a shared dictionary know each
// other, so either may be destroyed first; a composite report only borrows its reports and relies
// on free notifications.
QV_UNIT(FR_Class)

// ---------------------------------------------------------------------------------------------------------------
QV_CLASS_IMPL(TfrVariables)

void TfrVariables::CheckIndex(Integer Index) const {
    // The -1 that IndexOf returns for an unknown name is refused here too, so it must be tested
    // before it is used as an index.
    if (Index < 0 || Index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
}

// Searches from the start even when the list is sorted. Insert does not look for duplicates, so a
// name may occur twice, and then the first one answers.
Integer TfrVariables::IndexOf(const QString &Name) const {
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].Name.compare(Name, Qt::CaseInsensitive) == 0)
            return Integer(i);
    return -1;
}

// Needs a list already in order. The place is before the first greater name, so an equal name goes
// behind the existing one: in A, b, C the name B gets place 2.
Integer TfrVariables::SortedPlace(const QString &Name) const {
    const auto it = std::upper_bound(FItems.begin(), FItems.end(), Name, [](const QString &n, const Item &item) {
        return n.compare(item.Name, Qt::CaseInsensitive) < 0;
    });
    return Integer(it - FItems.begin());
}

void TfrVariables::Resort() {
    // The sort is stable: names that differ only in letter case keep their order, so IndexOf goes
    // on finding the same one of them.
    std::stable_sort(FItems.begin(), FItems.end(),
                     [](const Item &a, const Item &b) { return a.Name.compare(b.Name, Qt::CaseInsensitive) < 0; });
}

// Switching sorting off leaves the items in the order they have; the order before sorting is not
// kept.
void TfrVariables::SetSorted(bool Value) {
    FSorted = Value;
    if (FSorted)
        Resort();
}

// A sorted list ignores Position. Otherwise it is clamped: with three items -5 inserts at 0 and 10
// appends at 3. The new variable starts with an empty value, and unlike SetVariable this adds a
// second item for a name already present.
void TfrVariables::Insert(Integer Position, const QString &Name) {
    const Integer at = FSorted ? SortedPlace(Name) : std::clamp(Position, 0, Count());
    FItems.insert(FItems.begin() + at, Item{Name, Variant()});
}

void TfrVariables::Delete(Integer Index) {
    CheckIndex(Index);
    FItems.erase(FItems.begin() + Index);
}

// An unknown name gives an empty Variant, the same answer as for a variable whose value is empty;
// IndexOf tells the two apart.
Variant TfrVariables::Variable(const QString &Name) const {
    const Integer i = IndexOf(Name);
    return i >= 0 ? FItems[size_t(i)].Value : Variant();
}

// Overwrites the value of an existing name, which keeps its place and its spelling, or adds a new
// item: at the end, or in its sorted place so that the order needs no new sort.
void TfrVariables::SetVariable(const QString &Name, const Variant &Value) {
    Integer i = IndexOf(Name);
    if (i < 0) {
        i = FSorted ? SortedPlace(Name) : Count();
        FItems.insert(FItems.begin() + i, Item{Name, Value});
        return;
    }
    FItems[size_t(i)].Value = Value;
}

Variant TfrVariables::Value(Integer Index) const {
    CheckIndex(Index);
    return FItems[size_t(Index)].Value;
}

void TfrVariables::SetValue(Integer Index, const Variant &Value) {
    CheckIndex(Index);
    FItems[size_t(Index)].Value = Value;
}

QString TfrVariables::Name(Integer Index) const {
    CheckIndex(Index);
    return FItems[size_t(Index)].Name;
}

void TfrVariables::SetName(Integer Index, const QString &Value) {
    CheckIndex(Index);
    FItems[size_t(Index)].Name = Value;
    // Resorting may move the renamed item, so Index can point at another one afterwards: renaming
    // A to Z in a sorted A, B, C gives B, C, Z, with the item now at 2.
    if (FSorted)
        Resort();
}

// Replaces the whole list instead of merging. The flag travels with the items, so a sorted source
// leaves this list sorted without another sort.
void TfrVariables::Assign(TPersistent *Source) {
    if (auto *src = dynamic_cast<TfrVariables *>(Source)) {
        FItems = src->FItems;
        FSorted = src->FSorted;
        return;
    }
    TPersistent::Assign(Source);
}

namespace {
// The process-wide list refuses to be freed: every report and script holds on to it for the process's life.
class TfrGlobalVariables : public TfrVariables {
public:
    void BeforeDestruction() override {
        throw EInvalidOperation(QStringLiteral("Глобальный список переменных отчетов нельзя удалить"));
    }
};
} // namespace

TfrVariables *frVariables() {
    // Never deleted: it outlives every report, including those freed by static destructors.
    static TfrVariables *const list = new TfrGlobalVariables;
    return list;
}

// ---------------------------------------------------------------------------------------------------------------
QV_CLASS_IMPL(TfrDataDictionary)

TfrDataDictionary::TfrDataDictionary() : FVariables(std::make_unique<TfrVariables>()) {}

TfrDataDictionary::~TfrDataDictionary() {
    // A report that uses this dictionary goes back to its own.
    const std::vector<TfrReport *> users = std::move(FUsers);
    for (TfrReport *r : users)
        r->DictionaryGone(this);
}

// Copies only the variables. The list of users stays as it is, because reports are tied to a
// dictionary object and not to its contents.
void TfrDataDictionary::Assign(TPersistent *Source) {
    if (auto *src = dynamic_cast<TfrDataDictionary *>(Source)) {
        FVariables->Assign(src->FVariables.get());
        return;
    }
    TPersistent::Assign(Source);
}

// ---------------------------------------------------------------------------------------------------------------
QV_PUBLISHED(TfrObject) {
    P.Str("Name", &TfrObject::Name, &TfrObject::SetName);
}

QV_PUBLISHED(TfrView) {
    P.Int("Left", &TfrView::Left, &TfrView::SetLeft);
    P.Int("Top", &TfrView::Top, &TfrView::SetTop);
    P.Int("Width", &TfrView::Width, &TfrView::SetWidth);
    P.Int("Height", &TfrView::Height, &TfrView::SetHeight);
    P.Bool("Visible", &TfrView::Visible, &TfrView::SetVisible, true);
    P.Set("Frame", &TfrView::Frame, &TfrView::SetFrame);
    P.Int("FrameWidth", &TfrView::FrameWidth, &TfrView::SetFrameWidth, 1);
    P.Ord("FrameColor", TypeInfo_TColor(), &TfrView::FrameColor, &TfrView::SetFrameColor, clBlack);
    P.Ord("FillColor", TypeInfo_TColor(), &TfrView::FillColor, &TfrView::SetFillColor, clNone);
}

// The part that every view's Clone shares. A field added to TfrView must be copied here too, or
// cloned templates lose it. It also overwrites what the constructor of the new view has set, such
// as its frame.
void TfrView::CopyViewTo(TfrView *Dest) const {
    Dest->SetName(Name());
    Dest->FLeft = FLeft;
    Dest->FTop = FTop;
    Dest->FWidth = FWidth;
    Dest->FHeight = FHeight;
    Dest->FVisible = FVisible;
    Dest->FFrame = FFrame;
    Dest->FFrameWidth = FFrameWidth;
    Dest->FFrameColor = FFrameColor;
    Dest->FFillColor = FFillColor;
}

QV_PUBLISHED(TfrMemoView) {
    P.Str("Text", &TfrMemoView::Text, &TfrMemoView::SetText);
    P.Str("DisplayFormat", &TfrMemoView::DisplayFormat, &TfrMemoView::SetDisplayFormat);
    P.Enum("Alignment", &TfrMemoView::Alignment, &TfrMemoView::SetAlignment, taLeftJustify);
    P.Enum("VAlignment", &TfrMemoView::VAlignment, &TfrMemoView::SetVAlignment, vaTop);
    P.Bool("WordWrap", &TfrMemoView::WordWrap, &TfrMemoView::SetWordWrap, true);
    P.Bool("Stretched", &TfrMemoView::Stretched, &TfrMemoView::SetStretched, false);
    P.Object("Font", &TfrMemoView::Font, &TfrMemoView::SetFont);
}

TfrMemoView::TfrMemoView() : FFont(std::make_unique<TFont>()) {}

TfrView *TfrMemoView::Clone() const {
    auto *m = new TfrMemoView;
    CopyViewTo(m);
    m->FText = FText;
    m->FDisplayFormat = FDisplayFormat;
    m->FAlignment = FAlignment;
    m->FVAlignment = FVAlignment;
    m->FWordWrap = FWordWrap;
    m->FStretched = FStretched;
    // Each memo owns its font, so the contents are copied into the font the constructor made;
    // handing over the pointer would leave two owners of one object.
    m->FFont->Assign(FFont.get());
    return m;
}

// The image bytes are not in this list; LoadImageFromFile sets them and Clone copies them.
QV_PUBLISHED(TfrPictureView) {
    P.Str("DataField", &TfrPictureView::DataField, &TfrPictureView::SetDataField);
    P.Bool("Stretch", &TfrPictureView::Stretch, &TfrPictureView::SetStretch, true);
    P.Bool("KeepAspect", &TfrPictureView::KeepAspect, &TfrPictureView::SetKeepAspect, true);
}

TfrView *TfrPictureView::Clone() const {
    auto *p = new TfrPictureView;
    CopyViewTo(p);
    p->FImageData = FImageData;
    p->FDataField = FDataField;
    p->FStretch = FStretch;
    p->FKeepAspect = FKeepAspect;
    return p;
}

void TfrPictureView::LoadImageFromFile(const QString &FileName) {
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EfrError(QStringLiteral("Не удалось открыть рисунок \"%1\": %2").arg(FileName, f.errorString()));
    const QByteArray bytes = f.readAll();
    // Decoding serves only as a test that Qt can read the picture; the file's bytes are kept as
    // they are. They are stored last, so a failed load leaves the previous picture in place.
    if (QImage::fromData(bytes).isNull())
        throw EfrError(QStringLiteral("Файл \"%1\" не является рисунком").arg(FileName));
    FImageData = bytes;
}

QV_CLASS_IMPL(TfrLineView)

TfrLineView::TfrLineView() {
    SetHeight(0);
    SetFrame(TfrFrameSides{frLeft});
}

TfrView *TfrLineView::Clone() const {
    auto *l = new TfrLineView;
    CopyViewTo(l);
    return l;
}

QV_PUBLISHED(TfrShapeView) {
    P.Enum("ShapeType", &TfrShapeView::ShapeType, &TfrShapeView::SetShapeType, skRectangle);
}

TfrShapeView::TfrShapeView() {
    SetFrame(TfrFrameSides{frLeft, frTop, frRight, frBottom});
}

// The frame on four sides set by the constructor is replaced by the source's own frame in
// CopyViewTo.
TfrView *TfrShapeView::Clone() const {
    auto *s = new TfrShapeView;
    CopyViewTo(s);
    s->FShapeType = FShapeType;
    return s;
}

// ---------------------------------------------------------------------------------------------------------------
QV_PUBLISHED(TfrBand) {
    P.Enum("BandType", &TfrBand::BandType, &TfrBand::SetBandType);
    P.Int("Top", &TfrBand::Top, &TfrBand::SetTop);
    P.Int("Height", &TfrBand::Height, &TfrBand::SetHeight);
    P.Str("DataSet", &TfrBand::DataSet, &TfrBand::SetDataSet);
    P.Str("Condition", &TfrBand::Condition, &TfrBand::SetCondition);
    P.Bool("Stretched", &TfrBand::Stretched, &TfrBand::SetStretched, false);
}

TfrBand::~TfrBand() {
    for (TfrView *v : FViews)
        delete v;
}

// The caller owns the copy. Views are cloned through their virtual Clone, so each keeps its
// concrete type, and the two bands share no view.
TfrBand *TfrBand::Clone() const {
    auto *b = new TfrBand(FBandType);
    b->SetName(Name());
    b->FTop = FTop;
    b->FHeight = FHeight;
    b->FDataSet = FDataSet;
    b->FCondition = FCondition;
    b->FStretched = FStretched;
    for (TfrView *v : FViews)
        b->FViews.push_back(v->Clone());
    return b;
}

TfrView *TfrBand::View(Integer Index) const {
    if (Index < 0 || Index >= ViewCount())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return FViews[size_t(Index)];
}

// Returns nullptr for an unknown name, whereas View raises for a wrong index. With equal names the
// first view added is found.
TfrView *TfrBand::FindView(const QString &Name) const {
    for (TfrView *v : FViews)
        if (v->Name().compare(Name, Qt::CaseInsensitive) == 0)
            return v;
    return nullptr;
}

// The band takes ownership and its destructor deletes the view, so pass a non-null view made with
// new that is in no other band or list.
TfrView *TfrBand::AddView(TfrView *View) {
    FViews.push_back(View);
    return View;
}

void TfrBand::DeleteView(Integer Index) {
    // View() checks the index before anything changes. The pointer leaves the list before the
    // delete, so the list does not hold a destroyed view at any moment.
    TfrView *v = View(Index);
    FViews.erase(FViews.begin() + Index);
    delete v;
}

QV_PUBLISHED(TfrDialogControl) {
    P.Enum("ControlKind", &TfrDialogControl::ControlKind, &TfrDialogControl::SetControlKind, dcLabel);
    P.Str("Caption", &TfrDialogControl::Caption, &TfrDialogControl::SetCaption);
    P.Str("Text", &TfrDialogControl::Text, &TfrDialogControl::SetText);
    P.Str("Items", &TfrDialogControl::Items, &TfrDialogControl::SetItems);
    P.Bool("Checked", &TfrDialogControl::Checked, &TfrDialogControl::SetChecked, false);
    P.Int("ModalResult", &TfrDialogControl::ModalResult, &TfrDialogControl::SetModalResult, 0);
}

TfrView *TfrDialogControl::Clone() const {
    auto *c = new TfrDialogControl(FControlKind);
    CopyViewTo(c);
    c->FCaption = FCaption;
    c->FText = FText;
    c->FItems = FItems;
    c->FChecked = FChecked;
    c->FModalResult = FModalResult;
    return c;
}

// Paper size and margins are not listed here; they are set as groups through SetPaperSize and
// SetMargins, which check the values together.
QV_PUBLISHED(TfrPage) {
    P.Enum("Orientation", &TfrPage::Orientation, &TfrPage::SetOrientation, poPortrait);
    P.Str("Caption", &TfrPage::Caption, &TfrPage::SetCaption);
    P.Int("DialogWidth", &TfrPage::DialogWidth, &TfrPage::SetDialogWidth, 320);
    P.Int("DialogHeight", &TfrPage::DialogHeight, &TfrPage::SetDialogHeight, 160);
}

// Bands and controls are kept in separate lists, both owned by the page; each band deletes its own
// views in turn.
TfrPage::~TfrPage() {
    for (TfrBand *b : FBands)
        delete b;
    for (TfrDialogControl *c : FControls)
        delete c;
}

TfrDialogControl *TfrPage::Control(Integer Index) const {
    if (Index < 0 || Index >= ControlCount())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return FControls[size_t(Index)];
}

TfrDialogControl *TfrPage::FindControl(const QString &Name) const {
    for (TfrDialogControl *c : FControls)
        if (c->Name().compare(Name, Qt::CaseInsensitive) == 0)
            return c;
    return nullptr;
}

// Ownership passes to the page, as with AddView: the control must be non-null and belong to no
// other page.
TfrDialogControl *TfrPage::AddControl(TfrDialogControl *Control) {
    FControls.push_back(Control);
    return Control;
}

void TfrPage::DeleteControl(Integer Index) {
    TfrDialogControl *c = Control(Index);
    FControls.erase(FControls.begin() + Index);
    delete c;
}

// A deep copy: changing the clone's bands, views or controls leaves this page alone. The caller
// owns the result, for example to give it to AddPage. A new field of the page must be added here
// by hand.
TfrPage *TfrPage::Clone() const {
    auto *p = new TfrPage;
    p->SetName(Name());
    p->FPaperWidth = FPaperWidth;
    p->FPaperHeight = FPaperHeight;
    p->FOrientation = FOrientation;
    std::copy(std::begin(FMargins), std::end(FMargins), std::begin(p->FMargins));
    for (TfrBand *b : FBands)
        p->FBands.push_back(b->Clone());
    p->FPageType = FPageType;
    p->FCaption = FCaption;
    p->FDialogWidth = FDialogWidth;
    p->FDialogHeight = FDialogHeight;
    // Clone is declared to return TfrView, but TfrDialogControl::Clone makes a TfrDialogControl,
    // so the static cast back is valid as long as a class derived from it does the same.
    for (TfrDialogControl *c : FControls)
        p->FControls.push_back(static_cast<TfrDialogControl *>(c->Clone()));
    return p;
}

void TfrPage::SetPaperSize(Integer WidthMM, Integer HeightMM) {
    // Both sides are checked before either is stored, so a refused size changes nothing.
    if (WidthMM <= 0 || HeightMM <= 0)
        throw EfrError(QStringLiteral("Неверный размер бумаги: %1 x %2 мм").arg(WidthMM).arg(HeightMM));
    FPaperWidth = WidthMM;
    FPaperHeight = HeightMM;
}

void TfrPage::SetMargins(Integer Left, Integer Top, Integer Right, Integer Bottom) {
    // Margins may be 0 but must leave some room between them: on a page 210 wide, 100 and 110 are
    // refused because the sum reaches 210, while 100 and 109 pass. The page size must therefore be
    // set before margins that only fit a larger one.
    if (Left < 0 || Top < 0 || Right < 0 || Bottom < 0 || Left + Right >= PageWidth() ||
        Top + Bottom >= PageHeight())
        throw EfrError(QStringLiteral("Поля страницы не помещаются на бумаге"));
    // The order in the array is left, top, right, bottom.
    FMargins[0] = Left;
    FMargins[1] = Top;
    FMargins[2] = Right;
    FMargins[3] = Bottom;
}

TfrBand *TfrPage::Band(Integer Index) const {
    if (Index < 0 || Index >= BandCount())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return FBands[size_t(Index)];
}

TfrBand *TfrPage::FindBand(const QString &Name) const {
    for (TfrBand *b : FBands)
        if (b->Name().compare(Name, Qt::CaseInsensitive) == 0)
            return b;
    return nullptr;
}

TfrBand *TfrPage::AddBand(TfrBand *Band) {
    FBands.push_back(Band);
    return Band;
}

void TfrPage::DeleteBand(Integer Index) {
    // Band() raises on a wrong index before the list is touched; deleting the band also deletes
    // its views.
    TfrBand *b = Band(Index);
    FBands.erase(FBands.begin() + Index);
    delete b;
}

// ---------------------------------------------------------------------------------------------------------------
QV_PUBLISHED(TfrReport) {
    P.Str("Title", &TfrReport::Title, &TfrReport::SetTitle);
    P.Bool("ModalPreview", &TfrReport::ModalPreview, &TfrReport::SetModalPreview, true);
    P.Enum("InitialZoom", &TfrReport::InitialZoom, &TfrReport::SetInitialZoom, pzDefault);
    P.Bool("ShowProgress", &TfrReport::ShowProgress, &TfrReport::SetShowProgress, true);
    P.Bool("StoreInDFM", &TfrReport::StoreInDFM, &TfrReport::SetStoreInDFM, false);
    P.Event("OnBeginDoc", &TfrReport::OnBeginDoc);
    P.Event("OnEndDoc", &TfrReport::OnEndDoc);
    P.Event("OnBeginPage", &TfrReport::OnBeginPage);
    P.Event("OnEndPage", &TfrReport::OnEndPage);
    P.Event("OnBeginBand", &TfrReport::OnBeginBand);
    P.Event("OnEndBand", &TfrReport::OnEndBand);
    P.Event("OnGetValue", &TfrReport::OnGetValue);
    P.Event("OnUserFunction", &TfrReport::OnUserFunction);
}

// FDictionary starts at the report's own dictionary, so there is always one to use. Its
// initializer reads FOwnDictionary, which must stay declared before it in the class.
TfrReport::TfrReport(TComponent *AOwner)
    : TComponent(AOwner), FOwnDictionary(std::make_unique<TfrDataDictionary>()), FDictionary(FOwnDictionary.get()),
      FPrepared(std::make_unique<TfrPreparedReport>()) {}

TfrReport::~TfrReport() {
    // Takes this report off the user list of a shared dictionary; otherwise that dictionary's
    // destructor would later call DictionaryGone on a destroyed report.
    SetDictionary(nullptr);
    ClearPages();
}

void TfrReport::ClearPages() {
    for (TfrPage *p : FPages)
        delete p;
    // The pointers are dropped with the pages, so the report can be filled again or cleared a
    // second time.
    FPages.clear();
}

void TfrReport::Clear() {
    ClearPages();
    // The queries the report holds belong to its template.
    for (TfrFIBQuery *q : frReportQueries(this))
        delete q;
    // This empties the dictionary in use, which may be one set from outside through SetDictionary
    // and not the report's own.
    FDictionary->Clear();
    // A kept foreign template would otherwise count as data in DefineProperties and be written out
    // again.
    FForeignTemplate.clear();
}

TfrPage *TfrReport::Page(Integer Index) const {
    if (Index < 0 || Index >= PageCount())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return FPages[size_t(Index)];
}

// Without an argument a new empty page is made. Either way the report owns the page from here on
// and returns it for further setup.
TfrPage *TfrReport::AddPage(TfrPage *Page) {
    if (!Page)
        Page = new TfrPage;
    FPages.push_back(Page);
    return Page;
}

void TfrReport::DeletePage(Integer Index) {
    TfrPage *p = Page(Index);
    FPages.erase(FPages.begin() + Index);
    delete p;
}

// Null means the report's own dictionary. Only a dictionary from outside lists its users: the
// report leaves the old list and enters the new one, and the early return for an unchanged value
// keeps it from being listed twice.
void TfrReport::SetDictionary(TfrDataDictionary *Value) {
    if (!Value)
        Value = FOwnDictionary.get();
    if (Value == FDictionary)
        return;
    if (FDictionary != FOwnDictionary.get()) {
        auto &users = FDictionary->FUsers;
        users.erase(std::remove(users.begin(), users.end(), this), users.end());
    }
    FDictionary = Value;
    if (FDictionary != FOwnDictionary.get())
        FDictionary->FUsers.push_back(this);
}

// Called from the destructor of the dictionary, so it only turns the pointer back and leaves the
// user list alone. The comparison ignores a dictionary this report no longer uses.
void TfrReport::DictionaryGone(TfrDataDictionary *Dictionary) {
    if (FDictionary == Dictionary)
        FDictionary = FOwnDictionary.get();
}

void TfrReport::LoadFromStream(TStream *Stream) {
    ReadTemplate(Stream);
}

void TfrReport::SaveToStream(TStream *Stream) {
    WriteTemplate(Stream);
}

// There are two ways to fail: a missing file shows a message and returns false, while a template
// that cannot be read raises EfrError. Callers have to handle both.
bool TfrReport::LoadFromFile(const QString &FName) {
    if (!QFileInfo(FName).isFile()) {
        MessageBox(nullptr, QStringLiteral("Файл ") + FName + QStringLiteral(" не найден"),
                   QStringLiteral("Загрузка отчета"), MB_OK | MB_ICONWARNING);
        return false;
    }
    // While the template is read, other programs may read the file but not write to it.
    TFileStream f(FName, fmOpenRead | fmShareDenyWrite);
    try {
        ReadTemplate(&f);
    } catch (const EfrError &e) {
        // Name the file rather than "the stream".
        throw EfrError(QStringLiteral("Не удалось загрузить отчет из файла \"%1\": %2").arg(FName, e.Message()));
    }
    // Set only after a successful read, so a failed load keeps the earlier file name.
    FFileName = FName;
    return true;
}

void TfrReport::DefineProperties(TFiler *Filer) {
    TComponent::DefineProperties(Filer);
    // Decides whether the property is written at all: a kept foreign template always is, the
    // report's own pages only when StoreInDFM is on and there is at least one page.
    const bool hasData = !FForeignTemplate.isEmpty() || (FStoreInDFM && !FPages.empty());
    Filer->DefineBinaryProperty(
        QStringLiteral("ReportForm"),
        [this](TStream &s) {
            // Takes everything from the current position to the end of the stream; the buffer may
            // start uninitialized because ReadBuffer fills all n bytes.
            const Int64 n = s.Size() - s.Position();
            QByteArray bytes(qsizetype(n), Qt::Uninitialized);
            s.ReadBuffer(bytes.data(), n);
            // A template of another program's format is not ours to read: it is kept and written back unchanged.
            if (!bytes.trimmed().startsWith("<?xml") && !bytes.trimmed().startsWith("<QorvexReport")) {
                FForeignTemplate = bytes;
                return;
            }
            TBytesStream in(bytes);
            ReadTemplate(&in);
            // Cleared only after the template was read, so from now on the writer below saves the
            // pages instead of the old bytes.
            FForeignTemplate.clear();
        },
        [this](TStream &s) {
            // Foreign bytes take precedence over pages, so a form that is loaded and saved keeps
            // them even with StoreInDFM off.
            if (!FForeignTemplate.isEmpty()) {
                s.WriteBuffer(FForeignTemplate.constData(), FForeignTemplate.size());
                return;
            }
            WriteTemplate(&s);
        },
        hasData);
}

// ---------------------------------------------------------------------------------------------------------------
QV_CLASS_IMPL(TfrCompositeReport)

TfrCompositeReport::~TfrCompositeReport() {
    // Withdraws the free notifications from the reports, which live on after the composite;
    // without this they would later notify a destroyed object.
    ClearReports();
}

TfrReport *TfrCompositeReport::Report(Integer Index) const {
    if (Index < 0 || Index >= ReportCount())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return FReports[size_t(Index)];
}

// Null, the composite itself and a report already in the list are passed over silently, so each
// report is held at most once. The composite does not become its owner.
void TfrCompositeReport::AddReport(TfrReport *Report) {
    if (!Report || Report == this || std::find(FReports.begin(), FReports.end(), Report) != FReports.end())
        return;
    FReports.push_back(Report);
    // Asks to be told when the report is destroyed; Notification then takes it off the list before
    // the pointer goes stale.
    Report->FreeNotification(this);
}

// Undoes both steps of AddReport, the list entry and the notification. The report itself is not
// deleted, and one that is not in the list is ignored.
void TfrCompositeReport::RemoveReport(TfrReport *Report) {
    const auto it = std::find(FReports.begin(), FReports.end(), Report);
    if (it == FReports.end())
        return;
    FReports.erase(it);
    Report->RemoveFreeNotification(this);
}

void TfrCompositeReport::ClearReports() {
    // Each turn removes the last entry, so the loop ends, and nothing has to be shifted in the
    // list.
    while (!FReports.empty())
        RemoveReport(FReports.back());
}

void TfrCompositeReport::Notification(TComponent *AComponent, TOperation Operation) {
    TfrReport::Notification(AComponent, Operation);
    // Compares addresses only, so any other component that goes away simply matches nothing.
    // RemoveReport is not used because the component is already on its way out.
    if (Operation == opRemove)
        FReports.erase(std::remove(FReports.begin(), FReports.end(), AComponent), FReports.end());
}

// ---------------------------------------------------------------------------------------------------------------
void RegisterReportClasses() {
    static bool done = false;
    if (done)
        return;
    // Set before the registrations, so a call that comes back here while they run returns at once,
    // and later calls do nothing.
    done = true;
    RegisterClasses({TfrReport::ClassInfo(), TfrCompositeReport::ClassInfo()});
    RegisterReportDataClasses();
    RegisterReportExportClasses();
}
