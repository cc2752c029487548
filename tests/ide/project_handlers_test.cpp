// The project window's handlers of the designer and the inspector: handler names and their insertion into the
// script, method values, renames, the component combo, the popup menu, the editor choice and field drops.
#include "controls/ExDDBGrid.h"
#include "mardelle_fixture.h"
#include "platform/db/DBCtrls.h"
#include "platform/db/DataLinks.h"
#include "platform/fib/FIBDatabase.h"
#include "platform/report/ReportDesigner.h"
#include "platform/rtl/Exceptions.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"

#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Starts the program and finds the designed MainForm, so each test begins with a form open in the
// designer. Form is a plain pointer that is not refreshed: after a project is closed and opened
// again the form must be looked up anew, as the last test does.
struct THandlerFixture : TMardelleFixture {
    TDesForm *Form = nullptr;
    THandlerFixture() {
        Start();
        Form = DesignedForm(QStringLiteral("MainForm"));
    }
    // Places a component as a user does: a click on a button of the first palette page, then one
    // on the form. PaletteIndex 6 gives a TButton.
    TControl *Place(Integer PaletteIndex, Integer X, Integer Y) {
        Main->PaletteButtons(0)[size_t(PaletteIndex)]->Click();
        const Integer before = Form->ComponentCount();
        TMardelleFixture::Click(Form, X, Y);
        // The count taken before the click is also the index of the first component added. The
        // result is null when nothing was added or when the new component is not a control.
        return Form->ComponentCount() > before ? dynamic_cast<TControl *>(Form->Components(before)) : nullptr;
    }
    // The script page belonging to the designed form, or null while there is no editor or no page
    // for it. It is looked up on each call, so no stale memo is kept.
    TScriptMemo *Memo() const {
        TScriptModule *page = ScriptIDEEditor ? ScriptIDEEditor->FindPageByObject(Form) : nullptr;
        return page ? page->Memo : nullptr;
    }
    // Copies the script, so a test can compare it before and after a step. The form must have a
    // page in the script editor.
    QStringList Lines() const {
        QStringList l;
        for (Integer i = 0; i < Memo()->Lines()->Count(); ++i)
            l << Memo()->Lines()->Strings(i);
        return l;
    }
};

TEST(ProjectHandlers, ADoubleClickOnAButtonInsertsItsClickHandlerBeforeTheMarkerOnce) {
    THandlerFixture f;
    ASSERT_TRUE(f.Form);
    TControl *button = f.Place(6, 40, 40);
    ASSERT_TRUE(button);
    EXPECT_EQ(button->Name(), QStringLiteral("Button1"));
    // A placed button shows its name.
    EXPECT_EQ(button->Caption(), QStringLiteral("Button1"));
    // The double click is sent as window messages, so it passes through the designer's own mouse
    // handling and not straight to EditComponent.
    TMardelleFixture::Mouse(button, WM_LBUTTONDBLCLK, 5, 5, MK_LBUTTON);
    TMardelleFixture::Mouse(button, WM_LBUTTONUP, 5, 5);
    ASSERT_TRUE(f.Memo());
    const QStringList lines = f.Lines();
    // The handler's name is built from the form, the component and the event without its "On":
    // MainForm, Button1, Click.
    const qsizetype header = lines.indexOf(QStringLiteral("procedure MainForm_Button1_Click(Sender: TObject);"));
    ASSERT_GE(header, 0) << lines.join(QLatin1Char('|')).toStdString();
    // Six lines from the header on: header, begin, the empty body, end, a separating empty line
    // and the marker. The marker has to stay behind the new handler, as it is the place where the
    // next one goes in.
    EXPECT_EQ(lines.mid(header, 6), (QStringList{QStringLiteral("procedure MainForm_Button1_Click(Sender: TObject);"),
                                                 QStringLiteral("begin"), QString(), QStringLiteral("end;"), QString(),
                                                 QStringLiteral("{@$-$@}")}));
    // Line header + 2 is the empty body between begin and end, and column 2 is its indentation,
    // although the line holds no characters.
    EXPECT_EQ(f.Memo()->GetCaretPos().Y, Integer(header + 2));
    EXPECT_EQ(f.Memo()->GetCaretPos().X, 2);
    // The event property now carries the name too, so script text and form agree.
    EXPECT_EQ(DesignMethodName(GetMethodProp(button, QStringLiteral("OnClick"))),
              QStringLiteral("MainForm_Button1_Click"));
    // Tab 1 is the events page; the inspector moves there with the button selected.
    EXPECT_EQ(f.Project->TabControl1->TabIndex(), 1);
    EXPECT_EQ(f.Project->ComboBox1->Text(), QStringLiteral("Button1: TButton"));
    // Again: only the caret goes to the body.
    f.Memo()->SetCaretPos(0, 0);
    f.Project->EditComponent(button);
    // An unchanged text proves that the existing handler was found and no second one was written.
    EXPECT_EQ(f.Lines(), lines);
    EXPECT_EQ(f.Memo()->GetCaretPos().Y, Integer(header + 2));
    // Enter on the designed form does the same.
    f.Memo()->SetCaretPos(0, 0);
    Word key = VK_RETURN;
    f.Project->FormsDesignerDesFormKeyDown(button, key, TShiftState{});
    EXPECT_EQ(f.Memo()->GetCaretPos().Y, Integer(header + 2));
}

