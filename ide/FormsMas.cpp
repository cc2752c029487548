/*
 * Runs a form wizard: a modal dialog with two tabs, one for the properties of a new form and one
 * for the parts to place on it. The constructor creates the dialog's controls in code, with a
 * drawn picture behind the check boxes of the second tab. When the dialog closes with OK,
 * FormClose calls BuildForm, which reads the controls, has the project's designer make the form,
 * fills it from top to bottom and hands it to the project. If that fails, the half-built form is
 * deleted and the dialog stays open.
 */
#include "ide/FormsMas.h"

#include "controls/ExDDBGrid.h"
#include "designer/FormDesignr.h"
#include "ide/Main.h"
#include "platform/rtl/SysUtils.h"

#include <QImage>
#include <QPainter>

QV_UNIT(FormsMas)

namespace {
// The picture of the second tab: a form with the five parts the check boxes add, each where it goes.
QImage LayoutPicture(int W, int H) {
    QImage img(W, H, QImage::Format_RGB32);
    img.fill(QColor(212, 208, 200));
    QPainter p(&img);
    p.setPen(QColor(64, 64, 64));
    p.setBrush(QColor(236, 233, 216));
    // With a one-pixel pen drawRect covers one pixel more than its width and height, hence W - 21
    // for a ten-pixel margin on both sides; the caption bar is filled just inside that outline.
    p.drawRect(10, 10, W - 21, H - 21);
    p.fillRect(11, 11, W - 22, 18, QColor(0, 0, 128));
    p.setPen(Qt::white);
    p.drawText(QRect(16, 11, 200, 18), Qt::AlignVCenter, QStringLiteral("Form1"));
    const int left = 14, right = W - 15;
    int y = 32;
    // Tool bar with a few buttons.
    p.setPen(QColor(128, 128, 128));
    p.setBrush(QColor(212, 208, 200));
    p.drawRect(left, y, right - left, 28);
    for (int i = 0; i < 4; ++i)
        p.drawRect(left + 4 + i * 30, y + 3, 26, 22);
    y += 34;
    // Title band.
    p.fillRect(left, y, right - left, 22, QColor(128, 128, 128));
    y += 28;
    // Upper panel.
    p.setBrush(QColor(224, 224, 224));
    p.drawRect(left, y, right - left, 70);
    y += 76;
    // Grid.
    const int gridBottom = H - 70;
    p.setBrush(Qt::white);
    p.drawRect(left, y, right - left, gridBottom - y);
    for (int gy = y + 18; gy < gridBottom; gy += 18)
        p.drawLine(left, gy, right, gy);
    for (int gx = left + 90; gx < right; gx += 90)
        p.drawLine(gx, y, gx, gridBottom);
    // Button group at the bottom.
    p.setBrush(QColor(212, 208, 200));
    p.drawRect(left, H - 60, right - left, 44);
    p.drawRect(right - 200, H - 48, 90, 22);
    p.drawRect(right - 100, H - 48, 90, 22);
    return img;
}

// Bounds holds edges, not sizes: Rect(8, 56, 238, 160) gives a group 230 wide and 104 high. The
// items are added before the index is set, since an index is valid only for items that exist.
TRadioGroup *Group(TForm__Mas *Owner, TWinControl *Parent, const QString &Name, const QString &Caption,
                   const QStringList &Items, Integer Default, const TRect &Bounds) {
    auto *g = new TRadioGroup(Owner);
    g->SetName(Name);
    g->SetParent(Parent);
    g->SetCaption(Caption);
    g->SetBounds(Bounds.Left, Bounds.Top, Bounds.Width(), Bounds.Height());
    for (const QString &s : Items)
        g->Items()->Add(s);
    g->SetItemIndex(Default);
    return g;
}
} // namespace

QV_PUBLISHED(TForm__Mas) {}

