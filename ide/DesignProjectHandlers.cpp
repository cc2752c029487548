// The project window's handlers of the form designer and the object inspector: event values held as procedure
// names and inserted into the module's script, the component combo, renames, the designed form's popup menu,
// double clicks, drops from the database-fields palette and the options file.
#include "controls/ExDBCtrls.h"
#include "controls/ExDDBGrid.h"
#include "designer/FormDesignr.h"
#include "ide/Act__Editor.h"
#include "ide/DBCrtl__ServisForm.h"
#include "ide/DesignProject.h"
#include "ide/EnginMenuEditors.h"
#include "ide/FIB_Conditions_Editor.h"
#include "ide/FieldsEdits_Form.h"
#include "ide/Image__editor.h"
#include "ide/Main.h"
#include "ide/OptionsXml.h"
#include "ide/SQL__EditorProp.h"
#include "ide/SParser.h"
#include "ide/ScriptEditor.h"
#include "platform/db/DBCtrls.h"
#include "platform/db/DataSet.h"
#include "platform/fib/FIBDatabase.h"
#include "platform/fib/FIBDesignDialogs.h"
#include "platform/report/Report.h"
#include "platform/rtl/Exceptions.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"

#include <QFileInfo>

#include <cmath>

namespace {
// InspectorShowMethod looks for a script line with this text and inserts each new handler at it.
// The marker moves down below the inserted text, so later handlers follow earlier ones. A script
// without the marker gets its handlers appended at the end.
const QString kHandlerMarker = QStringLiteral("{@$-$@}");

// Whether the object's class or one of its ancestors bears the name (the packs' classes are named, not linked).
bool IsKindOf(const TObject *Object, const char *ClassName) {
    // Nil answers false, so callers can pass the result of a failed cast or an unset FPopupControl
    // without testing it first.
    if (!Object)
        return false;
    // The walk starts at the object's own class and ends when a class has no parent. Names are
    // compared with their letter case.
    for (TClass c = Object->ClassType(); c; c = c->ClassParent())
        if (c->ClassName() == QLatin1String(ClassName))
            return true;
    return false;
}

// The SQL texts of datasets and queries, which the SQL builder edits.
bool IsSqlTextName(const QString &Name) {
    static const QStringList names = {"SQL", "INSERTSQL", "UPDATESQL", "REFRESHSQL", "DELETESQL", "SELECTSQL"};
    // The list is in capitals and the name is raised to match, so "SelectSQL" and "SELECTSQL" are
    // both found.
    return names.contains(Name.toUpper());
}

// A form is recognised by its linked type, a data module by its class name. The handlers use this
// to find a component's module: a root stands for itself, anything else is looked up through its
// Owner.
bool IsModuleRoot(const TComponent *C) { return dynamic_cast<const TCustomForm *>(C) || IsKindOf(C, "TDataModule"); }

// The nearest multiple of Step, halves to the even multiple.
Integer Snap(Integer V, Integer Step) {
    // A step of 0 or 1 means no grid. The value passes unchanged, and the division below never
    // sees zero.
    if (Step <= 1)
        return V;
    // With step 8, 12 gives 1.5, which rounds to 2 and returns 16; 20 gives 2.5, which also rounds
    // to 2 and returns 16. Under the default rounding mode an exact half goes to the even count of
    // steps.
    return Integer(std::nearbyint(double(V) / Step)) * Step;
}

// Creates a control for a drop. Owner decides which module it belongs to, Parent which control
// shows it, and the two can differ. The name is given before the parent, so the control already
// has its unique name when it appears; without a hook it stays unnamed.
template <class T> T *MakeControl(TComponent *Owner, TWinControl *Parent, TDesignerHook *Hook, const QString &Base) {
    auto *c = new T(Owner);
    if (Hook)
        c->SetName(Hook->MakeUniqueName(Base));
    c->SetParent(Parent);
    return c;
}
} // namespace