TEST(ProjectHandlers, WithoutTheMarkerTheHandlerIsAppendedAfterOneEmptyLine) {
    THandlerFixture f;
    // This text replaces the script and has no marker, so the handler has to go to the end.
    f.Memo()->SetText(QStringLiteral("var MainForm: TForm;\r\nbegin\r\nend."));
    f.Project->InspectorShowMethod(f.Form, QStringLiteral("OnCreate"), QStringLiteral("MainForm_Create"), mkProcedure,
                                   {QStringLiteral("Sender: TObject")}, QString());
    EXPECT_EQ(f.Lines(),
              (QStringList{QStringLiteral("var MainForm: TForm;"), QStringLiteral("begin"), QStringLiteral("end."),
                           QString(), QStringLiteral("procedure MainForm_Create(Sender: TObject);"),
                           QStringLiteral("begin"), QString(), QStringLiteral("end;"), QString()}));
    EXPECT_EQ(f.Memo()->GetCaretPos().Y, 6);
    // A function's header carries its result type.
    f.Project->InspectorShowMethod(f.Form, QStringLiteral("OnHelp"), QStringLiteral("MainForm_Help"), mkFunction,
                                   {QStringLiteral("Command: Word"), QStringLiteral("Data: Integer")},
                                   QStringLiteral("Boolean"));
    // Parameters arrive as separate strings and are joined with "; ", and the result type follows
    // the closing bracket. For the procedure above an empty result type was passed.
    EXPECT_TRUE(f.Lines().contains(QStringLiteral("function MainForm_Help(Command: Word; Data: Integer): Boolean;")));
}

