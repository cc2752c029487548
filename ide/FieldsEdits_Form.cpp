/*
 * Shows the fields of one dataset in a tool window and lets the user add, delete, clear and copy
 * them. Each list row carries its TField pointer, so a click can hand that field to the inspector,
 * and edits bring the list back in step with the dataset. Free notifications tell the window when
 * its dataset or inspector goes away, and losing the dataset closes it. Edits that free fields
 * first empty the inspector's selection and mark the design modified at the end. OpenFieldsEditor
 * keeps a shared list of these windows, from which the destructor removes its own.
 */
#include "ide/FieldsEdits_Form.h"

#include "ide/Add_NewField_Form.h"

#include "designer/Inspector.h"
#include "platform/classes/PublishedMembers.h"
#include "platform/db/DataSet.h"
#include "platform/db/Fields.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Clipbrd.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/WinApi.h"

#include <algorithm>
#include <memory>

QV_UNIT(FieldsEdits_Form)
QV_CLASS_IMPL(TFields_Edit_Form)

namespace {
// The static initializer runs the lambda once, when the first editor is constructed. The strings
// must equal the component and handler names used in FormText, because that text refers to them by
// name only. A new handler, or a component with its own member, needs a line here as well.
void PrepareFieldsEditor() {
    static const bool done = [] {
        PublishField<&TFields_Edit_Form::ListBox1>("ListBox1");
        PublishField<&TFields_Edit_Form::PopupMenu1>("PopupMenu1");
        PublishField<&TFields_Edit_Form::N1>("N1");
        PublishField<&TFields_Edit_Form::N2>("N2");
        PublishField<&TFields_Edit_Form::N3>("N3");
        PublishField<&TFields_Edit_Form::N4>("N4");
        PublishField<&TFields_Edit_Form::N5>("N5");
        PublishField<&TFields_Edit_Form::Button1>("Button1");
        PublishMethod<&TFields_Edit_Form::FormClose>("FormClose");
        PublishMethod<&TFields_Edit_Form::ListBox1Click>("ListBox1Click");
        PublishMethod<&TFields_Edit_Form::ListBox1KeyDown>("ListBox1KeyDown");
        PublishMethod<&TFields_Edit_Form::N1Click>("N1Click");
        PublishMethod<&TFields_Edit_Form::N2Click>("N2Click");
        PublishMethod<&TFields_Edit_Form::N4Click>("N4Click");
        PublishMethod<&TFields_Edit_Form::N5Click>("N5Click");
        PublishMethod<&TFields_Edit_Form::Button1Click>("Button1Click");
        // These are the component classes FormText mentions; a class new to that text must be
        // added here.
        for (TClass c : {TListBox::ClassInfo(), TPopupMenu::ClassInfo(), TMenuItem::ClassInfo(), TButton::ClassInfo(), TPanel::ClassInfo()})
            RegisterClass(c);
        TCustomForm::RegisterFormResource(TFields_Edit_Form::ClassInfo(), TFields_Edit_Form::FormText());
        return true;
    }();
    (void)done;
}

// Made on first use, kept for the program's life.
std::vector<TFields_Edit_Form *> &Editors() {
    static std::vector<TFields_Edit_Form *> list;
    return list;
}
} // namespace

const std::vector<TFields_Edit_Form *> &OpenFieldsEditorList() { return Editors(); }

