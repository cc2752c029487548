/*
 * Makes the visual side of the platform (forms, controls, canvas, menus, grids, chart series)
 * usable from scripts. Two registration functions fill the global unit they are given: each first
 * adds its classes under their own names, then finds some of them again by name and attaches
 * methods and properties. Longer members go through shared handlers, one per class or group of
 * classes, while simple properties use small lambdas in place. A handler gets the raw instance,
 * casts it with fsAs, picks the branch by the member's upper-case name and reads its arguments by
 * position, so a declaration and its branch must be changed together.
 */
#include "platform/scriptlib/ScriptForms.h"

#include "platform/scriptlib/ScriptClasses.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/Buttons.h"
#include "platform/chart/Chart.h"
#include "platform/chart/Series.h"
#include "platform/vcl/CheckLst.h"
#include "platform/vcl/ColorBox.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ComCtrlsAnimate.h"
#include "platform/vcl/ComCtrlsCalendar.h"
#include "platform/vcl/ComCtrlsBars.h"
#include "platform/vcl/ComboBoxEx.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/ExtCtrlsShapes.h"
#include "platform/vcl/ExtCtrlsControlBar.h"
#include "platform/vcl/Grids.h"
#include "platform/vcl/Mask.h"
#include "platform/vcl/RichEdit.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"

namespace {

// Turns a script's index into an int that is known to lie in 0..count-1, and throws EListError
// otherwise. With a count of 0 every index throws. Handlers pass the count as it is at the moment
// of the call.
int checkedIndex(const TfsValue &v, int count) {
    const Int64 i = v.AsInt64();
    // The test is made on the 64-bit value, before the narrowing below. An index of 4294967296 is
    // therefore refused here; cast to a 32-bit int first, it would wrap to 0 and pass as the first
    // item.
    if (i < 0 || i >= count)
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(i));
    return static_cast<int>(i);
}

// The static_cast checks nothing, so the value must hold a TObject or nil. Callers narrow the
// result with dynamic_cast, which turns an object of some other class into a null pointer, just
// like nil.
TObject *objectArg(const TfsValue &v) { return static_cast<TObject *>(v.AsObject()); }

// The MDI children of an MDI form, newest first as the screen lists its forms.
std::vector<TCustomForm *> mdiChildren(TCustomForm *f) {
    std::vector<TCustomForm *> out;
    // A form that is not an MDI parent yields an empty list, as does a program without a screen
    // object. Callers need no check of their own: the count is then 0 and an index is out of
    // bounds.
    if (f->FormStyle() != fsMDIForm || !Screen)
        return out;
    // The list is built anew from the screen on each call and nothing is cached. An index into it
    // holds good only until a form is opened, closed or reordered.
    for (Integer i = 0; i < Screen->FormCount(); ++i)
        if (TCustomForm *c = Screen->Forms(i); c != f && c->FormStyle() == fsMDIChild)
            out.push_back(c);
    return out;
}

// Serves TWinControl's Controls property and FindChildControl. Both look only at the control's own
// child list and do not descend into the children of a child.
TfsValue callWinControl(void *inst, TfsClassId, const QString &name, TfsParams &p) {
    TWinControl *w = fsAs<TWinControl>(inst);
    // Reading an indexed property arrives as its name plus .GET, with the indices as the
    // parameters. Controls[2] comes in as CONTROLS.GET with p[0] = 2, and passes only if
    // ControlCount is at least 3.
    if (name == QLatin1String("CONTROLS.GET"))
        return fsObjectValue(w->Controls(checkedIndex(p[0], w->ControlCount())));
    if (name == QLatin1String("FINDCHILDCONTROL")) {
        const QString n = p[0].AsString();
        // The first match in child order wins, and case is ignored because Pascal identifiers are
        // not case sensitive: 'edit1' finds Edit1.
        for (Integer i = 0; i < w->ControlCount(); ++i)
            if (w->Controls(i)->Name().compare(n, Qt::CaseInsensitive) == 0)
                return fsObjectValue(w->Controls(i));
        // Not found is an ordinary result, handed over as a nil object rather than an empty value,
        // so that a script can compare it with nil.
        return TfsValue::Object(nullptr);
    }
    return TfsValue();
}