TEST(ProjectHandlers, HandlerNamesAndMethodValues) {
    THandlerFixture f;
    TControl *button = f.Place(6, 40, 40);
    // For the form itself the name has only two parts, form and event; a component on it adds its
    // own name between them.
    EXPECT_EQ(f.Project->InspectorCreateMethodValue(f.Form, QStringLiteral("Create")),
              QStringLiteral("MainForm_Create"));
    EXPECT_EQ(f.Project->InspectorCreateMethodValue(button, QStringLiteral("Click")),
              QStringLiteral("MainForm_Button1_Click"));
    TMethod m{};
    // A zeroed method value stands for an event without a handler and reads as an empty name.
    EXPECT_EQ(f.Project->InspectorGetMethodValue(m), QString());
    f.Project->InspectorSetMethodValue(QStringLiteral("Form1_Go"), m);
    EXPECT_EQ(f.Project->InspectorGetMethodValue(m), QStringLiteral("Form1_Go"));
    // Another letter case is not taken over; another name is.
    f.Project->InspectorSetMethodValue(QStringLiteral("FORM1_GO"), m);
    EXPECT_EQ(f.Project->InspectorGetMethodValue(m), QStringLiteral("Form1_Go"));
    TMethod other{};
    EXPECT_FALSE(f.Project->InspectorMethodEqual(m, other));
    f.Project->InspectorSetMethodValue(QStringLiteral("form1_go"), other);
    // The two values were set separately and differ in letter case, yet count as equal: names are
    // compared without regard to case, as in the script language.
    EXPECT_TRUE(f.Project->InspectorMethodEqual(m, other));
    f.Project->InspectorSetMethodValue(QStringLiteral("Form1_Stop"), m);
    EXPECT_EQ(f.Project->InspectorGetMethodValue(m), QStringLiteral("Form1_Stop"));
    f.Project->InspectorFreeMethod(m);
    // Both pointers go back to null, the same state as the fresh value that read as an empty name
    // above.
    EXPECT_EQ(m.Code, nullptr);
    EXPECT_EQ(m.Data, nullptr);
}

TEST(ProjectHandlers, AFormsNewNameReplacesItsOldNameAsAWholeWordOnly) {
    THandlerFixture f;
    // Three cases in one text: the name as a word of its own, the longer word MainFormX that must
    // stay, and a lower-case mainform that has to be replaced as well.
    f.Memo()->SetText(QStringLiteral("var MainForm: TForm;\r\n  MainFormX := MainForm.Caption;\r\nmainform.Show;"));
    f.Memo()->SetCaretPos(3, 1);
    // The form has to be selected first, since the Name editor found below writes to the selected
    // object.
    f.Project->Inspector->SetSelection(SelectionOf(f.Form));
    TPropertyEditor *name = f.Project->Inspector->FindPropertyEditor(QStringLiteral("Name"));
    ASSERT_TRUE(name);
    // The rename goes through the inspector's editor, as if typed there.
    name->TextToValue(QStringLiteral("Orders"));
    EXPECT_EQ(f.Form->Name(), QStringLiteral("Orders"));
    EXPECT_EQ(f.Lines(),
              (QStringList{QStringLiteral("var Orders: TForm;"), QStringLiteral("  MainFormX := Orders.Caption;"),
                           QStringLiteral("Orders.Show;")}));
    // The caret keeps its line and column although the replacement shortens the lines: Orders is
    // two letters shorter than MainForm.
    EXPECT_EQ(f.Memo()->GetCaretPos(), (TPoint{3, 1}));
    QStringList windows;
    // The Windows menu has to follow the rename: the new caption is there and the old one is gone.
    for (Integer i = 0; i < f.Main->FWindowsMenuItem->Count(); ++i)
        windows << f.Main->FWindowsMenuItem->Items(i)->Caption();
    EXPECT_TRUE(windows.contains(QStringLiteral("Orders")));
    EXPECT_FALSE(windows.contains(QStringLiteral("MainForm")));
}

TEST(ProjectHandlers, ARenameToANameAModuleDeclaresIsRefused) {
    THandlerFixture f;
    // The lower-case spelling is found too, so a name that differs only in case also counts as
    // taken.
    TControl *button = f.Place(6, 40, 40);
    // The stored main form's text declares "MainForm".
    EXPECT_TRUE(f.Project->FormsDesignerIsObjNameExist(QStringLiteral("mainform")));
    // The refusal is an exception that comes out of SetName itself. FAIL is reached only if the
    // rename is accepted.
    try {
        button->SetName(QStringLiteral("MainForm"));
        FAIL() << "the rename went through";
    } catch (Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Объект в проекте с таким именем существует"));
    }
    // A refused rename leaves the old name in place, and a free name is still accepted afterwards.
    EXPECT_EQ(button->Name(), QStringLiteral("Button1"));
    button->SetName(QStringLiteral("OkButton"));
    EXPECT_EQ(button->Name(), QStringLiteral("OkButton"));
}

