/*
 * Builds the options dialog in code and ties its controls to two live objects, the environment
 * settings and the script styler. The constructor makes the controls, attaches the handlers and
 * then loads the current values; showing the form loads the style chosen in the word-type list.
 * From then on a change in a colour box, check box or the grid step goes straight into the live
 * object, and closing the form writes the settings and styles to "options.xml". The keyword,
 * constant and help lists work differently: edits stay in their controls until that page's save
 * button writes the text file and passes the list to the styler. FLoading is raised while code
 * fills the controls, which keeps the change handlers from writing back.
 */
#include "ide/OptForm.h"

#include "platform/classes/TypInfoPublish.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"

QV_CLASS_IMPL(TOption__Form)

namespace {
// Makes a named control with this form as owner, which frees it, and another control as parent, to
// which the coordinates are relative. The top is called T_ because T is already the control's
// type.
template <class T> T *Place(TComponent *Owner, TWinControl *Parent, const char *Name, Integer L, Integer T_, Integer W,
                            Integer H) {
    auto *c = new T(Owner);
    c->SetName(QString::fromLatin1(Name));
    c->SetParent(Parent);
    c->SetBounds(L, T_, W, H);
    return c;
}
// Labels get no name and no size, only a corner and a text, since nothing refers to them after
// Build.
TLabel *AddLabel(TComponent *Owner, TWinControl *Parent, const QString &Text, Integer L, Integer T_) {
    auto *l = new TLabel(Owner);
    l->SetParent(Parent);
    l->SetLeft(L);
    l->SetTop(T_);
    l->SetCaption(Text);
    return l;
}
// Sheets join the page control in the order of these calls, which gives the order of the tabs.
TTabSheet *Sheet(TComponent *Owner, TPageControl *PC, const char *Name, const QString &Caption) {
    auto *s = new TTabSheet(Owner);
    s->SetName(QString::fromLatin1(Name));
    s->SetCaption(Caption);
    s->SetPageControl(PC);
    return s;
}
} // namespace

// Text for the preview on the editor page. It mixes keywords, a number, a string, a line comment,
// a block comment and bare Cyrillic words, so a change to one of those styles has something to
// show on.
QStringList OptionSampleLines() {
    return {QStringLiteral("procedure Form1_Edit1_Change(Sender: TObject);"),
            QStringLiteral("var"),
            QStringLiteral("  I: Double;"),
            QStringLiteral("  S: string;"),
            QStringLiteral("begin"),
            QStringLiteral("  I := 1245.34;  //Комментарий "),
            QStringLiteral("  S := 'Это строка'; "),
            QStringLiteral("  Неправильные символы"),
            QStringLiteral("  {Блочный комментарий}"),
            QStringLiteral("end;")};
}

// Env and Styler are kept as plain pointers and not owned, so they must outlive the form. Either
// may be null: the controls that depend on it then stay at their built-in values and their
// handlers write nothing to it.
TOption__Form::TOption__Form(TComponent *AOwner, IEnvironmentSettings *Env, TScriptMemoStyler *Styler,
                             const QString &ExeDir)
    : TForm(AOwner, 0), FEnv(Env), FStyler(Styler), FExeDir(ExeDir) {
    Build();
    // Called directly and only after Build, because it fills controls that Build creates.
    FormCreate(this);
}

TOption__Form::~TOption__Form() = default;