TfsValue callListBox(void *inst, TfsClassId, const QString &name, TfsParams &p) {
    TCustomListBox *l = fsAs<TCustomListBox>(inst);
    // The bound for Selected is the number of items, not the number of selected ones. It is read
    // on each call, so items added by the script a moment ago already count.
    const int count = l->Items()->Count();
    if (name == QLatin1String("SELECTED.GET"))
        return TfsValue(l->Selected(checkedIndex(p[0], count)));
    // On a write the new value follows the indices. Selected[3] := True gives p[0] = 3 and p[1] =
    // True.
    if (name == QLatin1String("SELECTED.SET"))
        l->SetSelected(checkedIndex(p[0], count), p[1].AsBoolean());
    return TfsValue();
}

// Serves TCanvas's drawing methods and its Pixels property. Drawing procedures fall out of the
// chain to the empty value at the end; only the text measures and the reading of a pixel return
// early with a result.
TfsValue callCanvas(void *inst, TfsClassId, const QString &name, TfsParams &p) {
    TCanvas *c = fsAs<TCanvas>(inst);
    // Shortens the reading of integer arguments. A parameter is converted only when its branch
    // asks for it, so text and graphic arguments are never read as numbers.
    auto i = [&p](int k) { return p[k].AsInteger(); };
    if (name == QLatin1String("DRAW"))
        c->Draw(i(0), i(1), dynamic_cast<TGraphic *>(objectArg(p[2])));
    else if (name == QLatin1String("ELLIPSE"))
        c->Ellipse(i(0), i(1), i(2), i(3));
    else if (name == QLatin1String("LINETO"))
        c->LineTo(i(0), i(1));
    else if (name == QLatin1String("MOVETO"))
        c->MoveTo(i(0), i(1));
    else if (name == QLatin1String("RECTANGLE"))
        c->Rectangle(i(0), i(1), i(2), i(3));
    else if (name == QLatin1String("ROUNDRECT"))
        c->RoundRect(i(0), i(1), i(2), i(3), i(4), i(5));
    else if (name == QLatin1String("STRETCHDRAW"))
        c->StretchDraw(Rect(i(0), i(1), i(2), i(3)), dynamic_cast<TGraphic *>(objectArg(p[4])));
    else if (name == QLatin1String("TEXTOUT"))
        c->TextOut(i(0), i(1), p[2].AsString());
    else if (name == QLatin1String("TEXTWIDTH"))
        return TfsValue(c->TextWidth(p[0].AsString()));
    else if (name == QLatin1String("TEXTHEIGHT"))
        return TfsValue(c->TextHeight(p[0].AsString()));
    else if (name == QLatin1String("PIXELS.GET"))
        return TfsValue(static_cast<Int64>(c->Pixels(i(0), i(1))));
    else if (name == QLatin1String("PIXELS.SET"))
        c->SetPixels(i(0), i(1), static_cast<TColor>(p[2].AsInt64()));
    return TfsValue();
}

// Serves the string grid's Cells, Cols and Rows. The column comes before the row throughout, as in
// the VCL: Cells[2, 0] is the third column of the first row.
TfsValue callStringGrid(void *inst, TfsClassId, const QString &name, TfsParams &p) {
    TStringGrid *g = fsAs<TStringGrid>(inst);
    // The two checkers read the grid's size when they are called, not when they are made. In a
    // grid of 5 columns and 3 rows Cells[4, 2] is the last valid cell, while Cells[2, 4] throws
    // because 4 is checked against the 3 rows.
    auto col = [&](int k) { return checkedIndex(p[k], g->ColCount()); };
    auto row = [&](int k) { return checkedIndex(p[k], g->RowCount()); };
    if (name == QLatin1String("CELLS.GET"))
        return TfsValue(g->Cells(col(0), row(1)));
    if (name == QLatin1String("CELLS.SET"))
        g->SetCells(col(0), row(1), p[2].AsString());
    else if (name == QLatin1String("COLS.GET"))
        return fsObjectValue(g->Cols(col(0)));
    else if (name == QLatin1String("ROWS.GET"))
        return fsObjectValue(g->Rows(row(0)));
    return TfsValue();
}

// Serves ColWidths and RowHeights. It needs no more than TCustomGrid, although the properties are
// registered on TCustomDrawGrid. A write carries the column or row in p[0] and the new size in
// p[1].
TfsValue callDrawGrid(void *inst, TfsClassId, const QString &name, TfsParams &p) {
    TCustomGrid *g = fsAs<TCustomGrid>(inst);
    auto i = [&](int k) { return Integer(p[k].AsInt64()); };
    if (name == QLatin1String("COLWIDTHS.GET"))
        return TfsValue(g->ColWidths(i(0)));
    if (name == QLatin1String("COLWIDTHS.SET"))
        g->SetColWidths(i(0), i(1));
    else if (name == QLatin1String("ROWHEIGHTS.GET"))
        return TfsValue(g->RowHeights(i(0)));
    else if (name == QLatin1String("ROWHEIGHTS.SET"))
        g->SetRowHeights(i(0), i(1));
    return TfsValue();
}

