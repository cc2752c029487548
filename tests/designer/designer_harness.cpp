// A designed form to use by hand: the form of tests/data/designer/harness.dfm in design state, a data module's host
// form, a tool window whose buttons arm a class for the next click, align the selection, save the module text and
// read it back, and a status line; beside them the object inspector, linked to the designer both ways, with a
// "Свойства"/"События" switch and a minimal host for its events that keeps the handler names in a list. With
// --shot FILE it draws the designed form and the inspector into one PNG and ends.
#include "designer/FormDesignr.h"
#include "designer/Inspector.h"
#include "platform/classes/StringList.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/db/DataLinks.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/ExtCtrlsShapes.h"
#include "platform/vcl/StdCtrls.h"

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
// Builds the windows in a fixed order and then either enters the event loop or paints one picture
// and returns. The inspector is wired and linked first, then the form is loaded, the data module
// is made and the tool window is filled with buttons whose lambdas call the designer. A timer
// polls the designer for the status lines instead of being told of changes. Event handlers exist
// only as names in a list box that the inspector's callbacks share. The form in use sits in a
// shared cell, because a reload replaces it.
QString ReadText(const QString &Path) {
    QFile f(Path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

// The proxies' palette image: a small picture of the class's initial.
void PaletteImage(TComponent *Source, TBitmap *&Bmp) {
    Bmp->SetSize(24, 24);
    TCanvas *c = Bmp->Canvas();
    c->Brush()->SetColor(clOlive);
    c->FillRect(TRect{0, 0, 24, 24});
    c->Brush()->SetColor(TColor(0x00E0C080));
    // Right and bottom are exclusive, so this fills 20 by 20 pixels and leaves a two-pixel olive
    // frame.
    c->FillRect(TRect{2, 2, 22, 22});
    c->Font()->SetColor(clNavy);
    // Without the clear style TextOut would fill the letter's background with the brush.
    c->Brush()->SetStyle(bsClear);
    // Skips the leading T of the class name: TDataSource gives D, TTimer gives T.
    c->TextOut(8, 5, Source->ClassName().mid(1, 1));
    // Olive is the frame's colour, so the frame drops out where the bitmap is drawn transparently.
    Bmp->SetTransparentColor(clOlive);
}

// The inspector's window: the page switch on top, the rows, the handler list and a line telling what the host did.
struct TInspectorWindow {
    // Owner of the four controls below; the struct holds plain pointers and can be copied.
    TForm *Window = nullptr;
    TTabControl *Pages = nullptr;
    TInspector *Inspector = nullptr;
    TListBox *Handlers = nullptr;
    TLabel *Said = nullptr;
};

TInspectorWindow MakeInspectorWindow(TFormDesigner *Designer) {
    TInspectorWindow w;
    w.Window = new TForm(nullptr, 0);
    w.Window->SetCaption(QStringLiteral("Object Inspector"));
    w.Window->SetBounds(900, 230, 280, 620);
    w.Pages = Construct<TTabControl>(w.Window);
    w.Pages->SetAlign(alTop);
    w.Pages->SetHeight(24);
    w.Pages->Tabs()->Add(QStringLiteral("Свойства"));
    w.Pages->Tabs()->Add(QStringLiteral("События"));
    // Set before OnChange is assigned, so no filter is applied here and the inspector starts with
    // its own.
    w.Pages->SetTabIndex(0);
    w.Pages->SetParent(w.Window);
    w.Said = Construct<TLabel>(w.Window);
    w.Said->SetAlign(alBottom);
    w.Said->SetParent(w.Window);
    w.Handlers = Construct<TListBox>(w.Window);
    w.Handlers->SetAlign(alBottom);
    w.Handlers->SetHeight(110);
    w.Handlers->SetParent(w.Window);
    w.Inspector = Construct<TInspector>(w.Window);
    w.Inspector->SetName(QStringLiteral("Inspector"));
    w.Inspector->SetAlign(alClient);
    w.Inspector->SetParent(w.Window);

    // The callbacks outlive this function, so they capture these pointers by value; a reference to
    // the local w would dangle.
    TInspector *i = w.Inspector;
    TStrings *names = w.Handlers->Items();
    TLabel *said = w.Said;
    w.Pages->OnChange = [i, pages = w.Pages](TObject *) {
        // Tab 1 shows the events; any other index, also -1 for no tab, shows the properties.
        i->SetKindFilter(pages->TabIndex() == 1 ? EventPageKinds : PropertyPageKinds);
    };
    auto keep = [names](const QString &Name) {
        // IndexOf is negative for a name not yet listed; empty names and repeats are dropped.
        if (!Name.isEmpty() && names->IndexOf(Name) < 0)
            names->Add(Name);
    };
    // No editors of the host's own: the inspector chooses.
    i->OnGetEditorClass = [](PPropInfo, TPersistent *) -> TPropertyEditorClass { return nullptr; };
    // The host of the event rows: a handler is its name, listed once.
    i->OnGetMethodValue = [](const TMethod &M) { return DesignMethodName(M); };
    i->OnMethodEqual = [](const TMethod &A, const TMethod &B) { return DesignMethodName(A) == DesignMethodName(B); };
    i->OnSetMethodValue = [keep](const QString &Name, TMethod &M) {
        // An empty name unassigns the event; keep then ignores it, so the list gains no blank
        // line.
        M = Name.isEmpty() ? TMethod{} : DesignMethod(Name);
        keep(Name);
    };
    // Clears the method only. The name stays in the list and can be chosen again.
    i->OnFreeMethod = [](TMethod &M) { M = TMethod{}; };
    // The kind and the parameters are ignored, so each event row is offered the whole list
    // whatever its signature.
    i->OnGetMethodValues = [names](TComponent *, TMethodKind, const QStringList &, const QString &, TStrings *Values) {
        for (Integer k = 0; k < names->Count(); ++k)
            Values->Add(names->Strings(k));
    };
    // Makes a free name by adding a number: Button1 and Click give Button1Click, then
    // Button1Click1, then Button1Click2 if the earlier ones are listed. Without a component the
    // method name stands alone. The name is only returned here; OnSetMethodValue or OnShowMethod
    // puts it in the list.
    i->OnCreateMethodValue = [names](TComponent *C, const QString &MethodName) {
        const QString base = (C ? C->Name() : QString()) + MethodName;
        QString name = base;
        for (Integer n = 1; names->IndexOf(name) >= 0; ++n)
            name = base + QString::number(n);
        return name;
    };
    i->OnShowMethod = [keep, said](TComponent *, const QString &, const QString &Name, TMethodKind,
                                   const QStringList &Params, const QString &Result) {
        keep(Name);
        // There is no source editor to jump to, so the declaration is shown as text. The
        // three-argument arg fills its places in one pass, so a percent sign in a name is not
        // taken for a marker.
        said->SetCaption(QStringLiteral("procedure %1(%2)%3")
                             .arg(Name, Params.join(QStringLiteral("; ")),
                                  Result.isEmpty() ? QString() : QStringLiteral(": ") + Result));
    };
    // One component gives its name and class, several give their count. A nil or empty selection,
    // or a single item that is no component, leaves the dash.
    i->OnChangeObjects = [window = w.Window](TObject *, TSelectionList S) {
        QString what = QStringLiteral("-");
        if (S && S->Count() == 1)
            if (auto *c = dynamic_cast<TComponent *>(S->Items(0)))
                what = c->Name() + QStringLiteral(": ") + c->ClassName();
        if (S && S->Count() > 1)
            what = QStringLiteral("%1 objects").arg(S->Count());
        window->SetCaption(QStringLiteral("Object Inspector - ") + what);
    };
    // Linked last, so the callbacks are in place before the designer can call the inspector.
    Designer->SetInspector(i);
    return w;
}
} // namespace

// Returns 1 when the form cannot be loaded or the picture cannot be written; otherwise 0 for a
// picture, or the event loop's own result.
int main(int argc, char **argv) {
    QString shot, savePath = QStringLiteral("/tmp/designer_harness.dfm");
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        // A switch given last without its value fails this test and is ignored, as unknown
        // arguments are. The ++i below consumes the value.
        if (a == QStringLiteral("--shot") && i + 1 < argc)
            shot = QString::fromLocal8Bit(argv[++i]);
        else if (a == QStringLiteral("--save") && i + 1 < argc)
            savePath = QString::fromLocal8Bit(argv[++i]);
    }
    // Must come before the application object is made, since Qt picks its platform plugin then.
    if (!shot.isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    EnsureQtApplication();
    // Lets a TDataSource in a form text be found by its class name.
    RegisterClass(TDataSource::ClassInfo());

    auto *designer = new TFormDesigner(nullptr);
    designer->OnGetImage = [](TComponent *S, TBitmap *&B) { PaletteImage(S, B); };
    // Linked before any form is made: each form's hook takes the inspector when it is created.
    TInspectorWindow inspector = MakeInspectorWindow(designer);
    TDesForm *form = nullptr;
    TDataModule *module = nullptr;
    try {
        designer->LoadModule(Application, form, ReadText(QStringLiteral(QORVEX_TEST_DATA "/designer/harness.dfm")), module);
    } catch (Exception &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.Message()));
        return 1;
    }
    // Loading can end without an exception and still give no form, and the rest of main needs one.
    if (!form)
        return 1;
    TDesForm *host = nullptr;
    TDataModule *dm = nullptr;
    designer->NewDataModule(Application, host, dm, 800, 40, 260, 160);
    auto *clock = Construct<TTimer>(dm);
    clock->SetName(QStringLiteral("Timer2"));
    clock->SetDesignInfo(TComponent::MakeDesignInfo(24, 16));
    // The timer was made in code and not by a click on the host, so its proxy is asked for here,
    // after its name and place are set.
    TFormDesigner::HookOf(host)->CreateProxies();

    // The tool window: class buttons, alignment, save and reload, the status line.
    auto *tools = new TForm(nullptr, 0);
    tools->SetCaption(QStringLiteral("Palette"));
    tools->SetBounds(20, 40, 220, 560);
    Integer y = 8;
    // Each call places a button at y and moves y down 28, the height of 24 plus a gap of 4. The 15
    // buttons take y from 8 to 428, where the status labels begin.
    auto button = [&](const QString &Caption, std::function<void()> Do) {
        auto *b = Construct<TButton>(tools);
        b->SetCaption(Caption);
        b->SetBounds(8, y, 200, 24);
        b->SetParent(tools);
        b->OnClick = [Do](TObject *) { Do(); };
        y += 28;
        return b;
    };
    // A null class means nothing is armed, so the next click selects instead of inserting.
    button(QStringLiteral("Arrow (select)"), [=] { designer->InsertClass = nullptr; });
    for (TClass cls : {TButton::ClassInfo(), TLabel::ClassInfo(), TEdit::ClassInfo(), TPanel::ClassInfo(),
                       TTimer::ClassInfo(), TDataSource::ClassInfo(), TImage::ClassInfo(), TListView::ClassInfo(),
                       TStatusBar::ClassInfo()})
        button(cls->ClassName(), [=] { designer->InsertClass = cls; });
    button(QStringLiteral("Align lefts"), [=] { designer->AlignSelection(daLefts); });
    button(QStringLiteral("Align tops"), [=] { designer->AlignSelection(daTops); });
    button(QStringLiteral("Space across"), [=] { designer->AlignSelection(daHSpaceEqually); });
    // The lambdas below copy what they capture, so a plain form pointer would go stale in Save
    // after a reload. They copy the address of this one cell instead and see the form written
    // there last.
    TDesForm **current = new TDesForm *(form);
    button(QStringLiteral("Save text"), [=] {
        QString text;
        designer->SaveModuleText(*current, text);
        QFile f(savePath);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(text.toUtf8());
        designer->SetModified(*current, false);
    });
    button(QStringLiteral("Reload saved text"), [=] {
        // Read before the form is freed, so a missing or empty file leaves the current form as it
        // is.
        const QString text = ReadText(savePath);
        if (text.isEmpty())
            return;
        (*current)->Free();
        // The old form is gone by now, so the two, both loaded under Application, do not exist at
        // the same time.
        TDesForm *again = nullptr;
        TDataModule *none = nullptr;
        designer->LoadModule(Application, again, text, none);
        *current = again;
        if (again)
            designer->ShowDesForm(again);
    });
    std::vector<TLabel *> status;
    for (int i = 0; i < 4; ++i) {
        auto *l = Construct<TLabel>(tools);
        l->SetBounds(8, y + 4 + 16 * i, 200, 13);
        l->SetParent(tools);
        status.push_back(l);
    }
    auto *tick = Construct<TTimer>(tools);
    tick->SetInterval(150);
    // The status vector is copied into the handler; the copies point to the same labels, which
    // tools owns together with this timer.
    tick->SetOnTimer([=](TObject *) {
        TDesignerHook *hook = TFormDesigner::HookOf(designer->ActiveRoot());
        // Three empty strings blank the other labels when there is no hook to ask.
        QStringList s{QStringLiteral("(no active form)"), QString(), QString(), QString()};
        if (hook) {
            TComponent *c = hook->CurrentComponent();
            // The hook may have no selection list; a current component then counts as one
            // selected, and none as 0.
            s = QStringList{QStringLiteral("Current: %1").arg(c ? c->Name() + QStringLiteral(": ") + c->ClassName() : QStringLiteral("-")),
                            QStringLiteral("Selected: %1").arg(hook->FSelection ? hook->FSelection->Count() : (c ? 1 : 0)),
                            QStringLiteral("Modified: %1").arg(designer->IsModified(designer->ActiveRoot()) ? QStringLiteral("yes") : QStringLiteral("no")),
                            QStringLiteral("Armed: %1").arg(designer->InsertClass ? designer->InsertClass->ClassName() : QStringLiteral("-"))};
        }
        // The captions are compared first so that unchanged labels are not set again every 150 ms.
        for (int i = 0; i < 4; ++i)
            if (status[size_t(i)]->Caption() != s[i])
                status[size_t(i)]->SetCaption(s[i]);
    });
    tick->SetEnabled(true);

    tools->Show();
    inspector.Window->Show();
    designer->ShowDesForm(host);
    designer->ShowDesForm(form);
    if (!shot.isEmpty()) {
        // Selects a control so that the picture has handles and inspector rows to show.
        designer->FocusComponent(form->FindComponent(QStringLiteral("Button1")));
        designer->SetActiveRoot(form);
        TMessage m = MakeMessage(DSM_REDRAWHANDLES, 1, 0);
        // Goes straight to the form's hook, with no control as sender, instead of waiting for a
        // message to bring it there.
        TFormDesigner::HookOf(form)->DesignerCommand(nullptr, m);
        // Handling one event can post others, so several rounds are run; the event loop is not
        // entered on this path.
        for (int i = 0; i < 10; ++i)
            QApplication::processEvents();
        const QPixmap left = form->Handle()->grab(), right = inspector.Window->Handle()->grab();
        // Side by side with a gap of 8: 400 by 300 beside 280 by 620 gives 688 by 620.
        QPixmap both(left.width() + 8 + right.width(), std::max(left.height(), right.height()));
        // A new pixmap's content is undefined; the fill also covers the gap and the space under
        // the shorter picture.
        both.fill(Qt::white);
        {
            // The inner block ends the painter before the pixmap is saved.
            QPainter p(&both);
            p.drawPixmap(0, 0, left);
            p.drawPixmap(left.width() + 8, 0, right);
        }
        const bool ok = both.save(shot);
        std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(shot));
        return ok ? 0 : 1;
    }
    return QApplication::exec();
}