const QString &TFields_Edit_Form::FormText() {
    static const QString text = QStringLiteral(R"(object Fields_Edit_Form: TFields_Edit_Form
  Left = 0
  Top = 0
  BorderStyle = bsSizeToolWin
  Caption = 'FieldsEditor'
  ClientHeight = 396
  ClientWidth = 194
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  OldCreateOrder = False
  Position = poDesktopCenter
  OnClose = FormClose
  PixelsPerInch = 96
  TextHeight = 13
  object ListBox1: TListBox
    Left = 0
    Top = 0
    Width = 194
    Height = 371
    Align = alClient
    ItemHeight = 13
    PopupMenu = PopupMenu1
    TabOrder = 0
    OnClick = ListBox1Click
    OnKeyDown = ListBox1KeyDown
  end
  object Panel1: TPanel
    Left = 0
    Top = 371
    Width = 194
    Height = 25
    Align = alBottom
    BevelOuter = bvNone
    TabOrder = 1
    object Button1: TButton
      Left = 0
      Top = 0
      Width = 194
      Height = 25
      Anchors = [akLeft, akTop, akRight]
      Caption = 'Добавить новое поле'
      TabOrder = 0
      OnClick = Button1Click
    end
  end
  object PopupMenu1: TPopupMenu
    Left = 48
    Top = 48
    object N1: TMenuItem
      Caption = 'Add all fields'
      OnClick = N1Click
    end
    object N2: TMenuItem
      Caption = 'Clear all'
      OnClick = N2Click
    end
    object N3: TMenuItem
      Caption = '-'
    end
    object N4: TMenuItem
      Caption = 'Copy field name to clipboard'
      OnClick = N4Click
    end
    object N5: TMenuItem
      Caption = 'Copy all fields names to clipboard'
      OnClick = N5Click
    end
  end
end
)");
    return text;
}

TFields_Edit_Form::TFields_Edit_Form(TComponent *AOwner) : TForm(AOwner) { PrepareFieldsEditor(); }

// FClosing is set first so that a notification arriving during destruction does not call Release
// on a form already being destroyed. Leaving Editors() matters as much: OpenFieldsEditor would
// otherwise find a dangling pointer there.
TFields_Edit_Form::~TFields_Edit_Form() {
    FClosing = true;
    if (FDataSet)
        FDataSet->RemoveFreeNotification(this);
    FDataSet = nullptr;
    SetInspector(nullptr);
    std::erase(Editors(), this);
}

void TFields_Edit_Form::Notification(TComponent *AComponent, TOperation Operation) {
    TForm::Notification(AComponent, Operation);
    if (Operation != opRemove || !AComponent)
        return;
    if (AComponent == static_cast<TComponent *>(FInspector))
        FInspector = nullptr;
    // The list box can be destroyed before the form is, so the pointer is cleared and FillList and
    // the branch below test it.
    if (AComponent == ListBox1)
        ListBox1 = nullptr;
    // The rows point to fields of the dataset that is going, so they are dropped at once. Release,
    // unlike a direct delete, lets the running notification finish before the form is freed;
    // FClosing keeps it from being requested twice.
    if (AComponent == FDataSet) {
        FDataSet = nullptr;
        if (ListBox1)
            ListBox1->Items()->Clear();
        if (!FClosing) {
            FClosing = true;
            Release();
        }
    }
}

// The free notification moves along with the pointer: the old inspector is released from it before
// the new one is registered. Passing nullptr just detaches, as the destructor does.
void TFields_Edit_Form::SetInspector(TCustomInspector *Value) {
    if (Value == FInspector)
        return;
    if (FInspector)
        FInspector->RemoveFreeNotification(this);
    FInspector = Value;
    if (FInspector)
        FInspector->FreeNotification(this);
}

// A null dataset closes the window, and FormClose turns that into freeing it, so a caller must not
// use the form after passing nullptr.
void TFields_Edit_Form::SetDataSet(TDataSet *Value) {
    if (FDataSet)
        FDataSet->RemoveFreeNotification(this);
    FDataSet = Value;
    if (!Value) {
        Close();
        return;
    }
    Value->FreeNotification(this);
    FillList();
}

void TFields_Edit_Form::FillList() {
    if (!ListBox1)
        return;
    ListBox1->Items()->Clear();
    if (!FDataSet)
        return;
    // Rows follow the dataset's field order, and the row object is the field itself, not a copy.
    // Code that frees a field must therefore remove its row or refill the list.
    for (Integer i = 0; i < FDataSet->FieldCount(); ++i)
        ListBox1->Items()->AddObject(FDataSet->Fields()[i]->FieldName(), FDataSet->Fields()[i]);
}

void TFields_Edit_Form::ShowInInspector(TPersistent *Object) {
    // A null Object becomes an empty selection, which is how the editing methods make the
    // inspector let go of a field.
    if (FInspector)
        FInspector->SetSelection(Object ? SelectionOf(Object) : TSelectionList());
}