// Wires the inspector, the designer and the popup menu to this window's methods. The inspector,
// designer, tab control, combo and popup menu must already exist. FSettings is made here, so this
// has to run before LoadOptions, which dereferences it.
void TDesProjectForm::BuildHandlers() {
    FSettings = std::make_unique<TDesignerSettings>(FormsDesigner);

    // The inspector starts on the property kinds; TabControl1Change switches the filter when the
    // user picks the other tab.
    Inspector->SetKindFilter(PropertyPageKinds);
    Inspector->LinkDesigner(FormsDesigner);
    Inspector->OnGetEditorClass = [this](PPropInfo p, TPersistent *o) { return InspectorGetEditorClass(p, o); };
    Inspector->OnChangeObjects = [this](TObject *s, TSelectionList sel) { InspectorChangeObjects(s, sel); };
    Inspector->OnGetMethodValues = [this](TComponent *o, TMethodKind k, const QStringList &p, const QString &r,
                                          TStrings *v) { InspectorGetMethodValues(o, k, p, r, v); };
    Inspector->OnSetMethodValue = [this](const QString &v, TMethod &m) { InspectorSetMethodValue(v, m); };
    Inspector->OnGetMethodValue = [this](const TMethod &m) { return InspectorGetMethodValue(m); };
    Inspector->OnCreateMethodValue = [this](TComponent *c, const QString &n) {
        return InspectorCreateMethodValue(c, n);
    };
    Inspector->OnShowMethod = [this](TComponent *c, const QString &n, const QString &v, TMethodKind k,
                                     const QStringList &p, const QString &r) { InspectorShowMethod(c, n, v, k, p, r); };
    Inspector->OnFreeMethod = [this](TMethod &m) { InspectorFreeMethod(m); };
    Inspector->OnMethodEqual = [this](const TMethod &a, const TMethod &b) { return InspectorMethodEqual(a, b); };
    TabControl1->OnChange = [this](TObject *s) { TabControl1Change(s); };
    ComboBox1->OnCloseUp = [this](TObject *s) { ComboBox1CloseUp(s); };

    FormsDesigner->OnRButtonUp = [this](TObject *s, TMouseButton b, TShiftState sh, Integer x, Integer y) {
        FormsDesignerRButtonUp(s, b, sh, x, y);
    };
    FormsDesigner->OnCloseDesForm = [this](TObject *s, TCloseAction &a) { FormsDesignerCloseDesForm(s, a); };
    FormsDesigner->OnActiveatDesForm = [this](TObject *s) { FormsDesignerActiveatDesForm(s); };
    FormsDesigner->OnGetImage = [this](TComponent *c, TBitmap *&b) { FormsDesignerGetImage(c, b); };
    FormsDesigner->AfterAddComponent = [this](TObject *s) { FormsDesignerAfterAddComponent(s); };
    // The same name test serves the designer here and FormsDesignerValidateRename below, so both
    // judge a name taken by the same rule.
    FormsDesigner->IsObjNameExist = [this](QString Name) { return FormsDesignerIsObjNameExist(Name); };
    FormsDesigner->OnDestroyDesignObject = [this](TObject *s) { FormsDesignerDestroyDesignObject(s); };
    FormsDesigner->OnValidateRename = [this](TComponent *c, const QString &o, const QString &n) {
        FormsDesignerValidateRename(c, o, n);
    };
    FormsDesigner->AfterSetComponentName = [this](TComponent *c, const QString &o, const QString &n) {
        FormsDesignerAfterSetComponentName(c, o, n);
    };
    FormsDesigner->OnLButtonDblClk = [this](TComponent *o, TComponent *s) { FormsDesignerLButtonDblClk(o, s); };
    FormsDesigner->OnDesFormKeyDown = [this](TObject *s, Word &k, TShiftState sh) {
        FormsDesignerDesFormKeyDown(s, k, sh);
    };
    FormsDesigner->OnDesignDragOver = [this](TObject *s, TObject *src, Integer x, Integer y, TDragState st,
                                             bool &a) { FormsDesignerDesignDragOver(s, src, x, y, st, a); };
    FormsDesigner->OnDesignDragDrop = [this](TObject *s, TObject *src, Integer x, Integer y) {
        FormsDesignerDesignDragDrop(s, src, x, y);
    };

    // The designed form's popup menu.
    auto item = [this](const QString &Name, const QString &Caption, std::function<void(TObject *)> Click) {
        // The menu items are owned by this window and are freed with it.
        auto *m = new TMenuItem(this);
        m->SetName(Name);
        m->SetCaption(Caption);
        m->OnClick = [Click](TObject *s) { Click(s); };
        DesForm__Popup->Items()->Add(m);
        return m;
    };
    auto line = [this] {
        auto *m = new TMenuItem(this);
        m->SetCaption(QLatin1String(cLineCaption));
        DesForm__Popup->Items()->Add(m);
    };
    auto action = [this](TBasicAction *A) {
        // A command the main window does not have adds no item to the menu.
        if (!A)
            return;
        auto *m = new TMenuItem(this);
        m->SetAction(A);
        DesForm__Popup->Items()->Add(m);
    };
    N__PageAdd = item(QStringLiteral("N__PageAdd"), QStringLiteral("Добавить страницу"),
                      [this](TObject *s) { N__PageAddClick(s); });
    N__ToolBtnAdd = item(QStringLiteral("N__ToolBtnAdd"), QStringLiteral("Добавить кнопку"),
                         [this](TObject *s) { N__ToolBtnAddClick(s); });
    line();
    // The shared commands come from the concrete main window class, not from the interface. With
    // no link, or another implementation of it, the cast gives nil and the menu holds just the two
    // add items, a line and the delete item. The link is read once here: setting the main window
    // later does not add the commands.
    TMainIDEDesForm *main = dynamic_cast<TMainIDEDesForm *>(FMainWindow);
    if (main) {
        DesForm__Popup->SetImages(main->ImageList2);
        action(main->ActBringToFront);
        action(main->ActSendToBack);
        line();
        action(main->ActCut);
        action(main->ActCopy);
        action(main->ActPaste);
        line();
    }
    NDel = item(QStringLiteral("NDel"), QStringLiteral("Удалить объект"), [this](TObject *s) { NDelClick(s); });
    // The index refers to the image list taken from the main window above; without a main window
    // no list is set here.
    NDel->SetImageIndex(ciDelete);
    DesForm__Popup->OnPopup = [this](TObject *s) { DesForm__PopupPopup(s); };
}

