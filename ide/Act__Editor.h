#pragma once
// Act__Editor: the action list editor, a tool window listing a designed action list's actions, adding plain and
// standard window actions, deleting them, and showing the clicked one in the inspector.
#include "platform/vcl/Forms.h"

class TCustomActionList;
class TContainedAction;
class TCustomInspector;
class TListBox;
class TPanel;
class TSpeedButton;

class TAct__Form__Editor : public TForm {
    QV_OBJECT(TAct__Form__Editor, TForm)
public:
    explicit TAct__Form__Editor(TComponent *AOwner);
    ~TAct__Form__Editor() override;

    TPanel *Panel1 = nullptr;
    TSpeedButton *SpeedButton1 = nullptr; // "Add"
    TSpeedButton *SpeedButton2 = nullptr; // "Delete"
    TPanel *Panel2 = nullptr;             // "Стандартные"
    TListBox *ListBox2 = nullptr;         // the standard actions
    TListBox *ListBox1 = nullptr;         // the list's actions

    // Published handlers.
    void FormClose(TObject *Sender, TCloseAction &Action);
    void SpeedButton1Click(TObject *Sender);
    void SpeedButton2Click(TObject *Sender);
    void ListBox1Click(TObject *Sender);
    void ListBox1DragOver(TObject *Sender, TObject *Source, Integer X, Integer Y, TDragState State, bool &Accept);
    void ListBox1DragDrop(TObject *Sender, TObject *Source, Integer X, Integer Y);
    void ListBox2DblClick(TObject *Sender);
    void ListBox2MouseDown(TObject *Sender, TMouseButton Button, TShiftState Shift, Integer X, Integer Y);

    void SetActionList(TCustomActionList *List);
    void SetInspector(TCustomInspector *Value);
    // The selected line shows its action's name again (after a rename in the inspector).
    void RefreshSelectedName();
    // A standard action of the selected ListBox2 line, appended to the list.
    void AddStandardAction();
    void AddAction();
    void DeleteAction();

    TCustomActionList *ActionList() const { return FActionList; }
    TCustomInspector *Inspector() const { return FInspector; }
    TContainedAction *SelectedAction() const;

    static const QString &FormText();

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    void Append(TContainedAction *Action, const QString &Base);
    TCustomActionList *FActionList = nullptr;
    TCustomInspector *FInspector = nullptr;
    bool FClosing = false;
};

// The open action list editor, or nil.
extern TAct__Form__Editor *Act__Form__Editor;

// Opens the editor for List (made once, owned by Owner), its inspector set when it is made.
TAct__Form__Editor *OpenActionListEditor(TComponent *Owner, TCustomInspector *Inspector, TCustomActionList *List);