// Serves the plain methods of TControl and also SetFocus. That one branch casts to TWinControl,
// because only windowed controls take the focus, and so it is declared for scripts on TWinControl
// and not on TControl.
TfsValue callControl(void *inst, TfsClassId, const QString &name, TfsParams &p) {
    TControl *c = fsAs<TControl>(inst);
    if (name == QLatin1String("SHOW"))
        c->Show();
    else if (name == QLatin1String("HIDE"))
        c->Hide();
    else if (name == QLatin1String("REFRESH"))
        c->Refresh();
    else if (name == QLatin1String("REPAINT"))
        c->Repaint();
    else if (name == QLatin1String("INVALIDATE"))
        c->Invalidate();
    else if (name == QLatin1String("BRINGTOFRONT"))
        c->BringToFront();
    else if (name == QLatin1String("SENDTOBACK"))
        c->SendToBack();
    else if (name == QLatin1String("SETBOUNDS"))
        c->SetBounds(p[0].AsInteger(), p[1].AsInteger(), p[2].AsInteger(), p[3].AsInteger());
    else if (name == QLatin1String("CANFOCUS"))
        return TfsValue(c->CanFocus());
    else if (name == QLatin1String("FOCUSED"))
        return TfsValue(c->Focused());
    else if (name == QLatin1String("SETFOCUS"))
        fsAs<TWinControl>(inst)->SetFocus();
    // Procedures end here with the integer 0, as they do in callForm and callApplication; the
    // canvas, list and grid handlers end with an empty value instead. A name without a branch gets
    // the same 0 and raises no error.
    return TfsValue(0);
}

// Serves the methods of TCustomForm and the MDIChildren property. ShowModal holds the calling
// script until the dialog is closed and then gives it the modal result as an integer.
TfsValue callForm(void *inst, TfsClassId, const QString &name, TfsParams &p) {
    TCustomForm *f = fsAs<TCustomForm>(inst);
    // The script passes only the starting control. The two true arguments are fixed here and, as
    // in the VCL, mean going forward and stopping only at controls that are tab stops.
    if (name == QLatin1String("SELECTNEXT"))
        f->SelectNext(dynamic_cast<TWinControl *>(objectArg(p[0])), true, true);
    else if (name == QLatin1String("MDICHILDREN.GET")) {
        // One copy of the list serves both the bound and the lookup, so the two cannot disagree.
        // With three children the valid indices are 0 to 2; for a form that is no MDI parent the
        // list is empty and the check throws.
        const auto children = mdiChildren(f);
        return fsObjectValue(children[static_cast<size_t>(checkedIndex(p[0], static_cast<int>(children.size())))]);
    } else if (name == QLatin1String("CLOSE"))
        f->Close();
    else if (name == QLatin1String("SHOWMODAL"))
        return TfsValue(static_cast<Int64>(f->ShowModal()));
    else if (name == QLatin1String("RELEASE"))
        f->Release();
    else if (name == QLatin1String("CLOSEQUERY"))
        return TfsValue(f->CloseQuery());
    return TfsValue(0);
}

// Serves the methods of TApplication. ProcessMessages handles waiting messages before it returns,
// so other event handlers, scripted ones included, can run in the middle of the calling script.
TfsValue callApplication(void *inst, TfsClassId, const QString &name, TfsParams &p) {
    TApplication *a = fsAs<TApplication>(inst);
    if (name == QLatin1String("MINIMIZE"))
        a->Minimize();
    else if (name == QLatin1String("RESTORE"))
        a->Restore();
    else if (name == QLatin1String("MESSAGEBOX"))
        return TfsValue(a->MessageBox(p[0].AsString(), p[1].AsString(), static_cast<Cardinal>(p[2].AsInt64())));
    else if (name == QLatin1String("TERMINATE"))
        a->Terminate();
    else if (name == QLatin1String("PROCESSMESSAGES"))
        a->ProcessMessages();
    return TfsValue(0);
}

} // namespace