// ---------------------------------------------------------------------------------------------------------------
// Designer events.

void TDesProjectForm::FormsDesignerRButtonUp(TObject *Sender, TMouseButton, TShiftState, Integer X, Integer Y) {
    // The control is remembered before the menu opens, because DesForm__PopupPopup and the two add
    // commands read FPopupControl to decide what to show and where to add. A sender that is no
    // control clears it.
    FPopupControl = dynamic_cast<TControl *>(Sender);
    TPoint p{X, Y};
    // For a control, X and Y are taken as client coordinates and converted. Otherwise they go to
    // the menu as they are, since there is nothing to convert them with.
    if (FPopupControl)
        p = FPopupControl->ClientToScreen(p);
    DesForm__Popup->Popup(p.X, p.Y);
}

void TDesProjectForm::FormsDesignerCloseDesForm(TObject *Sender, TCloseAction &Action) {
    // A designed form is only hidden: it stays a module of the project.
    Action = caHide;
    // When the hidden form was the active window, the code editor takes its place, so
    // FActiveWindow does not keep pointing at a form that is out of view. Closing another form
    // leaves it alone.
    if (FActiveWindow && static_cast<TObject *>(FActiveWindow) == Sender)
        FActiveWindow = ScriptIDEEditor;
}

void TDesProjectForm::FormsDesignerActiveatDesForm(TObject *Sender) {
    // A sender that is not a form keeps the previous active window. N__PageAddClick later takes
    // its designer hook from this field.
    if (auto *f = dynamic_cast<TCustomForm *>(Sender))
        FActiveWindow = f;
}

void TDesProjectForm::FormsDesignerGetImage(TComponent *Source, TBitmap *&Bmp) {
    // The glyph is drawn into the bitmap the designer supplied. The reference is never replaced,
    // and a nil bitmap is left nil.
    if (FMainWindow && Bmp)
        FMainWindow->GetPaletteGlyph(Source, Bmp);
}

void TDesProjectForm::FormsDesignerAfterAddComponent(TObject *) {
    if (FMainWindow)
        FMainWindow->ResetPaletteArrow();
}

void TDesProjectForm::FormsDesignerDestroyDesignObject(TObject *Sender) {
    auto *module = dynamic_cast<TComponent *>(Sender);
    if (!module)
        return;
    ReleaseModuleEventNames(module);
    // The window menu finds its items by caption, so the name is read here while the module still
    // exists.
    if (FMainWindow)
        FMainWindow->RemoveWindowItem(module->Name());
}

void TDesProjectForm::FormsDesignerValidateRename(TComponent *AComponent, const QString &CurName,
                                                  const QString &NewName) {
    // The exception leaves before the window menu is touched, so a refused name does not appear
    // there.
    if (FormsDesignerIsObjNameExist(NewName))
        throw Exception(QStringLiteral("Объект в проекте с таким именем существует"));
    // Only forms and data modules have their entry renamed in the window menu. This happens at
    // validation, while the old name is still at hand as CurName.
    if (IsModuleRoot(AComponent) && FMainWindow)
        FMainWindow->RenameWindowItem(CurName, NewName);
}

void TDesProjectForm::FormsDesignerAfterSetComponentName(TComponent *AComponent, const QString &CurName,
                                                         const QString &NewName) {
    if (!AComponent)
        return;
    // Menu items and actions are listed in their own editor windows. When such an editor is open
    // it refreshes the selected name, and nothing more is done for them.
    if (IsKindOf(AComponent, "TMenuItem")) {
        if (MenuEditors)
            MenuEditors->RefreshSelectedName();
        return;
    }
    if (IsKindOf(AComponent, "TAction")) {
        if (Act__Form__Editor)
            Act__Form__Editor->RefreshSelectedName();
        return;
    }
    if (auto *form = dynamic_cast<TCustomForm *>(AComponent)) {
        TScriptModule *page = ScriptIDEEditor ? ScriptIDEEditor->FindPageByObject(form) : nullptr;
        // An empty old name means the form is being named for the first time, so there is no
        // earlier name to look for in its script.
        if (!page || !page->Memo || CurName.isEmpty())
            return;
        TScriptMemo *memo = page->Memo;
        // The caret is saved because the search below moves it. It is put back by column and line,
        // so on a line whose text changed length it may stand beside a different character.
        const TPoint caret = memo->GetCaretPos();
        memo->Deselect();
        // Whole words only: renaming Form1 to OrderForm must not turn Form10 into OrderForm0.
        memo->SetFindOptions(TFindOptions{frWholeWord});
        // The search has to begin at the top of the text, or occurrences above the user's caret
        // would be missed. Each match is selected by FindText and then overwritten, until no match
        // is left.
        memo->SetCaretPos(0, 0);
        while (memo->FindText(CurName))
            memo->ReplaceSelection(NewName);
        memo->Deselect();
        memo->SetCaretPos(caret.X, caret.Y);
        return;
    }
    if (!dynamic_cast<TControl *>(AComponent)) {
        // The proxy of a non-visual component shows the new name.
        if (TDesignerHook *hook = TFormDesigner::HookOf(FormsDesigner->ActiveRoot())) {
            TMessage m{};
            m.Msg = DSM_COMPONENTRENAMED;
            hook->DesignerCommand(AComponent, m);
        }
    }
}