TForm__Mas::TForm__Mas(TComponent *AOwner, IDesProjectLink *Project) : TForm(AOwner, 0), FProject(Project) {
    SetName(QStringLiteral("Form__Mas"));
    SetCaption(QStringLiteral("Мастер форм"));
    SetBorderStyle(bsDialog);
    SetPosition(poDesktopCenter);
    Font()->SetName(QStringLiteral("Tahoma"));
    SetClientWidth(492);
    SetClientHeight(476);
    Panel1 = new TPanel(this);
    Panel1->SetParent(this);
    Panel1->SetAlign(alBottom);
    Panel1->SetHeight(36);
    Panel1->SetBevelOuter(bvNone);
    Panel1->SetCaption(QString());
    BitBtn1 = new TBitBtn(this);
    BitBtn1->SetName(QStringLiteral("BitBtn1"));
    BitBtn1->SetParent(Panel1);
    BitBtn1->SetKind(bkOK);
    BitBtn1->SetBounds(300, 6, 90, 25);
    BitBtn2 = new TBitBtn(this);
    BitBtn2->SetName(QStringLiteral("BitBtn2"));
    BitBtn2->SetParent(Panel1);
    BitBtn2->SetKind(bkCancel);
    // The caption is set after the kind, because choosing bkCancel gives the button a standard
    // caption of its own.
    BitBtn2->SetCaption(QStringLiteral("Отмена"));
    BitBtn2->SetBounds(396, 6, 90, 25);

    PageControl1 = new TPageControl(this);
    PageControl1->SetParent(this);
    PageControl1->SetAlign(alClient);
    TabSheet1 = new TTabSheet(this);
    TabSheet1->SetPageControl(PageControl1);
    TabSheet1->SetCaption(QStringLiteral("Свойства формы"));
    TabSheet2 = new TTabSheet(this);
    TabSheet2->SetPageControl(PageControl1);
    TabSheet2->SetCaption(QStringLiteral("Элементы управления"));

    // One handler serves both edits and the check boxes, so Enter steps through them alike.
    auto keyDown = [this](TObject *s, Word &k, TShiftState sh) { Edit1KeyDown(s, k, sh); };
    Label1 = new TLabel(this);
    Label1->SetParent(TabSheet1);
    Label1->SetBounds(8, 8, 200, 13);
    Label1->SetCaption(QStringLiteral("Наименование"));
    Edit1 = new TEdit(this);
    Edit1->SetName(QStringLiteral("Edit1"));
    Edit1->SetParent(TabSheet1);
    Edit1->SetBounds(8, 24, 230, 21);
    Edit1->SetText(QString());
    Edit1->OnKeyDown = keyDown;
    Label2 = new TLabel(this);
    Label2->SetParent(TabSheet1);
    Label2->SetBounds(246, 8, 200, 13);
    Label2->SetCaption(QStringLiteral("Надпись"));
    Edit2 = new TEdit(this);
    Edit2->SetName(QStringLiteral("Edit2"));
    Edit2->SetParent(TabSheet1);
    Edit2->SetBounds(246, 24, 230, 21);
    Edit2->SetText(QString());
    Edit2->OnKeyDown = keyDown;
    // The order of these items must match the styles array in BuildForm, which is indexed by the
    // selection. The default, 2, is the ordinary window, fsNormal.
    RadioGroup1 = Group(this, TabSheet1, QStringLiteral("RadioGroup1"), QStringLiteral("FormStyle"),
                        {QStringLiteral("Дочернее окно MDI"), QStringLiteral("Главное окно MDI"),
                         QStringLiteral("Обычное"), QStringLiteral("Всегда вверху")},
                        2, Rect(8, 56, 238, 160));
    // BuildForm casts the index of this group and the next two straight to the enumeration, so the
    // items must stay in the declared order of the values. Index 3 here is bsDialog.
    RadioGroup2 = Group(this, TabSheet1, QStringLiteral("RadioGroup2"), QStringLiteral("BorderStyle"),
                        {QStringLiteral("bsNone"), QStringLiteral("bsSingle"), QStringLiteral("bsSizeable"),
                         QStringLiteral("bsDialog"), QStringLiteral("bsToolWindow"), QStringLiteral("bsSizeToolWin")},
                        3, Rect(246, 56, 476, 196));
    RadioGroup3 = Group(this, TabSheet1, QStringLiteral("RadioGroup3"), QStringLiteral("Position"),
                        {QStringLiteral("poDesigned"), QStringLiteral("poDefault"), QStringLiteral("poDefaultPosOnly"),
                         QStringLiteral("poDefaultSizeOnly"), QStringLiteral("poScreenCenter"),
                         QStringLiteral("poDesktopCenter"), QStringLiteral("poMainFormCenter"),
                         QStringLiteral("poOwnerFormCenter")},
                        5, Rect(8, 168, 238, 340));
    RadioGroup4 = Group(this, TabSheet1, QStringLiteral("RadioGroup4"), QStringLiteral("WindowState"),
                        {QStringLiteral("wsNormal"), QStringLiteral("wsMinimized"), QStringLiteral("wsMaximized")}, 0,
                        Rect(246, 204, 476, 290));

    Image1 = new TImage(this);
    Image1->SetParent(TabSheet2);
    Image1->SetBounds(4, 4, 476, 400);
    {
        TBitmap bmp;
        bmp.SetImage(LayoutPicture(476, 400));
        Image1->Picture()->SetBitmap(&bmp);
    }
    // The boxes lie over the picture, which starts at (4, 4) on the same tab. CheckBox1 at (160,
    // 39) thus falls at (156, 35) in the picture, inside the tool bar and to the right of its four
    // drawn buttons, which end at x 134.
    auto check = [this, keyDown](const QString &Name, Integer Left, Integer Top) {
        auto *c = new TCheckBox(this);
        c->SetName(Name);
        c->SetParent(TabSheet2);
        c->SetBounds(Left, Top, 70, 17);
        c->SetCaption(QStringLiteral("Создать"));
        c->SetChecked(false);
        c->OnKeyDown = keyDown;
        return c;
    };
    CheckBox1 = check(QStringLiteral("CheckBox1"), 160, 39);
    CheckBox2 = check(QStringLiteral("CheckBox2"), 200, 74);
    CheckBox3 = check(QStringLiteral("CheckBox3"), 200, 130);
    CheckBox4 = check(QStringLiteral("CheckBox4"), 200, 240);
    CheckBox5 = check(QStringLiteral("CheckBox5"), 40, 355);
    PageControl1->SetActivePageIndex(0);
    OnClose = [this](TObject *s, TCloseAction &a) { FormClose(s, a); };
}