// Registers the basic classes: graphics, forms, menus, standard controls and actions, along with
// the event parameter types and the Application and Screen functions. The class list has to be
// added first, since the members below are attached to what FindClass returns.
void fsRegisterFormsModule(TfsScript *g) {
    // Classes, each after its ancestor (ancestors are resolved by name, so the order only keeps the list readable).
    const TClass classes[] = {
        TGraphicsObject::ClassInfo(), TFont::ClassInfo(),        TPen::ClassInfo(),
        TBrush::ClassInfo(),          TCanvas::ClassInfo(),      TGraphic::ClassInfo(),
        TBitmap::ClassInfo(),         TIcon::ClassInfo(),        TPicture::ClassInfo(),
        TControl::ClassInfo(),        TWinControl::ClassInfo(),  TCustomControl::ClassInfo(),
        TGraphicControl::ClassInfo(), TScrollingWinControl::ClassInfo(), TScrollBox::ClassInfo(),
        TCustomForm::ClassInfo(),     TForm::ClassInfo(),        TDataModule::ClassInfo(),
        TScreen::ClassInfo(),         TApplication::ClassInfo(), TMenuItem::ClassInfo(),
        TMenu::ClassInfo(),           TMainMenu::ClassInfo(),    TPopupMenu::ClassInfo(),
        TCustomLabel::ClassInfo(),    TLabel::ClassInfo(),       TCustomEdit::ClassInfo(),
        TEdit::ClassInfo(),           TCustomMemo::ClassInfo(),  TMemo::ClassInfo(),
        TButtonControl::ClassInfo(),  TButton::ClassInfo(),      TCustomCheckBox::ClassInfo(),
        TCheckBox::ClassInfo(),       TRadioButton::ClassInfo(), TCustomListBox::ClassInfo(),
        TListBox::ClassInfo(),        TCustomComboBox::ClassInfo(), TComboBox::ClassInfo(),
        TScrollBar::ClassInfo(),      TCustomGroupBox::ClassInfo(), TGroupBox::ClassInfo(),
        TBasicAction::ClassInfo(),    TContainedAction::ClassInfo(), TCustomAction::ClassInfo(),
        TAction::ClassInfo(),         TCustomActionList::ClassInfo(), TActionList::ClassInfo(),
    };
    // The ancestor is handed over by class name; a class without a parent gets an empty string.
    for (TClass k : classes)
        fsAddClass(g, k, k->ClassParent() ? k->ClassParent()->ClassName() : QString());
    // FindClass gives null for a class that was not added, and its members are then skipped
    // without an error. Each declaration carries the name and parameter types the script sees,
    // while callControl compares the name in upper case: "procedure SendToBack" needs the branch
    // SENDTOBACK.
    if (TfsClassVariable *k = g->FindClass(QStringLiteral("TControl")))
        for (const char *d : {"procedure Show", "procedure Hide", "procedure Refresh", "procedure Repaint",
                              "procedure Invalidate", "procedure BringToFront", "procedure SendToBack",
                              "procedure SetBounds(ALeft, ATop, AWidth, AHeight: Integer)", "function CanFocus: Boolean",
                              "function Focused: Boolean"})
            k->AddMethod(QString::fromLatin1(d), callControl);
    if (TfsClassVariable *k = g->FindClass(QStringLiteral("TControl"))) {
        // Public members of controls (the published ones come through run-time type information).
        k->AddProperty(
            QStringLiteral("ClientWidth"), QStringLiteral("Integer"),
            [](void *I, TfsClassId, const QString &) { return TfsValue(fsAs<TControl>(I)->ClientWidth()); },
            [](void *I, TfsClassId, const QString &, const TfsValue &V) { fsAs<TControl>(I)->SetClientWidth(V.AsInteger()); });
        k->AddProperty(
            QStringLiteral("ClientHeight"), QStringLiteral("Integer"),
            [](void *I, TfsClassId, const QString &) { return TfsValue(fsAs<TControl>(I)->ClientHeight()); },
            [](void *I, TfsClassId, const QString &, const TfsValue &V) {
                fsAs<TControl>(I)->SetClientHeight(V.AsInteger());
            });
        // The declared type is TWinControl since only a windowed control can hold others.
        k->AddProperty(
            QStringLiteral("Parent"), QStringLiteral("TWinControl"),
            [](void *I, TfsClassId, const QString &) { return fsObjectValue(fsAs<TControl>(I)->Parent()); },
            [](void *I, TfsClassId, const QString &, const TfsValue &V) {
                // The dynamic_cast lets only a TWinControl through. Nil and objects of other
                // classes both reach SetParent as a null pointer.
                fsAs<TControl>(I)->SetParent(dynamic_cast<TWinControl *>(objectArg(V)));
            });
    }
    if (TfsClassVariable *k = g->FindClass(QStringLiteral("TWinControl"))) {
        // Declared here and not with the other callControl methods on TControl, because its branch
        // casts the instance to TWinControl. A label, which is a graphic control, must not offer
        // it.
        k->AddMethod(QStringLiteral("procedure SetFocus"), callControl);
        k->AddMethod(QStringLiteral("function FindChildControl(const ControlName: string): TControl"), callWinControl);
        // The closing true is given for the indexed properties whose handler has a .GET branch
        // only: Controls, MDIChildren, Cols and Rows. Those with a .SET branch as well, such as
        // Selected or Pixels, leave it out.
        k->AddIndexProperty(QStringLiteral("Controls"), QStringLiteral("Integer"), QStringLiteral("TControl"),
                            callWinControl, true);
        // No setter is passed, so the count can only be read. It is the same count that Controls
        // is checked against, and a loop from 0 to ControlCount - 1 stays within bounds.
        k->AddProperty(QStringLiteral("ControlCount"), QStringLiteral("Integer"),
                       [](void *I, TfsClassId, const QString &) { return TfsValue(fsAs<TWinControl>(I)->ControlCount()); });
    }
    if (TfsClassVariable *k = g->FindClass(QStringLiteral("TCustomComboBox"))) {
        k->AddProperty(
            QStringLiteral("DroppedDown"), QStringLiteral("Boolean"),
            [](void *I, TfsClassId, const QString &) { return TfsValue(fsAs<TCustomComboBox>(I)->DroppedDown()); },
            [](void *I, TfsClassId, const QString &, const TfsValue &V) {
                fsAs<TCustomComboBox>(I)->SetDroppedDown(V.AsBoolean());
            });
        // The index passes straight through in both directions without a range check here, because
        // -1 is a proper value: in the VCL it means that no item is chosen. checkedIndex would
        // refuse it.
        k->AddProperty(
            QStringLiteral("ItemIndex"), QStringLiteral("Integer"),
            [](void *I, TfsClassId, const QString &) { return TfsValue(fsAs<TCustomComboBox>(I)->ItemIndex()); },
            [](void *I, TfsClassId, const QString &, const TfsValue &V) {
                fsAs<TCustomComboBox>(I)->SetItemIndex(V.AsInteger());
            });
    }
    if (TfsClassVariable *k = g->FindClass(QStringLiteral("TCustomListBox"))) {
        // As with the combo box, -1 for no chosen item has to pass, so this property does not use
        // checkedIndex, unlike Selected below.
        k->AddProperty(
            QStringLiteral("ItemIndex"), QStringLiteral("Integer"),
            [](void *I, TfsClassId, const QString &) { return TfsValue(fsAs<TCustomListBox>(I)->ItemIndex()); },
            [](void *I, TfsClassId, const QString &, const TfsValue &V) {
                fsAs<TCustomListBox>(I)->SetItemIndex(V.AsInteger());
            });
        k->AddProperty(QStringLiteral("SelCount"), QStringLiteral("Integer"),
                       [](void *I, TfsClassId, const QString &) { return TfsValue(fsAs<TCustomListBox>(I)->SelCount()); });
        k->AddIndexProperty(QStringLiteral("Selected"), QStringLiteral("Integer"), QStringLiteral("Boolean"),
                            callListBox);
    }
    if (TfsClassVariable *k = g->FindClass(QStringLiteral("TCanvas"))) {
        // StretchDraw differs from its VCL form: the script gives four coordinates instead of a
        // TRect. The handler builds the rectangle from them and takes the graphic as the fifth
        // argument.
        for (const char *d : {"procedure Draw(X, Y: Integer; Graphic: TGraphic)",
                              "procedure Ellipse(X1, Y1, X2, Y2: Integer)", "procedure LineTo(X, Y: Integer)",
                              "procedure MoveTo(X, Y: Integer)", "procedure Rectangle(X1, Y1, X2, Y2: Integer)",
                              "procedure RoundRect(X1, Y1, X2, Y2, X3, Y3: Integer)",
                              "procedure StretchDraw(X1, Y1, X2, Y2: Integer; Graphic: TGraphic)",
                              "function TextHeight(const Text: string): Integer",
                              "procedure TextOut(X, Y: Integer; const Text: string)",
                              "function TextWidth(const Text: string): Integer"})
            k->AddMethod(QString::fromLatin1(d), callCanvas);
        // Two index types mean two leading parameters, X in p[0] and Y in p[1]. On a write the new
        // colour comes third, in p[2].
        k->AddIndexProperty(QStringLiteral("Pixels"), QStringLiteral("Integer, Integer"), QStringLiteral("TColor"),
                            callCanvas);
    }
    if (TfsClassVariable *k = g->FindClass(QStringLiteral("TCustomForm")))
    {
        for (const char *d : {"procedure Close", "function ShowModal: Integer", "procedure Release",
                              "function CloseQuery: Boolean", "procedure SelectNext(Sender: TWinControl)"})
            k->AddMethod(QString::fromLatin1(d), callForm);
        k->AddProperty(QStringLiteral("Canvas"), QStringLiteral("TCanvas"), [](void *I, TfsClassId, const QString &) {
            return fsObjectValue(fsAs<TCustomForm>(I)->Canvas());
        });
        // In the VCL a non-zero value set while the form is shown modally ends ShowModal, which
        // then returns that value. This lets a scripted button close its dialog with an answer.
        k->AddProperty(
            QStringLiteral("ModalResult"), QStringLiteral("Integer"),
            [](void *I, TfsClassId, const QString &) { return TfsValue(static_cast<Int64>(fsAs<TCustomForm>(I)->ModalResult())); },
            [](void *I, TfsClassId, const QString &, const TfsValue &V) {
                fsAs<TCustomForm>(I)->SetModalResult(static_cast<TModalResult>(V.AsInt64()));
            });
        // Counts the same list that MDIChildren indexes, so the two agree as long as no form comes
        // or goes between the calls. Each read walks through all the screen's forms again.
        k->AddProperty(QStringLiteral("MDIChildCount"), QStringLiteral("Integer"),
                       [](void *I, TfsClassId, const QString &) {
                           return TfsValue(static_cast<Int64>(mdiChildren(fsAs<TCustomForm>(I)).size()));
                       });
        k->AddIndexProperty(QStringLiteral("MDIChildren"), QStringLiteral("Integer"), QStringLiteral("TForm"), callForm,
                            true);
    }
    if (TfsClassVariable *k = g->FindClass(QStringLiteral("TApplication")))
    {
        for (const char *d : {"procedure Terminate", "procedure ProcessMessages", "procedure Minimize",
                              "procedure Restore",
                              "function MessageBox(const Text, Caption: string; Flags: Integer): Integer"})
            k->AddMethod(QString::fromLatin1(d), callApplication);
        // Public (not published) properties of the application that scripts use.
        k->AddProperty(
            QStringLiteral("Title"), QStringLiteral("string"),
            [](void *I, TfsClassId, const QString &) { return TfsValue(fsAs<TApplication>(I)->Title()); },
            [](void *I, TfsClassId, const QString &, const TfsValue &V) { fsAs<TApplication>(I)->SetTitle(V.AsString()); });
        // Has a getter only, unlike Title above: a script can read the program's file name but not
        // set it.
        k->AddProperty(QStringLiteral("ExeName"), QStringLiteral("string"),
                       [](void *I, TfsClassId, const QString &) { return TfsValue(fsAs<TApplication>(I)->ExeName()); });
        k->AddProperty(QStringLiteral("MainForm"), QStringLiteral("TForm"), [](void *I, TfsClassId, const QString &) {
            return fsObjectValue(static_cast<TCustomForm *>(fsAs<TApplication>(I)->MainForm()));
        });
    }
    // Types of the forms' and controls' event parameters.
    g->AddEnum(QStringLiteral("TCloseAction"), QStringLiteral("caNone, caHide, caFree, caMinimize"));
    // A set type, unlike the enumerations around it, because several keys and buttons can be down
    // at once. Names stand in the VCL's order, and that order matters: in Pascal the place in the
    // list is the ordinal, so ssCtrl, the third, is 2.
    g->AddEnumSet(QStringLiteral("TShiftState"),
                  QStringLiteral("ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble"));
    g->AddEnum(QStringLiteral("TMouseButton"), QStringLiteral("mbLeft, mbRight, mbMiddle"));
    // The application and the screen are made on first use, not when the global unit is built.
    g->AddMethod(QStringLiteral("function Application: TApplication"),
                 [](void *, TfsClassId, const QString &, TfsParams &) {
                     // Because this is a function without parameters, a script writes
                     // Application.Title as if it were a variable, yet the pointer is fetched anew
                     // at each call. There is no instance, so the first argument is ignored.
                     return fsObjectValue(static_cast<TApplication *>(Application));
                 });
    g->AddMethod(QStringLiteral("function Screen: TScreen"), [](void *, TfsClassId, const QString &, TfsParams &) {
        return fsObjectValue(static_cast<TScreen *>(Screen));
    });
}