void TDesProjectForm::FormsDesignerLButtonDblClk(TComponent *, TComponent *Sender) { EditComponent(Sender); }

void TDesProjectForm::FormsDesignerDesFormKeyDown(TObject *Sender, Word &Key, TShiftState) {
    // Enter on a designed component takes the same route as a double click. A sender that is no
    // component becomes nil, which EditComponent ignores.
    if (Key == VK_RETURN)
        EditComponent(dynamic_cast<TComponent *>(Sender));
}

void TDesProjectForm::FormsDesignerDesignDragOver(TObject *Sender, TObject *Source, Integer, Integer, TDragState,
                                                  bool &Accept) {
    auto *target = dynamic_cast<TControl *>(Sender);
    // Accept is assigned in both directions, so anything but a drag from the database-fields tree
    // is refused here. The target must accept child controls because the dropped control is
    // parented to it.
    Accept = DBFieldsTree && Source == DBFieldsTree && target &&
             target->ControlStyle().Contains(csAcceptsControls);
}

void TDesProjectForm::FormsDesignerDesignDragDrop(TObject *Sender, TObject *Source, Integer X, Integer Y) {
    auto *target = dynamic_cast<TControl *>(Sender);
    if (!target || !DBFieldsTree || Source != DBFieldsTree)
        return;
    // The hook reports a drop from outside at its screen position.
    DropDatabaseField(TPoint{X, Y}, target);
}

// ---------------------------------------------------------------------------------------------------------------
// Inspector events.

TPropertyEditorClass TDesProjectForm::InspectorGetEditorClass(PPropInfo PropInfo, TPersistent *Obj) {
    // Nil as the result means this window names no editor for the property. The order of the tests
    // matters: string properties are settled first by property name, and the type-name tests that
    // follow see only the other kinds.
    if (!PropInfo || !PropInfo->PropType)
        return nullptr;
    const TTypeInfo *type = PropInfo->PropType;
    if (type->Kind == tkLString || type->Kind == tkWString) {
        // String properties of a dataset get no editor here, even when they bear one of the field
        // names tested below.
        if (IsKindOf(Obj, "TDataSet"))
            return nullptr;
        const QString name = PropInfo->Name.toUpper();
        if (name == QLatin1String("DATAFIELD") || name == QLatin1String("FIELDNAME") ||
            name == QLatin1String("FIELDNAME2"))
            return EditorClassOf<TFieldNameProperty>();
        // The stored procedure list is offered only on the component class it is written for; the
        // same property name elsewhere gets nil.
        if (name == QLatin1String("STOREDPROCNAME"))
            return IsKindOf(Obj, "TpFIBStoredProc") ? EditorClassOf<TFIBStoredProcNameProperty>() : nullptr;
        if (PropInfo->Name == QLatin1String("GeneratorName"))
            return EditorClassOf<TFIBGenNameProperty>();
        // All remaining strings end here, so they never reach the tests by type name.
        return nullptr;
    }
    const QString &typeName = type->Name;
    // The connection parameters are a TDBParams; the data-access pack publishes them as their base list class.
    const bool dbParams = typeName == QLatin1String("TDBParams") ||
                          (type->Kind == tkClass && PropInfo->Name == QLatin1String("DBParams"));
    // Both conditions are needed: a class property called DBParams on some other component is not
    // the connection parameter list.
    if (dbParams && IsKindOf(Obj, "TFIBDatabase"))
        return EditorClassOf<TStringsProperty>();
    if (typeName == QLatin1String("TMenuItem") && (IsKindOf(Obj, "TMainMenu") || IsKindOf(Obj, "TPopupMenu")))
        return EditorClassOf<TMenuEditor>();
    if (typeName == QLatin1String("TImageIndex"))
        return EditorClassOf<TImageIndexProperty>();
    if (typeName == QLatin1String("TConditions"))
        return IsKindOf(Obj, "TFIBDataSet") ? EditorClassOf<TConditionsProperty>() : nullptr;
    if (typeName == QLatin1String("TAutoUpdateOptions"))
        return IsKindOf(Obj, "TpFIBDataSet") ? EditorClassOf<TFIBAutoUpdOptProperty>() : nullptr;
    if (typeName == QLatin1String("TStrings") && IsSqlTextName(PropInfo->Name)) {
        // Whether the texts are SQL is judged by the first object selected in the inspector, not
        // by Obj. A TStrings property with a matching name on any other class gets nil.
        TPersistent *first = Inspector ? Inspector->SelectedObject(0) : nullptr;
        return IsKindOf(first, "TDataSet") || IsKindOf(first, "TFIBQuery") ? EditorClassOf<TSQLEditProperty>()
                                                                            : nullptr;
    }
    return nullptr;
}