// Creates the controls page by page, gives some of them fallback values, and attaches the handlers
// at the very end.
void TOption__Form::Build() {
    SetName(QStringLiteral("Option__Form"));
    SetCaption(QStringLiteral("Опции"));
    SetBorderStyle(bsDialog);
    SetPosition(poDesktopCenter);
    SetClientWidth(542);
    SetClientHeight(282);
    auto *bar = new TPanel(this);
    bar->SetParent(this);
    bar->SetAlign(alBottom);
    bar->SetHeight(36);
    bar->SetBevelOuter(bvNone);
    bar->SetCaption(QString());
    BitBtn2 = Place<TBitBtn>(this, bar, "BitBtn2", 452, 6, 82, 25);
    BitBtn2->SetCaption(QStringLiteral("Закрыть"));
    // Esc presses this button, so it closes the form and saves just as a click does.
    BitBtn2->SetCancel(true);
    BitBtn2->OnClick = [this](TObject *) { Close(); };
    PageControl1 = new TPageControl(this);
    PageControl1->SetName(QStringLiteral("PageControl1"));
    PageControl1->SetParent(this);
    PageControl1->SetAlign(alClient);

    TTabSheet *des = Sheet(this, PageControl1, "TabSheet1", QStringLiteral("Дизайнер"));
    auto *g1 = Place<TGroupBox>(this, des, "GroupBox1", 4, 4, 256, 210);
    g1->SetCaption(QStringLiteral("Инспектор объектов"));
    AddLabel(this, g1, QStringLiteral("Цвет фона"), 8, 18);
    InspColor = Place<TColorBox>(this, g1, "InspColor", 8, 34, 240, 22);
    AddLabel(this, g1, QStringLiteral("Цвет фона прямоугольника подсветки"), 8, 64);
    InspSelColor = Place<TColorBox>(this, g1, "InspSelColor", 8, 80, 240, 22);
    AddLabel(this, g1, QStringLiteral("Цвет рамки прямоугольника подсветки"), 8, 110);
    InspSelFrameColor = Place<TColorBox>(this, g1, "InspSelFrameColor", 8, 126, 240, 22);
    auto *g2 = Place<TGroupBox>(this, des, "GroupBox2", 266, 4, 264, 210);
    g2->SetCaption(QStringLiteral("Дизайнер"));
    AddLabel(this, g2, QStringLiteral("Шаг сетки"), 8, 18);
    GridStep = Place<TEdit>(this, g2, "GridStep", 8, 34, 60, 21);
    // This and the checked boxes below are fallbacks for a form without settings; FormCreate
    // replaces them when FEnv is set.
    GridStep->SetText(QStringLiteral("4"));
    AddLabel(this, g2, QStringLiteral("Цвет сетки"), 80, 18);
    GridColor = Place<TColorBox>(this, g2, "GridColor", 80, 34, 176, 22);
    DrawGrid = Place<TCheckBox>(this, g2, "DrawGrid", 8, 64, 240, 17);
    DrawGrid->SetCaption(QStringLiteral("Отображать сетку"));
    DrawGrid->SetChecked(true);
    RestrictLines = Place<TCheckBox>(this, g2, "RestrictLines", 8, 88, 240, 17);
    RestrictLines->SetCaption(QStringLiteral("Рисовать линии привизок"));
    RestrictLines->SetChecked(true);
    AddLabel(this, g2, QStringLiteral("Цвет линий"), 8, 112);
    RestrictLinesColor = Place<TColorBox>(this, g2, "RestrictLinesColor", 8, 128, 248, 22);

    TTabSheet *ed = Sheet(this, PageControl1, "TabSheet2", QStringLiteral("Редактор"));
    WordType = Place<TComboBox>(this, ed, "WordType", 4, 4, 180, 21);
    WordType->SetStyle(csDropDownList);
    // The order is a contract with ChosenStyle, which picks a style by item index: "Строки" is the
    // third item, index 2, and leads to the string style. Insert or move an item here and the
    // cases there must follow.
    for (const QString &s : {QStringLiteral("Комментарии"), QStringLiteral("Ключевые слова"), QStringLiteral("Строки"),
                             QStringLiteral("Константы"), QStringLiteral("Числа"), QStringLiteral("Символы"),
                             QStringLiteral("Неправильные символы")})
        WordType->Items()->Add(s);
    // Selects the comment style. Its values are loaded into the controls by FormShow, not here.
    WordType->SetItemIndex(0);
    AddLabel(this, ed, QStringLiteral("Цвет шрифта"), 4, 30);
    FontColor = Place<TColorBox>(this, ed, "FontColor", 4, 46, 180, 22);
    AddLabel(this, ed, QStringLiteral("Цвет фона"), 4, 74);
    BackColor = Place<TColorBox>(this, ed, "BackColor", 4, 90, 180, 22);
    Bold = Place<TCheckBox>(this, ed, "Bold", 4, 120, 180, 17);
    Bold->SetCaption(QStringLiteral("Жирный"));
    Italic = Place<TCheckBox>(this, ed, "Italic", 4, 142, 180, 17);
    Italic->SetCaption(QStringLiteral("С наклоном"));
    UnderLine = Place<TCheckBox>(this, ed, "UnderLine", 4, 164, 180, 17);
    UnderLine->SetCaption(QStringLiteral("Подчеркнутый"));
    ScriptMemo1 = Place<TScriptMemo>(this, ed, "ScriptMemo1", 192, 4, 338, 210);
    // The preview shares the styler being edited instead of a copy, so repainting it is enough to
    // show a changed style.
    ScriptMemo1->SetStyler(FStyler);
    ScriptMemo1->SetText(OptionSampleLines().join(QStringLiteral("\r\n")));

    TTabSheet *pas = Sheet(this, PageControl1, "TabSheet3", QStringLiteral("Pascal"));
    Memo1 = Place<TMemo>(this, pas, "Memo1", 4, 4, 256, 178);
    Button1 = Place<TButton>(this, pas, "Button1", 4, 188, 256, 25);
    Button1->SetCaption(QStringLiteral("Сохранить список ключевых слов"));
    Memo2 = Place<TMemo>(this, pas, "Memo2", 270, 4, 256, 178);
    Button2 = Place<TButton>(this, pas, "Button2", 270, 188, 256, 25);
    Button2->SetCaption(QStringLiteral("Сохранить список констант"));

    TTabSheet *hs = Sheet(this, PageControl1, "TabSheet4", QStringLiteral("HelpString"));
    ListBox1 = Place<TListBox>(this, hs, "ListBox1", 4, 4, 400, 210);
    // A sorted box places an added string by its order, so a new entry need not appear at the end.
    ListBox1->SetSorted(true);
    Button3 = Place<TButton>(this, hs, "Button3", 412, 4, 116, 25);
    Button3->SetCaption(QStringLiteral("Сохранить"));
    Button4 = Place<TButton>(this, hs, "Button4", 412, 36, 116, 25);
    Button4->SetCaption(QStringLiteral("Добавить"));
    Button6 = Place<TButton>(this, hs, "Button6", 412, 68, 116, 25);
    Button6->SetCaption(QStringLiteral("Редактировать"));
    Button5 = Place<TButton>(this, hs, "Button5", 412, 100, 116, 25);
    Button5->SetCaption(QStringLiteral("Удалить"));
    PageControl1->SetActivePageIndex(0);

    // Handlers come after all the initial values. Attached earlier, they could react to those
    // values while FLoading is still false and, for example, store the fallback grid step of 4 in
    // the real settings.
    OnShow = [this](TObject *s) { FormShow(s); };
    OnClose = [this](TObject *s, TCloseAction &a) { FormClose(s, a); };
    WordType->OnChange = [this](TObject *s) { WordTypeChange(s); };
    FontColor->OnChange = [this](TObject *s) { FontColorChange(s); };
    BackColor->OnChange = [this](TObject *s) { BackColorChange(s); };
    Bold->OnClick = [this](TObject *s) { BoldClick(s); };
    Italic->OnClick = [this](TObject *s) { ItalicClick(s); };
    UnderLine->OnClick = [this](TObject *s) { UnderLineClick(s); };
    InspColor->OnChange = [this](TObject *s) { InspColorChange(s); };
    InspSelColor->OnChange = [this](TObject *s) { InspSelColorChange(s); };
    InspSelFrameColor->OnChange = [this](TObject *s) { InspSelFrameColorChange(s); };
    GridStep->OnKeyPress = [this](TObject *s, QChar &k) { GridStepKeyPress(s, k); };
    GridStep->OnChange = [this](TObject *s) { GridStepChange(s); };
    GridColor->OnChange = [this](TObject *s) { GridColorChange(s); };
    DrawGrid->OnClick = [this](TObject *s) { DrawGridClick(s); };
    RestrictLines->OnClick = [this](TObject *s) { RestrictLinesClick(s); };
    RestrictLinesColor->OnChange = [this](TObject *s) { RestrictLinesColorChange(s); };
    Button1->OnClick = [this](TObject *s) { Button1Click(s); };
    Button2->OnClick = [this](TObject *s) { Button2Click(s); };
    Button3->OnClick = [this](TObject *s) { Button3Click(s); };
    Button4->OnClick = [this](TObject *s) { Button4Click(s); };
    Button5->OnClick = [this](TObject *s) { Button5Click(s); };
    Button6->OnClick = [this](TObject *s) { Button6Click(s); };
}

