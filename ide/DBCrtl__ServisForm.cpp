/*
 * Shows a palette tree with data sources of the designer's modules as roots and their dataset
 * fields as children. RefreshTree rebuilds it when the form is shown and when the refresh button
 * is clicked, and records the listed sources in FSources. Free notifications keep the raw pointers
 * valid: Notification drops the designer, a source or a control as it is destroyed. The project
 * window may hold pointers to the tree and the radio group, so these are withdrawn before the
 * controls go.
 */
#include "ide/DBCrtl__ServisForm.h"

#include "designer/FormDesignr.h"
#include "ide/DesignProject.h"
#include "platform/classes/PublishedMembers.h"
#include "platform/db/DataLinks.h"
#include "platform/db/DataSet.h"
#include "platform/dbf/Dbf.h"
#include "platform/fib/FIBDataSet.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"

#include <algorithm>

QV_UNIT(DBCrtl__ServisForm)
QV_CLASS_IMPL(TDBCtrlServis__Form)

TDBCtrlServis__Form *DBCtrlServis__Form = nullptr;

namespace {
// The pictures of the project window's image list the tree shows.
constexpr Integer kSourcePicture = 41;
constexpr Integer kFieldPicture = 37;

void PreparePalette() {
    // The static initialiser runs once, at the first construction, so later forms do not publish
    // or register anything again.
    static const bool done = [] {
        PublishField<&TDBCtrlServis__Form::TreeView1>("TreeView1");
        PublishField<&TDBCtrlServis__Form::Panel1>("Panel1");
        PublishField<&TDBCtrlServis__Form::RadioGroup1>("RadioGroup1");
        PublishField<&TDBCtrlServis__Form::Button1>("Button1");
        PublishField<&TDBCtrlServis__Form::Button2>("Button2");
        PublishMethod<&TDBCtrlServis__Form::FormShow>("FormShow");
        PublishMethod<&TDBCtrlServis__Form::FormClose>("FormClose");
        PublishMethod<&TDBCtrlServis__Form::Button1Click>("Button1Click");
        PublishMethod<&TDBCtrlServis__Form::Button2Click>("Button2Click");
        for (TClass c : {TTreeView::ClassInfo(), TPanel::ClassInfo(), TRadioGroup::ClassInfo(), TButton::ClassInfo()})
            RegisterClass(c);
        TCustomForm::RegisterFormResource(TDBCtrlServis__Form::ClassInfo(), TDBCtrlServis__Form::FormText());
        return true;
    }();
    (void)done;
}
} // namespace

QStringList DataSetFieldNames(TDataSet *DataSet) {
    QStringList names;
    if (!DataSet)
        return names;
    // Existing field objects win over definitions: a dataset with 2 fields made from a table of 10
    // columns yields 2 names.
    if (DataSet->FieldCount() > 0) {
        DataSet->GetFieldNames(names);
        return names;
    }
    // Without fields the names come from the definitions, which these two classes are asked to
    // update first. Other dataset classes give whatever definitions they already hold. An update
    // may throw, and RefreshTree catches that.
    if (auto *fib = dynamic_cast<TFIBCustomDataSet *>(DataSet))
        fib->UpdateFieldDefs();
    else if (auto *dbf = dynamic_cast<TDbf *>(DataSet))
        dbf->UpdateFieldDefs();
    for (Integer i = 0; i < DataSet->FieldDefs().Count(); ++i)
        names << DataSet->FieldDefs().Items(i).Name();
    return names;
}

const QString &TDBCtrlServis__Form::FormText() {
    static const QString text = QStringLiteral(R"(object DBCtrlServis__Form: TDBCtrlServis__Form
  Left = 0
  Top = 0
  BorderStyle = bsSizeToolWin
  Caption = 'Поля базы данных'
  ClientHeight = 461
  ClientWidth = 217
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'Tahoma'
  Font.Style = []
  OldCreateOrder = False
  Position = poDesktopCenter
  OnClose = FormClose
  OnShow = FormShow
  PixelsPerInch = 96
  TextHeight = 13
  object TreeView1: TTreeView
    Left = 0
    Top = 0
    Width = 217
    Height = 345
    Align = alClient
    DragMode = dmAutomatic
    Indent = 19
    ReadOnly = True
    RowSelect = True
    SortType = stText
    TabOrder = 0
  end
  object Panel1: TPanel
    Left = 0
    Top = 345
    Width = 217
    Height = 116
    Align = alBottom
    BevelOuter = bvNone
    TabOrder = 1
    object RadioGroup1: TRadioGroup
      Left = 4
      Top = 2
      Width = 209
      Height = 79
      Anchors = [akLeft, akTop, akRight]
      Caption = 'Улементы управления'
      Columns = 2
      ItemIndex = 0
      Items.Strings = (
        'DBEdit'
        'DBComboBox'
        'DBText'
        'ButtonDBEdit'
        'DBCheckBox'
        'DBListBox')
      TabOrder = 0
    end
    object Button1: TButton
      Left = 4
      Top = 86
      Width = 100
      Height = 25
      Caption = 'Обновить'
      TabOrder = 1
      OnClick = Button1Click
    end
    object Button2: TButton
      Left = 113
      Top = 86
      Width = 100
      Height = 25
      Anchors = [akTop, akRight]
      Cancel = True
      Caption = 'Закрыть'
      TabOrder = 2
      OnClick = Button2Click
    end
  end
end
)");
    return text;
}