void TDesProjectForm::InspectorChangeObjects(TObject *, TSelectionList Selection) {
    TStrings *items = ComboBox1->Items();
    items->Clear();
    // With nothing selected, both the list and the text are emptied, so the combo keeps no pointer
    // to objects of the previous module.
    if (!Selection || Selection->Count() == 0) {
        ComboBox1->SetText(QString());
        return;
    }
    TPersistent *first = Selection->Items(0);
    auto describe = [](TComponent *C) {
        // A form is shown as TForm whatever its class is called; everything else shows its real
        // class, such as "Button1: TButton".
        return C->Name() + (dynamic_cast<TCustomForm *>(C) ? QStringLiteral(": TForm")
                                                           : QStringLiteral(": ") + C->ClassName());
    };
    if (auto *component = dynamic_cast<TComponent *>(first)) {
        // The list covers the whole module of the first selected object. A component that is no
        // root and has no owner leaves the list empty but still gets its text below.
        TComponent *root = IsModuleRoot(component) ? component : component->Owner();
        if (root) {
            // Each line carries its component as the attached object. ComboBox1CloseUp depends on
            // this to find what to focus.
            items->AddObject(describe(root), root);
            for (Integer i = 0; i < root->ComponentCount(); ++i)
                items->AddObject(describe(root->Components(i)), root->Components(i));
        }
        ComboBox1->SetText(Selection->Count() == 1 ? describe(component)
                                                   : QString::number(Selection->Count()) +
                                                         QStringLiteral(" itmes selected"));
    } else if (first) {
        // An object that is no component has no name or module, so its class name alone is shown.
        ComboBox1->SetText(first->ClassName());
    }
}

void TDesProjectForm::InspectorGetMethodValues(TComponent *ComponentOwner, TMethodKind MethodKind,
                                               const QStringList &, const QString &, TStrings *Values) {
    if (!ScriptIDEEditor || !Values)
        return;
    TScriptModule *page = ScriptIDEEditor->FindPageByObject(ComponentOwner);
    if (!page || !page->Tree)
        return;
    // The page's tree tells routines apart by image: a function event looks for image 2, every
    // other kind for image 1. Parameters and result type are not compared, so routines with
    // another signature are offered too.
    const Integer image = MethodKind == mkFunction ? 2 : 1;
    TTreeNodes *nodes = page->Tree->Items();
    for (Integer i = 0; i < nodes->Count(); ++i) {
        TTreeNode *n = nodes->Item(i);
        // The loop visits nodes of all levels; the parent test keeps just the top-level ones and
        // drops nested entries.
        if (!n->Parent() && n->ImageIndex() == image)
            Values->Add(n->Text());
    }
}

void TDesProjectForm::InspectorSetMethodValue(const QString &Value, TMethod &Method) {
    const QString stored = DesignMethodName(Method);
    // A value that differs only in letter case keeps the stored method and with it the stored
    // spelling. An empty stored name never matches, so a new value is always assigned then.
    if (!stored.isEmpty() && stored.compare(Value, Qt::CaseInsensitive) == 0)
        return;
    Method = DesignMethod(Value);
}

QString TDesProjectForm::InspectorGetMethodValue(const TMethod &Method) { return DesignMethodName(Method); }

QString TDesProjectForm::InspectorCreateMethodValue(TComponent *Component, const QString &MethodName) {
    if (!Component)
        return QString();
    // A form Form1 with the method name "Click" gives "Form1_Click". A component without an owner
    // is named the same way, as it has no module to put in front.
    if (IsModuleRoot(Component) || !Component->Owner())
        return Component->Name() + QLatin1Char('_') + MethodName;
    // The module name comes first: Button1 on Form1 gives "Form1_Button1_Click", while a Button1
    // on Form2 gets a different name.
    return Component->Owner()->Name() + QLatin1Char('_') + Component->Name() + QLatin1Char('_') + MethodName;
}

void TDesProjectForm::InspectorShowMethod(TComponent *Component, const QString &, const QString &MethodValue,
                                          TMethodKind MethodKind, const QStringList &Params,
                                          const QString &ResultType) {
    if (!ScriptIDEEditor || !Component)
        return;
    ScriptIDEEditor->Show();
    TComponent *module = IsModuleRoot(Component) ? Component : Component->Owner();
    // Pages are found by the module object, so a component has to be traced to its owner first.
    // Without a page the editor window has been shown, but no text is touched.
    TScriptModule *page = ScriptIDEEditor->FindPageByObject(module);
    if (!page || !page->Memo)
        return;
    TScriptMemo *memo = page->Memo;
    QString keyword = QStringLiteral("procedure");
    if (MethodKind == mkFunction || MethodKind == mkClassFunction)
        keyword = QStringLiteral("function");
    else if (MethodKind == mkConstructor)
        keyword = QStringLiteral("constructor");
    else if (MethodKind == mkDestructor)
        keyword = QStringLiteral("destructor");
    // A negative result means the routine is not in the script yet and must be written. Otherwise
    // the caret goes to the line after the found one, at column 2, the indent of the body.
    const Integer begin = memo->FindProcedureBegin(keyword, MethodValue);
    if (begin >= 0) {
        memo->SetCaretPos(2, begin + 1);
    } else {
        // For a procedure with one parameter this builds "procedure Form1_Button1_Click(Sender:
        // TObject);". Without parameters the brackets are left out, and only a function gets ": "
        // and its result type.
        QString header = keyword + QLatin1Char(' ') + MethodValue;
        if (!Params.isEmpty())
            header += QLatin1Char('(') + Params.join(QStringLiteral("; ")) + QLatin1Char(')');
        header += keyword == QLatin1String("function") ? QStringLiteral(": ") + ResultType + QLatin1Char(';')
                                                        : QStringLiteral(";");
        const Integer marker = memo->FindLine(kHandlerMarker);
        if (marker >= 0) {
            memo->SetCaretPos(0, marker);
            memo->InsertText(header + QStringLiteral("\nbegin\n\nend;\n\n"));
            memo->SetCaretPos(2, marker + 2);
        } else {
            TStrings *lines = memo->Lines();
            // An empty line separates the new handler from the text above, unless the script
            // already ends with one.
            if (lines->Count() == 0 || !lines->Strings(lines->Count() - 1).isEmpty())
                memo->AppendLine(QString());
            memo->AppendLine(header);
            memo->AppendLine(QStringLiteral("begin"));
            const Integer body = lines->Count();
            memo->AppendLine(QString());
            memo->AppendLine(QStringLiteral("end;"));
            memo->AppendLine(QString());
            memo->SetModified(true);
            memo->SetCaretPos(2, body);
        }
    }
    memo->ScrollToCaret();
    // The page is brought to the front before the focus is asked for, since a memo on a hidden
    // page cannot take it.
    ScriptIDEEditor->PageControl1->SetActivePage(page);
    ScriptIDEEditor->Show();
    // The caret is where the user types next: the editor's memo takes the keys.
    if (memo->CanFocus())
        memo->SetFocus();
}