TEST(ProjectHandlers, TheComboNamesTheSelectionAndListsTheModulesComponents) {
    THandlerFixture f;
    TControl *b1 = f.Place(6, 40, 40);
    TControl *b2 = f.Place(6, 140, 40);
    // The list is shared and is extended later in the test, so the window is told again after the
    // change.
    auto sel = std::make_shared<TDesignerSelections>();
    sel->Add(b1);
    f.Project->InspectorChangeObjects(nullptr, sel);
    EXPECT_EQ(f.Project->ComboBox1->Text(), QStringLiteral("Button1: TButton"));
    QStringList items;
    for (Integer i = 0; i < f.Project->ComboBox1->Items()->Count(); ++i)
        items << f.Project->ComboBox1->Items()->Strings(i);
    // The form comes first and its components follow in the order they were placed, whatever is
    // selected.
    EXPECT_EQ(items, (QStringList{QStringLiteral("MainForm: TForm"), QStringLiteral("Button1: TButton"),
                                  QStringLiteral("Button2: TButton")}));
    sel->Add(b2);
    f.Project->InspectorChangeObjects(nullptr, sel);
    // With more than one object selected the text is a count in place of a name and class.
    EXPECT_EQ(f.Project->ComboBox1->Text(), QStringLiteral("2 itmes selected"));
    // No selection at all empties both the text and the list.
    f.Project->InspectorChangeObjects(nullptr, nullptr);
    EXPECT_EQ(f.Project->ComboBox1->Text(), QString());
    EXPECT_EQ(f.Project->ComboBox1->Items()->Count(), 0);
    // Choosing an item selects that component in the designer.
    f.Project->InspectorChangeObjects(nullptr, SelectionOf(b1));
    // Index 0 is the form, so 2 is the second button. The choice takes effect in the close-up
    // handler, which the test therefore calls itself.
    f.Project->ComboBox1->SetItemIndex(2);
    f.Project->ComboBox1CloseUp(f.Project->ComboBox1);
    EXPECT_EQ(TFormDesigner::HookOf(f.Form)->CurrentComponent(), b2);
}

TEST(ProjectHandlers, PopupOffersAPageForAPageControlAndAButtonForAToolBar) {
    THandlerFixture f;
    auto *pages = new TPageControl(f.Form);
    pages->SetName(QStringLiteral("PageControl1"));
    pages->SetParent(f.Form);
    // No right click happens here, so the test sets the two fields the popup works from: the
    // control under the menu and the active form. DesForm__PopupPopup then decides which items are
    // visible.
    f.Project->FPopupControl = pages;
    f.Project->FActiveWindow = f.Form;
    f.Project->DesForm__PopupPopup(nullptr);
    EXPECT_TRUE(f.Project->N__PageAdd->Visible());
    EXPECT_FALSE(f.Project->N__ToolBtnAdd->Visible());
    f.Project->N__PageAddClick(nullptr);
    ASSERT_EQ(pages->PageCount(), 1);
    EXPECT_EQ(pages->Pages(0)->Name(), QStringLiteral("TabSheet1"));
    // The owner is the form and not the page control, so the new page is a component of the
    // designed form like the others.
    EXPECT_EQ(pages->Pages(0)->Owner(), f.Form);
    auto *bar = new TToolBar(f.Form);
    bar->SetName(QStringLiteral("ToolBar1"));
    bar->SetParent(f.Form);
    f.Project->FPopupControl = bar;
    f.Project->DesForm__PopupPopup(nullptr);
    EXPECT_FALSE(f.Project->N__PageAdd->Visible());
    EXPECT_TRUE(f.Project->N__ToolBtnAdd->Visible());
    // Two clicks show that the numbering goes on: the button at index 1 is ToolButton2.
    f.Project->N__ToolBtnAddClick(nullptr);
    f.Project->N__ToolBtnAddClick(nullptr);
    ASSERT_EQ(bar->ButtonCount(), 2);
    EXPECT_EQ(bar->Buttons(1)->Name(), QStringLiteral("ToolButton2"));
    // The popup holds the main window's commands between its own items.
    QStringList captions;
    for (Integer i = 0; i < f.Project->DesForm__Popup->Items()->Count(); ++i)
        captions << f.Project->DesForm__Popup->Items()->Items(i)->Caption();
    // Hidden items are listed too: the page item comes first although it is not visible for the
    // tool bar.
    EXPECT_EQ(captions,
              (QStringList{QStringLiteral("Добавить страницу"), QStringLiteral("Добавить кнопку"), QStringLiteral("-"),
                           QStringLiteral("Переместить вперед"), QStringLiteral("Переместить назад"),
                           QStringLiteral("-"), QStringLiteral("Вырезать"), QStringLiteral("Копировать"),
                           QStringLiteral("Вставить"), QStringLiteral("-"), QStringLiteral("Удалить объект")}));
}