// Joins the program folder and a file name with a slash: "/ide" and "options.xml" give
// "/ide/options.xml".
QString TOption__Form::FilePath(const char *Name) const { return FExeDir + QLatin1Char('/') + QLatin1String(Name); }

// Turns the word-type index into the styler's own style object, not a copy, so writing through the
// result changes the live style. The result is null without a styler or when no item is selected
// (index -1), and callers must check for that.
TSynStyle *TOption__Form::ChosenStyle() const {
    if (!FStyler)
        return nullptr;
    switch (WordType->ItemIndex()) {
    case 0:
        return FStyler->CommentStyle();
    case 1:
        return FStyler->KeyWordStyle();
    case 2:
        return FStyler->StringSTyle();
    case 3:
        return FStyler->ConstantStyle();
    case 4:
        return FStyler->NumberStyle();
    case 5:
        return FStyler->SymbolStyle();
    case 6:
        return FStyler->IllegalSymbolStyle();
    default:
        return nullptr;
    }
}

// Loads the settings and the three lists into the controls. The style controls are left to
// WordTypeChange, since their values depend on the selected word type.
void TOption__Form::FormCreate(TObject *) {
    // Stays up for the whole load, because filling a box can fire the same change event as a
    // user's edit.
    FLoading = true;
    if (FEnv) {
        InspColor->SetSelected(FEnv->InspectorColor());
        InspSelColor->SetSelected(FEnv->InspectorSelectedColor());
        InspSelFrameColor->SetSelected(FEnv->InspectorSelectedFrameColor());
        GridStep->SetText(QString::number(FEnv->GridStep()));
        GridColor->SetSelected(FEnv->GridColor());
        DrawGrid->SetChecked(FEnv->DrawGrid());
        RestrictLines->SetChecked(FEnv->RestrictLines());
        RestrictLinesColor->SetSelected(FEnv->RestrictLinesColor());
    }
    if (FStyler) {
        // Assign copies the lines, so typing in the memos or editing the list box leaves the
        // styler's lists untouched until a save button is pressed.
        Memo1->Lines()->Assign(FStyler->KeyWordList());
        Memo2->Lines()->Assign(FStyler->ConstantList());
        ListBox1->Items()->Assign(FStyler->HelpStringList());
    }
    FLoading = false;
}