void TDesProjectForm::InspectorFreeMethod(TMethod &Method) {
    // Names are interned for the life of the program: nothing is freed, the value only forgets it.
    Method = TMethod{};
}

bool TDesProjectForm::InspectorMethodEqual(const TMethod &MethodFirst, const TMethod &Method) {
    const QString a = DesignMethodName(MethodFirst), b = DesignMethodName(Method);
    // Two unassigned events do not count as equal. Names are compared without letter case, as in
    // InspectorSetMethodValue.
    return !a.isEmpty() && !b.isEmpty() && a.compare(b, Qt::CaseInsensitive) == 0;
}

void TDesProjectForm::TabControl1Change(TObject *) {
    // Tab 1 holds the events; any other index, including no tab at all, shows the properties.
    Inspector->SetKindFilter(TabControl1->TabIndex() == 1 ? EventPageKinds : PropertyPageKinds);
}

void TDesProjectForm::ComboBox1CloseUp(TObject *) {
    const Integer i = ComboBox1->ItemIndex();
    if (i < 0)
        return;
    if (auto *c = dynamic_cast<TComponent *>(ComboBox1->Items()->Objects(i)))
        FormsDesigner->FocusComponent(c);
}

void TDesProjectForm::DesForm__PopupPopup(TObject *) {
    // Runs as the menu opens, after FormsDesignerRButtonUp has stored the control. With no control
    // both items are hidden, because IsKindOf answers false for nil.
    N__PageAdd->SetVisible(IsKindOf(FPopupControl, "TPageControl"));
    N__ToolBtnAdd->SetVisible(IsKindOf(FPopupControl, "TToolBar"));
}

void TDesProjectForm::N__PageAddClick(TObject *) {
    auto *pages = dynamic_cast<TPageControl *>(FPopupControl);
    if (!pages)
        return;
    // The sheet gets the page control's owner, so it belongs to the same module as the page
    // control.
    auto *sheet = new TTabSheet(pages->Owner());
    if (TDesignerHook *hook = FActiveWindow ? TFormDesigner::HookOf(FActiveWindow) : nullptr)
        sheet->SetName(hook->MakeUniqueName(QStringLiteral("TabSheet")));
    sheet->SetPageControl(pages);
}

void TDesProjectForm::N__ToolBtnAddClick(TObject *) {
    auto *bar = dynamic_cast<TToolBar *>(FPopupControl);
    if (!bar)
        return;
    auto *button = new TToolButton(bar->Owner());
    TCustomForm *form = dynamic_cast<TCustomForm *>(bar->Owner());
    if (TDesignerHook *hook = form ? TFormDesigner::HookOf(form) : nullptr)
        button->SetName(hook->MakeUniqueName(QStringLiteral("ToolButton")));
    // Placed after the last button.
    Integer left = 0;
    // The right edge furthest out wins, whatever the order of the buttons. Two buttons 23 wide at
    // 0 and 23 give 46; an empty bar gives 0.
    for (Integer i = 0; i < bar->ButtonCount(); ++i)
        left = std::max(left, bar->Buttons(i)->Left() + bar->Buttons(i)->Width());
    button->SetLeft(left);
    button->SetParent(bar);
}

// Deletes what is selected in the designer, not the control remembered in FPopupControl.
void TDesProjectForm::NDelClick(TObject *) { FormsDesigner->DeleteSelection(); }

// ---------------------------------------------------------------------------------------------------------------