TEST(ProjectHandlers, EditorChoiceAndTabs) {
    THandlerFixture f;
    TFIBDatabase db(nullptr);
    // Only the property's description and an instance are needed to ask for an editor, so the
    // database is neither named nor connected.
    PPropInfo params = GetPropInfo(&db, QStringLiteral("DBParams"));
    ASSERT_TRUE(params);
    EXPECT_EQ(f.Project->InspectorGetEditorClass(params, &db), EditorClassOf<TStringsProperty>());
    PPropInfo caption = GetPropInfo(f.Form, QStringLiteral("Caption"));
    // Null means that the project window has no editor of its own to offer for this property.
    EXPECT_EQ(f.Project->InspectorGetEditorClass(caption, f.Form), nullptr);
    f.Project->TabControl1->SetTabIndex(1);
    // The change handler is called by hand after the tab is set; it is what switches the inspector
    // between events and properties.
    f.Project->TabControl1Change(nullptr);
    EXPECT_EQ(f.Project->Inspector->KindFilter(), EventPageKinds);
    f.Project->TabControl1->SetTabIndex(0);
    f.Project->TabControl1Change(nullptr);
    EXPECT_EQ(f.Project->Inspector->KindFilter(), PropertyPageKinds);
}

TEST(ProjectHandlers, DroppedFieldsAndDataSourcesMakeTheirControls) {
    THandlerFixture f;
    auto *source = new TDataSource(f.Form);
    source->SetName(QStringLiteral("DataSource1"));
    // The tree and the radio group stand in for the database field window. The project only
    // borrows them through its two pointers.
    TTreeView tree(nullptr);
    TRadioGroup kind(nullptr);
    // The order decides what an index means in this test: 4 is DBCheckBox and 0 is DBEdit.
    for (const char *s : {"DBEdit", "DBComboBox", "DBText", "ButtonDBEdit", "DBCheckBox", "DBListBox"})
        kind.Items()->Add(QString::fromLatin1(s));
    TTreeNode *root = tree.Items()->Add(nullptr, QStringLiteral("DataSource1"));
    // The root node carries the data source itself; the field nodes below it have only their text,
    // which is the field name.
    root->SetData(source);
    TTreeNode *field = tree.Items()->AddChild(root, QStringLiteral("NAME"));
    tree.Items()->AddChild(root, QStringLiteral("PRICE"));
    f.Project->DBFieldsTree = &tree;
    f.Project->DBFieldsKind = &kind;
    // A field in the check box kind: one check box captioned with the field, at the snapped point.
    kind.SetItemIndex(4);
    tree.SetSelected(field);
    // The drop point is given in screen coordinates, hence the conversion. On the form it is
    // snapped to the grid: 22 becomes 24 and 31 becomes 32.
    f.Project->DropDatabaseField(f.Form->ClientToScreen(TPoint{22, 31}), f.Form);
    auto *check = dynamic_cast<TDBCheckBox *>(f.Form->FindComponent(QStringLiteral("DBCheckBox1")));
    ASSERT_TRUE(check);
    EXPECT_EQ(check->Caption(), QStringLiteral("NAME"));
    EXPECT_EQ(check->DataField(), QStringLiteral("NAME"));
    EXPECT_EQ(check->DataSource(), source);
    EXPECT_EQ(check->Left(), 24);
    EXPECT_EQ(check->Top(), 32);
    // An edit comes with its label, four grid steps lower.
    kind.SetItemIndex(0);
    f.Project->DropDatabaseField(f.Form->ClientToScreen(TPoint{100, 100}), f.Form);
    auto *label = dynamic_cast<TLabel *>(f.Form->FindComponent(QStringLiteral("Label1")));
    auto *edit = dynamic_cast<TDBEdit *>(f.Form->FindComponent(QStringLiteral("DBEdit1")));
    ASSERT_TRUE(label && edit);
    EXPECT_EQ(label->Caption(), QStringLiteral("NAME"));
    // The label takes the drop point and the edit goes below it; 100 is left as it is by the
    // snapping.
    EXPECT_EQ(edit->Top(), 100 + 4 * f.Project->FormsDesigner->GridStep());
    // The data source: a grid with one column per field under it.
    tree.SetSelected(root);
    f.Project->DropDatabaseField(f.Form->ClientToScreen(TPoint{8, 200}), f.Form);
    auto *grid = dynamic_cast<TExDDBGrid *>(f.Form->FindComponent(QStringLiteral("ExDDBGrid1")));
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->DataSource(), source);
    // NAME and PRICE are the two nodes under the source, so there are two columns in the tree's
    // order, with PRICE at index 1.
    ASSERT_EQ(grid->Columns()->Count(), 2);
    EXPECT_EQ(static_cast<ExDDBGrid::TColumn *>(grid->Columns()->Items(1))->FieldName(), QStringLiteral("PRICE"));
    // Both objects are locals declared after the fixture and are destroyed before it, so the
    // project must let go of them first.
    f.Project->DBFieldsTree = nullptr;
    f.Project->DBFieldsKind = nullptr;
}

} // namespace