void TFields_Edit_Form::MarkModified() {
    if (FInspector)
        FInspector->MarkModified();
}

void TFields_Edit_Form::DeleteSelected() {
    // The index is -1 when no row is selected; the Delete key then does nothing.
    const Integer i = ListBox1->ItemIndex();
    if (i < 0 || i >= ListBox1->Items()->Count())
        return;
    // The pointer is read before the row is deleted, since the row is the only place it is taken
    // from. The field is then detached from the dataset before it is freed, so the dataset does
    // not keep it in its list.
    auto *field = static_cast<TField *>(ListBox1->Items()->Objects(i));
    ShowInInspector(nullptr);
    ListBox1->Items()->Delete(i);
    field->SetDataSet(nullptr);
    delete field;
    MarkModified();
}

void TFields_Edit_Form::ClearAll() {
    if (!FDataSet)
        return;
    // The inspector lets go first: it never shows a freed field.
    ShowInInspector(nullptr);
    ListBox1->Items()->Clear();
    // Detaching shortens the field list, so the loop asks for the count again on each pass and
    // takes the last field until none is left.
    while (FDataSet->FieldCount() > 0) {
        TField *f = FDataSet->Fields()[FDataSet->FieldCount() - 1];
        f->SetDataSet(nullptr);
        delete f;
    }
    FillList();
    MarkModified();
}

QString FieldComponentName(TComponent *Owner, TDataSet *DataSet, const QString &FieldName) {
    // For dataset "Orders" and field "Total Sum" the base is "OrdersTotal_Sum"; if Owner has that
    // name already, "OrdersTotal_Sum1" is tried, then "OrdersTotal_Sum2". Letters outside ASCII
    // also become "_".
    QString base = (DataSet ? DataSet->Name() : QString()) + FieldName;
    for (QChar &c : base)
        if (!(c == QLatin1Char('_') || (c.unicode() < 128 && c.isLetterOrNumber())))
            c = QLatin1Char('_');
    // A component name cannot be empty or start with a digit: with an unnamed dataset, field "1ST"
    // gives "_1ST".
    if (base.isEmpty() || base.front().isDigit())
        base.prepend(QLatin1Char('_'));
    auto taken = [Owner](const QString &N) { return Owner && Owner->FindComponent(N); };
    if (!taken(base))
        return base;
    for (Integer n = 1;; ++n)
        if (!taken(base + QString::number(n)))
            return base + QString::number(n);
}

// Merges the fields the database reports into the persistent ones, keeping existing fields with
// their settings. The persistent fields have to be detached first, because a dataset makes default
// fields only when it has no others. On failure the catch block undoes the detaching and rethrows.
void TFields_Edit_Form::AddAllFields() {
    if (!FDataSet)
        return;
    TDataSet *data = FDataSet;
    ShowInInspector(nullptr);
    // 1. The persistent fields leave the dataset, in their order.
    std::vector<TField *> kept;
    // With default fields there is nothing persistent to save, and kept stays empty.
    if (!data->DefaultFields())
        while (data->FieldCount() > 0) {
            TField *f = data->Fields()[0];
            f->SetDataSet(nullptr);
            kept.push_back(f);
        }
    std::vector<TField *> added;
    // The added fields are not attached yet, so deleting them leaves the dataset alone. It is
    // closed before the kept fields return, which also removes the default fields made by Open.
    auto restore = [&] {
        // The new fields go, the kept ones come back in their order.
        for (TField *f : added)
            delete f;
        added.clear();
        if (data->Active())
            data->Close();
        for (TField *f : kept)
            f->SetDataSet(data);
        FillList();
    };
    try {
        // 2. Open: the dataset makes its default fields.
        data->Open();
        // 3. A copy of every default field not held yet (names compared exactly).
        for (Integer i = 0; i < data->FieldCount(); ++i) {
            TField *d = data->Fields()[i];
            const bool held = std::any_of(kept.begin(), kept.end(),
                                          [d](TField *f) { return f->FieldName() == d->FieldName(); });
            if (held)
                continue;
            // The copy has the same class as the default field and the dataset's owner as its
            // owner. Its properties are read while the dataset is open, because closing it
            // destroys the default fields. Each copy is named in turn, so FieldComponentName also
            // avoids the names given to earlier copies.
            auto *f = static_cast<TField *>(TComponent::NewComponent(d->ClassInfo(), data->Owner()));
            added.push_back(f);
            f->SetSize(d->Size());
            f->SetFieldName(d->FieldName());
            f->SetFieldKind(d->FieldKind());
            f->SetAlignment(d->Alignment());
            f->SetDisplayWidth(d->DisplayWidth());
            f->SetReadOnly(d->ReadOnly());
            f->SetRequired(d->Required());
            if (!d->FieldName().isEmpty())
                f->SetName(FieldComponentName(data->Owner(), data, d->FieldName()));
        }
        // 4. Kept fields the database no longer has go (names without regard to case).
        for (auto it = kept.begin(); it != kept.end();) {
            // This lookup needs the dataset still open with its default fields in place, so it
            // comes before Close.
            if (!data->FindField((*it)->FieldName())) {
                delete *it;
                it = kept.erase(it);
            } else {
                ++it;
            }
        }
        // 5. Closed, then the kept fields and the new ones attached in that order.
        data->Close();
        for (TField *f : kept)
            f->SetDataSet(data);
        for (TField *f : added)
            f->SetDataSet(data);
    } catch (...) {
        restore();
        throw;
    }
    FillList();
    MarkModified();
}