void TDesProjectForm::LoadOptions() {
    // ProgramFolder returns the path without a final separator, so the slash is added here.
    // Without the file nothing is applied, and the inspector keeps its colours.
    const QString file = ProgramFolder() + QStringLiteral("/options.xml");
    if (!QFileInfo::exists(file))
        return;
    // The destructor does the applying, so it runs both on a normal return and when ReadOptionsXml
    // throws. It must be declared before that call.
    struct TApplyInspector {
        TDesProjectForm *F;
        ~TApplyInspector() {
            // What was read before an error stays in effect.
            if (F->Inspector) {
                F->Inspector->SetColor(F->FSettings->FInspectorColor);
                F->Inspector->SetSelectedColor(F->FSettings->FSelectedColor);
                F->Inspector->SetSelectedFrameColor(F->FSettings->FSelectedFrameColor);
            }
        }
    } apply{this};
    // The inspector's colours are read into FSettings and copied to the inspector when the local
    // object above is destroyed.
    ReadOptionsXml(file, *FSettings, Styler);
}

void TDesProjectForm::EditComponent(TComponent *Component) {
    // The component types below are tried in turn and each branch returns. A component that
    // matches none falls through to the inspector at the end.
    if (!Component)
        return;
    // A report opens the report pack's designer on its template; a changed template changes the module.
    if (auto *report = dynamic_cast<TfrReport *>(Component)) {
        // The report designer's call gives no answer here about changes, so the report is saved
        // before and after and the bytes are compared. Identical bytes leave the module unmarked.
        TBytesStream before;
        report->SaveToStream(&before);
        report->DesignReport();
        TBytesStream after;
        report->SaveToStream(&after);
        if (after.Bytes() != before.Bytes() && FormsDesigner)
            FormsDesigner->MarkModified();
        return;
    }
    if (auto *images = dynamic_cast<TCustomImageList *>(Component)) {
        // The pictures are the designed list's data: a changed list changes the module.
        if (OpenImageListEditor(images) && FormsDesigner) {
            // When the list belongs to a form, that form is marked even if another one is active.
            // With any other owner, such as a data module, the designer's general mark is used.
            if (auto *module = dynamic_cast<TCustomForm *>(images->Owner()))
                FormsDesigner->SetModified(module, true);
            else
                FormsDesigner->MarkModified();
        }
        return;
    }
    if (auto *list = dynamic_cast<TCustomActionList *>(Component)) {
        OpenActionListEditor(this, Inspector, list);
        return;
    }
    if (auto *data = dynamic_cast<TDataSet *>(Component)) {
        OpenFieldsEditor(data, Inspector);
        return;
    }
    // The connection and transaction editors change only the component: its module is changed when OK changed it.
    auto *transaction = dynamic_cast<TpFIBTransaction *>(Component);
    auto *database = transaction ? nullptr : dynamic_cast<TFIBDatabase *>(Component);
    if (transaction || database) {
        const bool changed = transaction ? EditTransactionParams(transaction) : EditDatabaseConnection(database);
        if (changed && FormsDesigner) {
            if (auto *module = dynamic_cast<TCustomForm *>(Component->Owner()))
                FormsDesigner->SetModified(module, true);
            else
                FormsDesigner->MarkModified();
        }
        // The inspector's rows show what the dialog wrote.
        if (changed && Inspector)
            for (const char *row :
                 {"Connected", "DBName", "SQLDialect", "UserName", "Password", "RoleName", "CharSet"})
                Inspector->RefreshProperty(QString::fromLatin1(row));
        return;
    }
    const bool menu = IsKindOf(Component, "TMainMenu") || IsKindOf(Component, "TPopupMenu");
    // Menus are edited through their Items property on the first tab, other components through
    // OnClick on the events tab.
    TabControl1->SetTabIndex(menu ? 0 : 1);
    // Setting the index in code is not relied on to raise OnChange, so the handler is called by
    // hand. The filter must be right before the row is looked up below.
    TabControl1Change(TabControl1);
    // The selection is replaced unless this component is already the only one selected, so the
    // edit does not apply to several objects at once.
    if (Inspector->SelectedObject(0) != Component || (Inspector->Selection() && Inspector->Selection()->Count() != 1))
        Inspector->SetSelection(SelectionOf(Component));
    // A component without such a row, for example one that has no OnClick, is simply left
    // selected.
    if (TPropertyEditor *editor = Inspector->FindPropertyEditor(menu ? QStringLiteral("Items") : QStringLiteral("OnClick")))
        editor->PerformEdit();
}

void TDesProjectForm::ShowDatabaseFields() {
    // The palette is made once and then shown again. The lines after the block go through the
    // global, so creating the palette has to leave it set.
    if (!DBCtrlServis__Form) {
        auto *palette = static_cast<TDBCtrlServis__Form *>(
            TComponent::NewComponent(TDBCtrlServis__Form::ClassInfo(), this));
        palette->SetDesigner(FormsDesigner);
        if (palette->TreeView1)
            palette->TreeView1->SetImages(ImageList1);
        // These two pointers are what the drag and drop handlers test and read. While the tree
        // pointer is nil, every drop is refused.
        DBFieldsTree = palette->TreeView1;
        DBFieldsKind = palette->RadioGroup1;
    }
    DBCtrlServis__Form->Show();
    DBCtrlServis__Form->BringToFront();
}