// Fills the style controls for the item Build selected, as no change of the word type has happened
// yet.
void TOption__Form::FormShow(TObject *Sender) { WordTypeChange(Sender); }

// Saves on closing. caFree makes the form destroy itself afterwards, so a pointer to it must not
// be used once it has closed. Without settings there is nothing to write and no file is touched.
void TOption__Form::FormClose(TObject *, TCloseAction &Action) {
    Action = caFree;
    if (!FEnv)
        return;
    try {
        // Covers the settings and styles only; word lists that were edited but not saved with
        // their buttons are lost with the form.
        WriteOptionsXml(FilePath("options.xml"), *FEnv, FStyler);
    } catch (Exception &e) {
        // The settings stay applied; the old file is kept.
        Application->ShowException(&e);
    }
}

// Shows the selected style in the five controls below the list. With no style to show, they keep
// what they had.
void TOption__Form::WordTypeChange(TObject *) {
    TSynStyle *s = ChosenStyle();
    if (!s)
        return;
    // Setting these controls can fire their handlers, which look up the newly selected style; the
    // flag makes them do nothing until all five hold its values.
    FLoading = true;
    FontColor->SetSelected(s->FontColor);
    BackColor->SetSelected(s->BackgroundColor);
    Bold->SetChecked(s->Bold);
    Italic->SetChecked(s->Italic);
    UnderLine->SetChecked(s->Underline);
    FLoading = false;
}

// The style is looked up at each change, so the edit goes to whatever word type is selected now.
void TOption__Form::FontColorChange(TObject *) {
    if (TSynStyle *s = ChosenStyle(); s && !FLoading) {
        s->FontColor = FontColor->Selected();
        // Storing into the style's field tells the preview nothing, so it has to be asked to
        // repaint.
        ScriptMemo1->Invalidate();
    }
}
void TOption__Form::BackColorChange(TObject *) {
    if (TSynStyle *s = ChosenStyle(); s && !FLoading) {
        s->BackgroundColor = BackColor->Selected();
        ScriptMemo1->Invalidate();
    }
}
// Reads the box's new state instead of flipping the stored one, so the style cannot get out of
// step with the box.
void TOption__Form::BoldClick(TObject *) {
    if (TSynStyle *s = ChosenStyle(); s && !FLoading) {
        s->Bold = Bold->Checked();
        ScriptMemo1->Invalidate();
    }
}
void TOption__Form::ItalicClick(TObject *) {
    if (TSynStyle *s = ChosenStyle(); s && !FLoading) {
        s->Italic = Italic->Checked();
        ScriptMemo1->Invalidate();
    }
}
void TOption__Form::UnderLineClick(TObject *) {
    if (TSynStyle *s = ChosenStyle(); s && !FLoading) {
        s->Underline = UnderLine->Checked();
        ScriptMemo1->Invalidate();
    }
}