// Registers the further controls (panels, grids, tabs, trees, lists, bars, charts) and then the
// members that scripts need on a few of them. The chart series come in a step of their own, since
// their intermediate classes are found by walking up the ancestors.
void fsRegisterExtControlsModule(TfsScript *g) {
    const TClass classes[] = {
        TCustomPanel::ClassInfo(),      TPanel::ClassInfo(),          TCustomRadioGroup::ClassInfo(),
        TRadioGroup::ClassInfo(),       TTimer::ClassInfo(),          TImage::ClassInfo(),
        TShape::ClassInfo(),            TBevel::ClassInfo(),          TSplitter::ClassInfo(),
        TCustomStaticText::ClassInfo(), TStaticText::ClassInfo(),     TBitBtn::ClassInfo(),
        TSpeedButton::ClassInfo(),      TCustomGrid::ClassInfo(),     TCustomDrawGrid::ClassInfo(),
        TDrawGrid::ClassInfo(),         TStringGrid::ClassInfo(),     TControlBar::ClassInfo(),
        TCustomTabControl::ClassInfo(), TTabControl::ClassInfo(),     TTabSheet::ClassInfo(),
        TPageControl::ClassInfo(),      TCustomTreeView::ClassInfo(), TTreeView::ClassInfo(),
        TCustomListView::ClassInfo(),   TListView::ClassInfo(),       TStatusBar::ClassInfo(),
        TToolButton::ClassInfo(),       TToolBar::ClassInfo(),        TProgressBar::ClassInfo(),
        TTrackBar::ClassInfo(),         TUpDown::ClassInfo(),         TDateTimePicker::ClassInfo(),
        THotKey::ClassInfo(),           TAnimate::ClassInfo(),        TMonthCalendar::ClassInfo(),
        THeaderControl::ClassInfo(),    TCoolBar::ClassInfo(),        TPageScroller::ClassInfo(),
        TCustomColorBox::ClassInfo(),   TColorBox::ClassInfo(),       TCustomMaskEdit::ClassInfo(),
        TMaskEdit::ClassInfo(),         TCustomCheckListBox::ClassInfo(), TCheckListBox::ClassInfo(),
        TCustomRichEdit::ClassInfo(),   TRichEdit::ClassInfo(),       TCustomComboBoxEx::ClassInfo(),
        TComboBoxEx::ClassInfo(),       TCustomChart::ClassInfo(),    TChart::ClassInfo(),
    };
    for (TClass k : classes)
        fsAddClass(g, k, k->ClassParent() ? k->ClassParent()->ClassName() : QString());
    // Registered on the ancestor that draw grids and string grids share in the VCL, so one pair of
    // declarations covers both.
    if (TfsClassVariable *k = g->FindClass(QStringLiteral("TCustomDrawGrid"))) {
        k->AddIndexProperty(QStringLiteral("ColWidths"), QStringLiteral("Integer"), QStringLiteral("Integer"),
                            callDrawGrid);
        k->AddIndexProperty(QStringLiteral("RowHeights"), QStringLiteral("Integer"), QStringLiteral("Integer"),
                            callDrawGrid);
    }
    // What scripts use the palette's controls for: a whole tree opened or closed, the page by its number, the
    // up-down's button in its OnClick, the values of a chart's series.
    g->AddEnum(QStringLiteral("TUDBtnType"), QStringLiteral("btNext, btPrev"));
    if (TfsClassVariable *k = g->FindClass(QStringLiteral("TCustomTreeView"))) {
        // The lambda captures nothing and serves both tree methods, telling them apart by name as
        // the handlers at the top do.
        auto call = [](void *inst, TfsClassId, const QString &name, TfsParams &) {
            TCustomTreeView *t = fsAs<TCustomTreeView>(inst);
            if (name == QLatin1String("FULLEXPAND"))
                t->FullExpand();
            else if (name == QLatin1String("FULLCOLLAPSE"))
                t->FullCollapse();
            return TfsValue();
        };
        k->AddMethod(QStringLiteral("procedure FullExpand"), call);
        k->AddMethod(QStringLiteral("procedure FullCollapse"), call);
    }
    // The number passes through unchecked here, since -1 is the VCL's value for no active page.
    if (TfsClassVariable *k = g->FindClass(QStringLiteral("TPageControl")))
        k->AddProperty(
            QStringLiteral("ActivePageIndex"), QStringLiteral("Integer"),
            [](void *inst, TfsClassId, const QString &) {
                return TfsValue(Int64(fsAs<TPageControl>(inst)->ActivePageIndex()));
            },
            [](void *inst, TfsClassId, const QString &, const TfsValue &v) {
                fsAs<TPageControl>(inst)->SetActivePageIndex(Integer(v.AsInt64()));
            });
    const TClass series[] = {TChartSeries::ClassInfo(), TLineSeries::ClassInfo(), TBarSeries::ClassInfo(),
                             TAreaSeries::ClassInfo(),  TPointSeries::ClassInfo(), TPieSeries::ClassInfo()};
    for (TClass k : series) {
        // With the classes between a series and TChartSeries, so their members are found from any of them.
        std::vector<TClass> chain;
        // Climbs from the series until it meets a class the unit already knows, or runs out of
        // parents. Suppose S descends from M and M from TChartSeries, which is registered: the
        // chain becomes S, M. A later series that also descends from M stops at M, and a class
        // already known gives an empty chain, so nothing is added twice.
        for (TClass c = k; c && !g->FindClass(c->ClassName()); c = c->ClassParent())
            chain.push_back(c);
        // The chain was collected from the bottom up and is added in reverse, so that each
        // ancestor is in place before its descendant: M first, then S.
        for (auto it = chain.rbegin(); it != chain.rend(); ++it)
            fsAddClass(g, *it, (*it)->ClassParent() ? (*it)->ClassParent()->ClassName() : QString());
    }
    if (TfsClassVariable *k = g->FindClass(QStringLiteral("TChartSeries"))) {
        auto call = [](void *inst, TfsClassId, const QString &name, TfsParams &p) {
            TChartSeries *s = fsAs<TChartSeries>(inst);
            // These two helpers fill in arguments left off the end of the call. Add(5) has a Count
            // of 1, so label(1) is empty and colour(2) is clTeeColor; Add(5, 'May') has a Count of
            // 2 and lacks only the colour.
            auto colour = [&](int i) { return p.Count() > i ? TColor(p[i].AsInt64()) : clTeeColor; };
            auto label = [&](int i) { return p.Count() > i ? p[i].AsString() : QString(); };
            if (name == QLatin1String("ADD"))
                return TfsValue(Int64(s->Add(p[0].AsFloat(), label(1), colour(2))));
            // The extra X value moves the optional arguments up by one: the label is at 2 and the
            // colour at 3, against 1 and 2 for Add.
            if (name == QLatin1String("ADDXY"))
                return TfsValue(Int64(s->AddXY(p[0].AsFloat(), p[1].AsFloat(), label(2), colour(3))));
            if (name == QLatin1String("CLEAR"))
                s->Clear();
            else if (name == QLatin1String("COUNT"))
                return TfsValue(Int64(s->Count()));
            return TfsValue();
        };
        // The label and the colour are optional to the script. Their positions must stay in step
        // with the numbers that the handler passes to label and colour.
        k->AddMethod(QStringLiteral("function Add(const AValue: Double; const ALabel: string = ''; "
                                    "AColor: Integer = 536870912): Integer"),
                     call);
        k->AddMethod(QStringLiteral("function AddXY(const AXValue, AYValue: Double; const ALabel: string = ''; "
                                    "AColor: Integer = 536870912): Integer"),
                     call);
        k->AddMethod(QStringLiteral("procedure Clear"), call);
        k->AddMethod(QStringLiteral("function Count: Integer"), call);
    }
    if (TfsClassVariable *k = g->FindClass(QStringLiteral("TStringGrid"))) {
        // The index pair is column, then row, in the order callStringGrid checks them.
        k->AddIndexProperty(QStringLiteral("Cells"), QStringLiteral("Integer, Integer"), QStringLiteral("string"),
                            callStringGrid);
        // Reading gives the script the TStrings object for one whole column. The handler has no
        // COLS.SET branch, so a single cell is written through Cells.
        k->AddIndexProperty(QStringLiteral("Cols"), QStringLiteral("Integer"), QStringLiteral("TStrings"),
                            callStringGrid, true);
        k->AddIndexProperty(QStringLiteral("Rows"), QStringLiteral("Integer"), QStringLiteral("TStrings"),
                            callStringGrid, true);
    }
}