void TDesProjectForm::ReleaseEventNames(TComponent *) {
    // Handler names are interned for the life of the program: the values keep their cells and nothing is released.
}

void TDesProjectForm::ReleaseModuleEventNames(TComponent *Module) {
    if (!Module)
        return;
    ReleaseEventNames(Module);
    for (Integer i = 0; i < Module->ComponentCount(); ++i)
        ReleaseEventNames(Module->Components(i));
}

void TDesProjectForm::DropDatabaseField(TPoint ScreenPoint, TControl *Control) {
    // The new control needs a windowed parent, so a drop on a purely graphic control does nothing.
    auto *parent = dynamic_cast<TWinControl *>(Control);
    if (!parent || !DBFieldsTree)
        return;
    // A drop on the form itself makes the form the owner. A drop on a panel uses the panel's
    // owner, so the new control joins the module and not the panel.
    TComponent *owner = dynamic_cast<TCustomForm *>(Control) ? static_cast<TComponent *>(Control) : Control->Owner();
    TCustomForm *ownerForm = dynamic_cast<TCustomForm *>(owner);
    TDesignerHook *hook = ownerForm ? TFormDesigner::HookOf(ownerForm) : nullptr;
    const Integer step = FormsDesigner->GridStep();
    // The drop point arrives in screen coordinates and is made relative to the target before
    // snapping. With a grid of 8, client point (21, 45) becomes (24, 48).
    TPoint p = Control->ScreenToClient(ScreenPoint);
    p.X = Snap(p.X, step);
    p.Y = Snap(p.Y, step);
    TTreeNode *node = DBFieldsTree->Selected();
    if (!node)
        return;
    TControl *made = nullptr;
    // Level 0 nodes stand for a data source and make a grid; deeper nodes stand for a field and
    // make a single control. The cast is unchecked, so the parent node's data must hold a
    // TDataSource.
    if (node->Level() >= 1) {
        auto *source = node->Parent() ? static_cast<TDataSource *>(node->Parent()->Data()) : nullptr;
        const QString field = node->Text();
        auto label = [&] {
            auto *l = MakeControl<TLabel>(owner, parent, hook, QStringLiteral("Label"));
            l->SetLeft(p.X);
            // Snapping can give a negative position for a point just above the client area; the
            // label is kept at 0 or lower down.
            l->SetTop(std::max(0, p.Y));
            l->SetCaption(field);
        };
        // Shared by all field controls: places the control, binds it to source and field, and
        // records it in made, which the selection step at the end needs.
        auto bind = [&](auto *C, Integer Top) {
            C->SetLeft(p.X);
            C->SetTop(Top);
            C->SetDataSource(source);
            C->SetDataField(field);
            made = C;
        };
        // Without the radio group the first kind, an edit, is made. An index outside 0 to 5 makes
        // nothing, and made stays nil.
        switch (DBFieldsKind ? DBFieldsKind->ItemIndex() : 0) {
        case 0:
            label();
            // The edit stands four grid steps under the label: with a step of 8 and the label at
            // 48, its top is 80.
            bind(MakeControl<TDBEdit>(owner, parent, hook, QStringLiteral("DBEdit")), p.Y + 4 * step);
            break;
        case 1:
            label();
            bind(MakeControl<TDBComboBox>(owner, parent, hook, QStringLiteral("DBComboBox")), p.Y + 4 * step);
            break;
        case 2: bind(MakeControl<TDBText>(owner, parent, hook, QStringLiteral("DBText")), p.Y); break;
        case 3:
            label();
            bind(MakeControl<TButtonDBEdit>(owner, parent, hook, QStringLiteral("ButtonDBEdit")), p.Y + 4 * step);
            break;
        case 4: {
            auto *c = MakeControl<TDBCheckBox>(owner, parent, hook, QStringLiteral("DBCheckBox"));
            bind(c, p.Y);
            // A check box shows the field name as its own caption, so no separate label is made
            // for it.
            c->SetCaption(field);
            break;
        }
        case 5: bind(MakeControl<TDBListBox>(owner, parent, hook, QStringLiteral("DBListBox")), p.Y); break;
        default: break;
        }
    } else {
        auto *grid = MakeControl<TExDDBGrid>(owner, parent, hook, QStringLiteral("ExDDBGrid"));
        grid->SetLeft(p.X);
        grid->SetTop(p.Y);
        grid->SetCtl3D(false);
        grid->SetShowTitleCaptions(false);
        grid->SetDataSource(static_cast<TDataSource *>(node->Data()));
        // One column is added for each child node, in the order of the tree, so the grid shows the
        // fields listed there.
        for (Integer i = 0; i < node->Count(); ++i)
            grid->Columns()->Add()->SetFieldName(node->Item(i)->Text());
        made = grid;
    }
    // Without a hook the control still exists on its parent, but it is not selected and the form
    // is not marked.
    if (!made || !hook)
        return;
    // What was made is selected and shown in the inspector as a palette insertion is, and the form is modified.
    TMessage m{};
    m.Msg = DSM_SELECTCOMPONENT;
    hook->DesignerCommand(made, m);
    // The form is not nil here: a hook is looked up only when the owner is a form, and the test
    // above has ensured there is one.
    FormsDesigner->SetModified(ownerForm, true);
}