namespace {

// A double click on a report opens the report designer on its template; what is changed there marks the module.
TEST(ProjectHandlers, ADoubleClickOnAReportOpensItsDesigner) {
    THandlerFixture f;
    ASSERT_TRUE(f.Form);
    auto *report = new TfrReport(f.Form);
    report->SetName(QStringLiteral("frReport1"));
    // The report needs a page, as the second round inserts a band into it.
    report->AddPage();
    // Clears the mark left by adding the report, so that a later one can only come from the
    // designer.
    f.Project->FormsDesigner->SetModified(f.Form, false);
    int opened = 0;
    // EditComponent does not return while the designer is open, so the answer must be queued
    // before the call. The function looks for the modal designer form and, until it is there,
    // queues itself again every 5 ms.
    std::function<void()> design = [&] {
        for (Integer i = 0; i < Screen->FormCount(); ++i)
            if (auto *d = dynamic_cast<TfrDesignerForm *>(Screen->Forms(i)); d && d->Modal()) {
                ++opened;
                EXPECT_EQ(d->Report(), report);
                // The first round changes nothing and the second inserts a band, so both outcomes
                // of the modified mark are covered.
                if (opened == 2)
                    d->InsertBand(btReportTitle);
                // Setting a result ends the modal loop and lets EditComponent return. No new timer
                // is queued on this path.
                d->SetModalResult(mrOk);
                return;
            }
        QTimer::singleShot(5, design);
    };
    QTimer::singleShot(5, design);
    f.Project->EditComponent(report);
    EXPECT_EQ(opened, 1);
    // Leaving with OK is not enough to mark the form; the template must really have changed.
    EXPECT_FALSE(f.Project->FormsDesigner->IsModified(f.Form)) << "nothing changed";
    // Queued again, because the function stops after it has found one designer.
    QTimer::singleShot(5, design);
    f.Project->EditComponent(report);
    EXPECT_EQ(opened, 2);
    ASSERT_EQ(report->PageCount(), 1);
    EXPECT_EQ(report->Page(0)->BandCount(), 1);
    EXPECT_TRUE(f.Project->FormsDesigner->IsModified(f.Form));
}

// Every class of every palette page placed on one form, inspected on both pages, saved with the project and read
// back: none is refused, none fails in the inspector, the form text of all of them reads again.
TEST(ProjectHandlers, EveryPaletteClassIsPlacedInspectedSavedAndReadBack) {
    THandlerFixture f;
    ASSERT_TRUE(f.Form);
    // Room for the raster used below: twelve columns of 96 starting at 8 end at 1154 with a width
    // of 90, which fits into 1200.
    f.Form->SetBounds(0, 0, 1200, 1000);
    QStringList placed;
    Integer n = 0;
    // Pages are walked until the first one without buttons.
    for (Integer page = 0; !f.Main->PaletteButtons(page).empty(); ++page) {
        const std::vector<TComponentButton *> buttons = f.Main->PaletteButtons(page);
        // Button 0 of each page is skipped and not asked for a class. The counter n runs on across
        // the pages, so spots do not repeat.
        for (size_t i = 1; i < buttons.size(); ++i, ++n) {
            const QString cls = buttons[i]->ComponentClass->ClassName();
            SCOPED_TRACE(cls.toStdString());
            buttons[i]->Click();
            const Integer before = f.Form->ComponentCount();
            // A spot of its own: each control placed is made small enough to leave the next spot free.
            const Integer x = 8 + (n % 12) * 96, y = 8 + (n / 12) * 60;
            // The spot follows from n: for n = 13 it is column 1 of row 1, so x is 104 and y is
            // 68.
            TMardelleFixture::Click(f.Form, x, y);
            ASSERT_GT(f.Form->ComponentCount(), before) << "not placed";
            TComponent *c = f.Form->Components(before);
            // Only controls lying directly on the form are resized. At 90 by 50 in a cell of 96 by
            // 60 they leave the next click to hit the form and not a neighbour.
            if (auto *control = dynamic_cast<TControl *>(c); control && control->Parent() == f.Form)
                control->SetBounds(x, y, 90, 50);
            placed << c->Name();
            f.Project->Inspector->SetSelection(SelectionOf(c));
            // Events first, then properties, so each class starts from the properties page that
            // the previous one ended on.
            for (Integer tab : {1, 0}) {
                f.Project->TabControl1->SetTabIndex(tab);
                f.Project->TabControl1Change(f.Project->TabControl1);
                // Lets pending events run while this component is inspected, so that a failure
                // falls under its class name in the trace.
                Pump();
            }
        }
    }
    // Guards against a palette that is empty or too short, with which the loop would pass without
    // testing much.
    ASSERT_GT(n, 50);
    const QString path = f.Path(QStringLiteral("All.xmd"));
    // The answer for the file dialog has to be waiting before the save asks for a path.
    f.Files.push_back(path);
    f.Project->SaveProject();
    EXPECT_EQ(f.Main->FProjectFile, path);
    EXPECT_FALSE(f.Project->FModified);
    // The project's flag alone is not enough: each designed form has a mark of its own that the
    // save must clear.
    for (TComponent *m : f.Project->FormsDesigner->Modules())
        if (auto *form = dynamic_cast<TCustomForm *>(m))
            EXPECT_FALSE(f.Project->FormsDesigner->IsModified(form)) << form->Name().toStdString();
    f.Project->CloseProject();
    f.Project->OpenProjectFile(path);
    // The earlier form belongs to the closed project, so the form read from the file is looked up
    // again.
    TDesForm *back = f.DesignedForm(QStringLiteral("MainForm"));
    ASSERT_TRUE(back);
    QStringList read;
    for (Integer i = 0; i < back->ComponentCount(); ++i)
        read << back->Components(i)->Name();
    // Only names are compared, one by one, so a failure tells which component was lost on the way.
    for (const QString &name : placed)
        EXPECT_TRUE(read.contains(name)) << name.toStdString();
}

} // namespace