// Closing a form only hides it by default; caFree destroys it, and the destructor then takes it
// off the list.
void TFields_Edit_Form::FormClose(TObject *, TCloseAction &Action) { Action = caFree; }

void TFields_Edit_Form::ListBox1Click(TObject *) {
    const Integer i = ListBox1->ItemIndex();
    ShowInInspector(i >= 0 && i < ListBox1->Items()->Count() ? static_cast<TField *>(ListBox1->Items()->Objects(i))
                                                             : nullptr);
}

void TFields_Edit_Form::ListBox1KeyDown(TObject *, Word &Key, TShiftState) {
    if (Key == VK_DELETE) {
        DeleteSelected();
        // A zero key tells the caller that the key press has been handled.
        Key = 0;
    }
}

void TFields_Edit_Form::N1Click(TObject *) { AddAllFields(); }
void TFields_Edit_Form::N2Click(TObject *) { ClearAll(); }

void TFields_Edit_Form::N4Click(TObject *) {
    const Integer i = ListBox1->ItemIndex();
    if (i >= 0 && i < ListBox1->Items()->Count())
        Clipboard()->SetAsText(ListBox1->Items()->Strings(i));
}

void TFields_Edit_Form::N5Click(TObject *) {
    QString text;
    // Each name followed by LF and then CR, the order the pasted lists have always had.
    for (Integer i = 0; i < ListBox1->Items()->Count(); ++i)
        text += ListBox1->Items()->Strings(i) + QStringLiteral("\n\r");
    Clipboard()->SetAsText(text);
}

void TFields_Edit_Form::Button1Click(TObject *) {
    if (ExecuteNewFieldDialog(FDataSet)) {
        FillList();
        MarkModified();
    }
}

TFields_Edit_Form *OpenFieldsEditor(TDataSet *DataSet, TCustomInspector *Inspector) {
    // A second request for the same dataset brings its existing window to the front, and the
    // Inspector argument is then not used.
    for (TFields_Edit_Form *e : Editors())
        if (e->DataSet() == DataSet) {
            e->Show();
            e->BringToFront();
            return e;
        }
    auto *e = static_cast<TFields_Edit_Form *>(
        TComponent::NewComponent(TFields_Edit_Form::ClassInfo(), Application));
    e->SetInspector(Inspector);
    // This fills the list, or with a null dataset closes the new window. The null test below
    // therefore returns before the window is put on the list or shown.
    e->SetDataSet(DataSet);
    if (!DataSet)
        return nullptr;
    Editors().push_back(e);
    e->Show();
    return e;
}