// Like the other settings handlers, applies the value at once; the file is written only in
// FormClose, so closing the dialog does not undo anything.
void TOption__Form::InspColorChange(TObject *) {
    if (FEnv && !FLoading)
        FEnv->SetInspectorColor(InspColor->Selected());
}
void TOption__Form::InspSelColorChange(TObject *) {
    if (FEnv && !FLoading)
        FEnv->SetInspectorSelectedColor(InspSelColor->Selected());
}
void TOption__Form::InspSelFrameColorChange(TObject *) {
    if (FEnv && !FLoading)
        FEnv->SetInspectorSelectedFrameColor(InspSelFrameColor->Selected());
}

// Lets through the digits and backspace (code 8) and replaces any other key with the null
// character, which drops it: "7" is typed, "-" is not. Pasted text does not pass key by key, so
// GridStepChange still checks the whole text.
void TOption__Form::GridStepKeyPress(TObject *, QChar &Key) {
    const bool digit = Key.unicode() >= '0' && Key.unicode() <= '9';
    if (!digit && Key.unicode() != 8)
        Key = QChar();
}

// Stores the step after every edit that leaves a number: typing "1" and then "2" stores 1, then
// 12. Text that does not convert is replaced by the current step, so with a step of 4, deleting
// the last digit gives "" and the box shows 4 again.
void TOption__Form::GridStepChange(TObject *) {
    if (!FEnv || FLoading)
        return;
    bool ok = false;
    const Integer v = GridStep->Text().toInt(&ok);
    if (ok) {
        FEnv->SetGridStep(v);
    } else {
        // Putting the text back is itself a change of the box; the flag stops the nested call at
        // the top.
        FLoading = true;
        GridStep->SetText(QString::number(FEnv->GridStep()));
        FLoading = false;
    }
}

void TOption__Form::GridColorChange(TObject *) {
    if (FEnv && !FLoading)
        FEnv->SetGridColor(GridColor->Selected());
}
// Needs the FLoading test as the colour boxes do, since setting a check box from code can count as
// a click.
void TOption__Form::DrawGridClick(TObject *) {
    if (FEnv && !FLoading)
        FEnv->SetDrawGrid(DrawGrid->Checked());
}
void TOption__Form::RestrictLinesClick(TObject *) {
    if (FEnv && !FLoading)
        FEnv->SetRestrictLines(RestrictLines->Checked());
}
void TOption__Form::RestrictLinesColorChange(TObject *) {
    if (FEnv && !FLoading)
        FEnv->SetRestrictLinesColor(RestrictLinesColor->Selected());
}

// The file is written first: if that throws, the styler keeps its old keyword list and memory
// still matches the disk.
void TOption__Form::Button1Click(TObject *) {
    Memo1->Lines()->SaveToFile(FilePath("Pascal.txt"));
    if (FStyler)
        FStyler->SetKeyWordList(Memo1->Lines());
}
void TOption__Form::Button2Click(TObject *) {
    Memo2->Lines()->SaveToFile(FilePath("Const.txt"));
    if (FStyler)
        FStyler->SetConstantList(Memo2->Lines());
}
// Until this runs, strings added, changed or deleted with the other three buttons exist only in
// the list box.
void TOption__Form::Button3Click(TObject *) {
    ListBox1->Items()->SaveToFile(FilePath("HelpList.txt"));
    if (FStyler)
        FStyler->SetHelpStringList(ListBox1->Items());
}
// InputBox gives back its default when cancelled. Here that is empty, so cancelling and entering
// nothing both add nothing.
void TOption__Form::Button4Click(TObject *) {
    const QString s = InputBox(QStringLiteral("Новая строка"), QStringLiteral("Введите значение"), QString());
    if (!s.isEmpty())
        ListBox1->Items()->Add(s);
}
void TOption__Form::Button6Click(TObject *) {
    const Integer i = ListBox1->ItemIndex();
    // No line is selected, so there is nothing to edit.
    if (i < 0)
        return;
    // The default is the old text, so cancelling puts the same string back. A cleared text is
    // ignored; removing a line is Button5's work.
    const QString s = InputBox(QStringLiteral("Редактирование"), QString(), ListBox1->Items()->Get(i));
    if (!s.isEmpty())
        ListBox1->Items()->Put(i, s);
}
void TOption__Form::Button5Click(TObject *) {
    const Integer i = ListBox1->ItemIndex();
    // The index is -1 when nothing is selected.
    if (i >= 0)
        ListBox1->Items()->Delete(i);
}