void TForm__Mas::Edit1KeyDown(TObject *Sender, Word &Key, TShiftState) {
    if (Key != VK_RETURN)
        return;
    // Clearing the key marks it as handled before the focus moves to the next tab stop, wrapping
    // round at the end.
    Key = 0;
    SelectNext(dynamic_cast<TWinControl *>(Sender), true, true);
}

// Returns nullptr, with nothing created, when there is no project or it has no designer. An
// exception from any later step deletes the new form and is passed on to the caller.
TDesForm *TForm__Mas::BuildForm() {
    TFormDesigner *designer = FProject ? FProject->Designer() : nullptr;
    if (!designer)
        return nullptr;
    TDesForm *form = designer->NewForm(Application);
    try {
        const QString name = Edit1->Text().trimmed();
        if (!Edit1->Text().isEmpty())
            form->SetName(name);
        if (!Edit2->Text().isEmpty())
            form->SetCaption(Edit2->Text());
        // Translates the radio button order into TFormStyle values, and the clamp keeps an index
        // of -1, nothing selected, within the array. The three casts below use max for the same
        // purpose.
        static const TFormStyle styles[4] = {fsMDIChild, fsMDIForm, fsNormal, fsStayOnTop};
        form->SetFormStyle(styles[std::clamp(RadioGroup1->ItemIndex(), 0, 3)]);
        form->SetBorderStyle(TFormBorderStyle(std::max(0, RadioGroup2->ItemIndex())));
        form->SetPosition(TPosition(std::max(0, RadioGroup3->ItemIndex())));
        form->SetWindowState(::TWindowState(std::max(0, RadioGroup4->ItemIndex())));
        TCustomForm *project = FProject->Window();
        TCustomForm *main = Application->MainForm();
        // The form goes to the right of the project window and below the main window, 2 pixels
        // clear of each, or to 0 where that window is missing. Its size is two thirds of the
        // screen, divided first: a width of 1366 gives 455 * 2 = 910.
        form->SetBounds(project ? project->Left() + project->Width() + 2 : 0,
                        main ? main->Top() + main->Height() + 2 : 0, Screen->Width() / 3 * 2,
                        Screen->Height() / 3 * 2);
        form->SetAutoScroll(true);
        TDesignerHook *hook = TFormDesigner::HookOf(form);
        auto unique = [hook](const QString &Base) { return hook ? hook->MakeUniqueName(Base) : QString(); };
        // Running top position for the next part. Controls aligned to the top are stacked by their
        // Top value, so each part gets a larger one than the part before it.
        Integer top = 0;
        auto panel = [&](Integer Top, Integer Height) {
            auto *p = new TPanel(form);
            p->SetName(unique(QStringLiteral("Panel")));
            p->SetParent(form);
            p->SetCaption(QString());
            // Top is set before Align so that the panel joins the stack below the parts already
            // there. The caption is emptied after naming, since a new name can be taken over as
            // the caption.
            p->SetTop(Top);
            p->SetHeight(Height);
            p->SetAlign(alTop);
            return p;
        };
        if (CheckBox1->Checked()) {
            auto *bar = new TToolBar(form);
            bar->SetName(QStringLiteral("ToolBar1"));
            bar->SetParent(form);
            bar->SetAlign(alTop);
            bar->SetFlat(true);
            bar->SetButtonHeight(26);
            bar->SetButtonWidth(36);
            bar->SetAutoSize(true);
            top = bar->Height() + 1;
        }
        // The title is a 21-pixel band between two 3-pixel spacers. Starting from top 0 they are
        // placed at 0, 4 and 26, and the next part begins at 30.
        if (CheckBox2->Checked()) {
            TPanel *upper = panel(top, 3);
            upper->SetBevelOuter(bvNone);
            upper->SetBevelInner(bvNone);
            TPanel *band = panel(top + 4, 21);
            // A panel that draws its parent's background under themes would not show its own
            // colour, so this is turned off for the gray band.
            band->SetParentBackground(false);
            band->SetColor(clGray);
            band->SetBevelInner(bvNone);
            band->SetBevelOuter(bvLowered);
            band->Font()->SetName(QStringLiteral("Arial"));
            band->Font()->SetSize(10);
            band->Font()->SetColor(clWhite);
            band->Font()->SetStyle({fsBold, fsItalic});
            TPanel *lower = panel(top + 4 + 21 + 1, 3);
            lower->SetBevelOuter(bvNone);
            lower->SetBevelInner(bvNone);
            top += 30;
        }
        if (CheckBox3->Checked()) {
            TPanel *p = panel(top, 100);
            p->SetBevelInner(bvNone);
            p->SetBevelOuter(bvLowered);
            // Without a grid nothing else claims the remaining space, so this panel fills it;
            // otherwise it keeps its height of 100 at the top.
            if (!CheckBox4->Checked())
                p->SetAlign(alClient);
            top += 101;
        }
        if (CheckBox4->Checked()) {
            // The spacer is needed only between the upper panel and the grid. With both chosen and
            // top at 30, the panel is at 30, the spacer at 131 and the grid at 135.
            if (CheckBox3->Checked()) {
                TPanel *spacer = panel(top, 3);
                spacer->SetBevelOuter(bvNone);
                spacer->SetBevelInner(bvNone);
                top += 4;
            }
            auto *grid = new TExDDBGrid(form);
            grid->SetName(QStringLiteral("ExDDBGrid1"));
            grid->SetParent(form);
            grid->SetTop(top);
            grid->SetCtl3D(false);
            grid->SetShowTitleCaptions(false);
            // Client alignment is worked out after the edges, so the grid leaves room for the
            // button group even though that is added later.
            grid->SetAlign(alClient);
        }
        if (CheckBox5->Checked()) {
            auto *group = new TGroupBox(form);
            group->SetName(QStringLiteral("GroupBox1"));
            group->SetParent(form);
            group->SetCaption(QStringLiteral(" "));
            group->SetHeight(40);
            group->SetAlign(alBottom);
            // Read after the group is aligned, when it already has the form's width. For a client
            // width of 800, OK covers 597 to 696 and Cancel 697 to 796, leaving 4 pixels at the
            // right.
            const Integer cw = group->ClientWidth();
            auto *ok = new TBitBtn(form);
            ok->SetName(QStringLiteral("BitBtn1"));
            ok->SetParent(group);
            ok->SetKind(bkOK);
            // Choosing bkOK also makes a button the default one, so this has to follow SetKind;
            // Enter in the finished form then does not press it.
            ok->SetDefault(false);
            ok->SetBounds(cw - 203, 11, 99, ok->Height());
            // Anchoring to the right keeps both buttons at the same distance from the right edge
            // when the form is resized.
            ok->SetAnchors({akTop, akRight});
            auto *cancel = new TBitBtn(form);
            cancel->SetName(QStringLiteral("BitBtn2"));
            cancel->SetParent(group);
            cancel->SetKind(bkCancel);
            cancel->SetCaption(QStringLiteral("Отмена"));
            cancel->SetBounds(cw - 103, 11, 99, cancel->Height());
            cancel->SetAnchors({akTop, akRight});
        }
        // The project receives the form only once it is complete. The call is still inside the try
        // block, so a failure here also deletes the form, along with the components it owns.
        FProject->AddWizardForm(form);
    } catch (...) {
        delete form;
        throw;
    }
    FCreated = form;
    return form;
}

void TForm__Mas::FormClose(TObject *, TCloseAction &Action) {
    // Cancel or the window's close button ends the dialog without creating anything.
    if (ModalResult() != mrOk)
        return;
    try {
        BuildForm();
    } catch (Exception &e) {
        // caNone cancels the closing, so after the message, for example about a form name that was
        // refused, the user's entries are still there to correct.
        Action = caNone;
        Application->ShowException(&e);
    }
}