TDBCtrlServis__Form::TDBCtrlServis__Form(TComponent *AOwner) : TForm(AOwner) {
    PreparePalette();
    DBCtrlServis__Form = this;
}

TDBCtrlServis__Form::~TDBCtrlServis__Form() {
    // All links are undone while the child controls still exist, since they are destroyed later by
    // the base class. A source or designer that outlives the form then no longer notifies it.
    ForgetSources();
    SetDesigner(nullptr);
    LeaveProjectWindow();
    if (DBCtrlServis__Form == this)
        DBCtrlServis__Form = nullptr;
}

void TDBCtrlServis__Form::SetDesigner(TFormDesigner *Value) {
    if (Value == FDesigner)
        return;
    // The old designer is released before the new one is watched, so only the current one reports
    // its end here.
    if (FDesigner)
        FDesigner->RemoveFreeNotification(this);
    FDesigner = Value;
    if (FDesigner)
        FDesigner->FreeNotification(this);
}

void TDBCtrlServis__Form::Notification(TComponent *AComponent, TOperation Operation) {
    TForm::Notification(AComponent, Operation);
    if (Operation != opRemove || !AComponent)
        return;
    if (AComponent == FDesigner)
        FDesigner = nullptr;
    // LeaveProjectWindow compares against TreeView1, so it must run before that pointer is
    // cleared; afterwards it would do nothing.
    if (AComponent == TreeView1 || AComponent == RadioGroup1) {
        LeaveProjectWindow();
        if (AComponent == TreeView1)
            TreeView1 = nullptr;
        else
            RadioGroup1 = nullptr;
    }
    // Only listed sources have root nodes. Those are searched from the last to the first, because
    // deleting a node shifts the indexes after it.
    auto it = std::find(FSources.begin(), FSources.end(), AComponent);
    if (it == FSources.end())
        return;
    FSources.erase(it);
    // The nodes of a data source that is gone go with it: a drop never reaches a freed source.
    if (TreeView1)
        for (Integer i = TreeView1->Items()->RootCount() - 1; i >= 0; --i)
            if (TreeView1->Items()->Root(i)->Data() == AComponent)
                TreeView1->Items()->Delete(TreeView1->Items()->Root(i));
}

void TDBCtrlServis__Form::LeaveProjectWindow() {
    // The project window's drops read this palette's tree and kind; they stop before either goes.
    if (DesProjectForm && TreeView1 && DesProjectForm->DBFieldsTree == TreeView1) {
        // Both pointers are cleared together, and only when the window is using this form's tree,
        // so another palette's link is left alone.
        DesProjectForm->DBFieldsTree = nullptr;
        DesProjectForm->DBFieldsKind = nullptr;
    }
}

void TDBCtrlServis__Form::ForgetSources() {
    // Sources stay alive here; only the request to be told of their end is withdrawn.
    for (TDataSource *s : FSources)
        s->RemoveFreeNotification(this);
    FSources.clear();
}

void TDBCtrlServis__Form::RefreshTree() {
    if (!TreeView1)
        return;
    TTreeNodes *nodes = TreeView1->Items();
    nodes->BeginUpdate();
    // Old nodes carry source pointers in Data, so they go before the notifications that guard
    // those pointers are given up.
    nodes->Clear();
    ForgetSources();
    if (FDesigner)
        for (TComponent *module : FDesigner->Modules()) {
            for (Integer i = 0; i < module->ComponentCount(); ++i) {
                auto *source = dynamic_cast<TDataSource *>(module->Components(i));
                // A source with no dataset has no fields to offer and is left out.
                if (!source || !source->DataSet())
                    continue;
                QStringList fields;
                try {
                    fields = DataSetFieldNames(source->DataSet());
                } catch (...) {
                    // A dataset that cannot give its fields leaves its source out; the others are still listed.
                    continue;
                }
                const QString owner = source->Owner() ? source->Owner()->Name() : QString();
                // Root text has the form owner.source, such as DataModule1.DataSource1. The source
                // pointer kept in Data is what Notification later compares to find the node.
                TTreeNode *node = nodes->AddObject(nullptr, owner + QLatin1Char('.') + source->Name(), source);
                node->SetImageIndex(kSourcePicture);
                node->SetSelectedIndex(kSourcePicture);
                for (const QString &f : fields) {
                    TTreeNode *child = nodes->AddChild(node, f);
                    child->SetImageIndex(kFieldPicture);
                    child->SetSelectedIndex(kFieldPicture);
                }
                // Reached only for sources that got a node, so FSources and the roots of the tree
                // match.
                source->FreeNotification(this);
                FSources.push_back(source);
            }
            TreeView1->AlphaSort(true);
        }
    nodes->EndUpdate();
}

void TDBCtrlServis__Form::FormShow(TObject *) { RefreshTree(); }

// Closing destroys the form instead of hiding it, so the destructor's clean-up runs after every
// close.
void TDBCtrlServis__Form::FormClose(TObject *, TCloseAction &Action) { Action = caFree; }

void TDBCtrlServis__Form::Button1Click(TObject *) { RefreshTree(); }

void TDBCtrlServis__Form::Button2Click(TObject *) { Close(); }
