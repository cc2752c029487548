// Every parameter type of the events the engine relays to scripts can be named in a handler's header, and the
// objects handed to such handlers are usable through their members.
#include "tests/platform/script/ScriptTestUtil.h"

#include "platform/scriptlib/ScriptClasses.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Forms.h"

#include <gtest/gtest.h>

namespace {

// Checks that scripts can declare and use the types that event handlers receive. A table of
// handler headers is compiled row by row, each in a small program with an empty main block.
// Further tests read and write records, enumerations and exceptions inside a script, then build a
// real tree and list in C++ and pass their nodes and items to script procedures by name. Those
// procedures are called after Compile, without running the main block, and their edits are checked
// both in the script's output and in the C++ objects.
struct HandlerCase {
    // Used only in the failure message, to tell which row did not compile; the script never sees
    // it.
    const char *Event;
    const char *Header; // the handler's header as a user writes it
};

// A header is written without its closing semicolon, because the test adds one. Two rows,
// THelpEvent and TCompareFieldValues, are functions and the others are procedures; the test tells
// them apart by the first word.
const HandlerCase kHandlers[] = {
    {"TNotifyEvent", "procedure H(Sender: TObject)"},
    {"TDataSetNotifyEvent", "procedure H(DataSet: TDataSet)"},
    {"TTVExpandedEvent", "procedure H(Sender: TObject; Node: TTreeNode)"},
    {"TTVChangingEvent", "procedure H(Sender: TObject; Node: TTreeNode; var AllowChange: Boolean)"},
    {"TTVCompareEvent", "procedure H(Sender: TObject; Node1, Node2: TTreeNode; Data: Integer; var Compare: Integer)"},
    {"TTVEditedEvent", "procedure H(Sender: TObject; Node: TTreeNode; var S: string)"},
    {"TLVChangeEvent", "procedure H(Sender: TObject; Item: TListItem; Change: TItemChange)"},
    {"TLVChangingEvent",
     "procedure H(Sender: TObject; Item: TListItem; Change: TItemChange; var AllowChange: Boolean)"},
    {"TLVCompareEvent", "procedure H(Sender: TObject; Item1, Item2: TListItem; Data: Integer; var Compare: Integer)"},
    {"TLVEditedEvent", "procedure H(Sender: TObject; Item: TListItem; var S: string)"},
    {"TLVSelectItemEvent", "procedure H(Sender: TObject; Item: TListItem; Selected: Boolean)"},
    {"TLVSubItemImageEvent",
     "procedure H(Sender: TObject; Item: TListItem; SubItem: Integer; var ImageIndex: Integer)"},
    {"TFieldNotifyEvent", "procedure H(Sender: TField)"},
    {"TCanResizeEvent", "procedure H(Sender: TObject; var NewWidth, NewHeight: Integer; var Resize: Boolean)"},
    {"TCloseEvent", "procedure H(Sender: TObject; var Action: TCloseAction)"},
    {"TCloseQueryEvent", "procedure H(Sender: TObject; var CanClose: Boolean)"},
    {"TConstrainedResizeEvent", "procedure H(Sender: TObject; var MinWidth, MinHeight, MaxWidth, MaxHeight: Integer)"},
    {"TContextPopupEvent", "procedure H(Sender: TObject; MousePos: TPoint; var Handled: Boolean)"},
    {"TDockDropEvent", "procedure H(Sender: TObject; Source: TDragDockObject; X, Y: Integer)"},
    {"TDockOverEvent",
     "procedure H(Sender: TObject; Source: TDragDockObject; X, Y: Integer; State: TDragState; var Accept: Boolean)"},
    {"TDragDropEvent", "procedure H(Sender, Source: TObject; X, Y: Integer)"},
    {"TDragOverEvent", "procedure H(Sender, Source: TObject; X, Y: Integer; State: TDragState; var Accept: Boolean)"},
    {"TEndDragEvent", "procedure H(Sender, Target: TObject; X, Y: Integer)"},
    {"TGetSiteInfoEvent", "procedure H(Sender: TObject; DockClient: TControl; var InfluenceRect: TRect; "
                          "MousePos: TPoint; var CanDock: Boolean)"},
    {"THelpEvent", "function H(Command: Word; Data: Longint; var CallHelp: Boolean): Boolean"},
    {"TKeyEvent", "procedure H(Sender: TObject; var Key: Word; Shift: TShiftState)"},
    {"TKeyPressEvent", "procedure H(Sender: TObject; var Key: Char)"},
    {"TMouseEvent", "procedure H(Sender: TObject; Button: TMouseButton; Shift: TShiftState; X, Y: Integer)"},
    {"TMouseMoveEvent", "procedure H(Sender: TObject; Shift: TShiftState; X, Y: Integer)"},
    {"TMouseWheelEvent", "procedure H(Sender: TObject; Shift: TShiftState; WheelDelta: Integer; MousePos: TPoint; "
                         "var Handled: Boolean)"},
    {"TMouseWheelUpDownEvent",
     "procedure H(Sender: TObject; Shift: TShiftState; MousePos: TPoint; var Handled: Boolean)"},
    {"TShortCutEvent", "procedure H(var Msg: TWMKey; var Handled: Boolean)"},
    {"TStartDockEvent", "procedure H(Sender: TObject; var DragObject: TDragDockObject)"},
    {"TUnDockEvent", "procedure H(Sender: TObject; Client: TControl; NewTarget: TWinControl; var Allow: Boolean)"},
    {"TEndTrEvent", "procedure H(EndingTR: TFIBTransaction; Action: TTransactionAction; Force: Boolean)"},
    {"TOnFetchRecord", "procedure H(FromQuery: TFIBQuery; RecordNumber: Integer; var StopFetching: Boolean)"},
    {"TFIBAfterUpdateRecordEvent",
     "procedure H(DataSet: TFIBCustomDataSet; UpdateKind: TUpdateKind; var Resume: Boolean)"},
    {"TOnApplyDefaultValue", "procedure H(DataSet: TDataSet; Field: TField; var Applied: Boolean)"},
    {"TOnGetSQLTextProc", "procedure H(DataSet: TFIBCustomDataSet; var SQLText: string)"},
    {"TCompareFieldValues", "function H(Field: TField; const S1, S2: Variant): Integer"},
    {"TDataSetErrorEvent", "procedure H(DataSet: TDataSet; E: EDatabaseError; var Action: TDataAction)"},
    {"TFilterRecordEvent", "procedure H(DataSet: TDataSet; var Accept: Boolean)"},
    {"TLockErrorEvent", "procedure H(DataSet: TDataSet; LockError: TLockStatus; var ErrorMessage: string; "
                        "var Action: TDataAction)"},
    {"TMeasureItemEvent", "procedure H(Control: TWinControl; Index: Integer; var Height: Integer)"},
    {"TFIBUpdateErrorEvent", "procedure H(DataSet: TDataSet; E: EFIBError; UpdateKind: TUpdateKind; "
                             "var UpdateAction: TFIBUpdateAction)"},
    {"TFIBUpdateRecordEvent",
     "procedure H(DataSet: TDataSet; UpdateKind: TUpdateKind; var UpdateAction: TFIBUpdateAction)"},
    {"TDetailEvent", "procedure H(const ParName: String; var ParValue: Variant)"},
    {"TFunctionEvent", "procedure H(const Name: String; p1, p2, p3: Variant; var Val: Variant)"},
    {"TSIBAlertEvent", "procedure H(Sender: TObject; EventName: string; EventCount: Integer)"},
    {"TOnFIBErrorEvent",
     "procedure H(Sender: TObject; ErrorValue: EFIBError; KindIBError: TKindIBError; var DoRaise: Boolean)"},
    {"TOnSQLScriptExecError", "procedure H(Sender: TObject; StatementNo: Integer; Line: Integer; Statement: TStrings; "
                              "SQLCode: Integer; const Msg: string; var doRollBack: Boolean; var Stop: Boolean)"},
    {"TTabChangingEvent", "procedure H(Sender: TObject; var AllowChange: Boolean)"},
    {"TTabGetImageEvent", "procedure H(Sender: TObject; TabIndex: Integer; var ImageIndex: Integer)"},
};

// Late binding is off: every type must be registered, not found through the class registry.
TEST(ScriptEventTypes, EveryRelayedEventSignatureCompiles) {
    for (const HandlerCase &c : kHandlers) {
        const QString header = QString::fromLatin1(c.Header);
        // The comparison is case-sensitive, so a function's row must start with "function" in
        // lower case, or it is given the empty body of a procedure.
        const bool isFunction = header.startsWith(QLatin1String("function"));
        // For a procedure the text becomes "header; begin end; begin end.". A function gets
        // "Result := Result" as its body, which fits whatever type it returns: Boolean for
        // THelpEvent, Integer for TCompareFieldValues. A fresh ScriptRun for each row lets each
        // program call its handler H without a clash.
        ScriptRun run(header + QStringLiteral("; begin ") +
                      (isFunction ? QStringLiteral("Result := Result ") : QString()) +
                      QStringLiteral("end; begin end."));
        // An expectation and not an assertion, so the loop goes on after a failure and one run
        // reports every header that does not compile.
        EXPECT_TRUE(run.Compile()) << c.Event << ": " << run.Error.toStdString();
    }
}

// Reads and writes record fields, prints the ordinals of enumeration names, and raises a database
// exception, all in a single program. An ordinal depends on a name's place in its enumeration, so
// inserting a value before one of these names changes the output.
TEST(ScriptEventTypes, EnumerationsRecordsAndExceptionClasses) {
    ScriptRun run(QStringLiteral(
        "var P: TPoint; R: TRect; M: TWMKey; C: TItemChange; A: TNodeAttachMode; D: TDragState; "
        "begin P.X := 3; P.Y := 4; R.Left := P.X; R.Bottom := P.Y * 10; M.CharCode := 13; "
        "Print(R.Left + R.Bottom); Print(M.CharCode); C := ctState; A := naAddChild; D := dsDragMove; "
        "Print(Ord(C)); Print(Ord(A)); Print(Ord(D)); Print(Ord(dkDock)); Print(Ord(daRetry)); Print(Ord(ukDelete)); "
        "Print(Ord(uaApplied)); Print(Ord(lsUnknownError)); Print(Ord(TACommitRetaining)); Print(Ord(keOther)); "
        "try raise EFIBError.Create(-1, 'db down', nil) except on E: EDatabaseError do Print(E.ClassName + ': ' + E.Message) "
        "end end."));
    // R.Left is 3 and R.Bottom is 4 * 10, hence 43, followed by the key code 13. The next ten
    // numbers are the ordinals in the order printed, from ctState = 2 to keOther = 7. The last
    // part shows that a handler for EDatabaseError also catches EFIBError, while E.ClassName still
    // gives the class that was raised.
    EXPECT_EQ(run.Run(), QStringLiteral("43|13|2|2|2|1|2|2|5|4|3|7|EFIBError: db down"));
}

// A handler receives a tree node or list item and works with it through the class's members.
TEST(ScriptEventTypes, TreeNodesAndListItemsThroughTheirMembers) {
    // Declared before the script run, so the form, with the controls created on it, is destroyed
    // after the script that was handed its nodes and items.
    TForm form(nullptr);
    auto *tree = new TTreeView(&form);
    tree->SetParent(&form);
    // The tree starts as "root" with one child "a". The script's counts and indexes rest on this:
    // the child it adds becomes index 1 under root and the third node of the whole tree.
    TTreeNode *root = tree->Items()->Add(nullptr, QStringLiteral("root"));
    tree->Items()->AddChild(root, QStringLiteral("a"));
    auto *list = new TListView(&form);
    list->SetParent(&form);
    TListItem *li = list->Items()->Add();
    li->SetCaption(QStringLiteral("first"));
    li->SubItems()->Add(QStringLiteral("sub"));
    list->Columns()->Add()->SetCaption(QStringLiteral("Name"));

    // Three procedures and an empty main block. Each takes its objects as parameters, so the
    // script needs no global name for the tree or the list. From a node or item, Owner leads back
    // to the collection it belongs to, and that is how a handler adds siblings and children.
    ScriptRun run(QStringLiteral(
        "procedure TVChange(Sender: TObject; Node: TTreeNode); var N: TTreeNode; "
        "begin Print(Node.Text + '/' + IntToStr(Node.Count) + '/' + Node.Item[0].Text); "
        "N := Node.Owner.AddChild(Node, 'b'); Print(N.Parent.Text + ' ' + IntToStr(N.Level) + ' ' + "
        "IntToStr(N.Index)); "
        "Node.Item[0].Text := 'a2'; Print(Node.GetFirstChild.GetNextSibling.Text); Print(Node.Owner.Count); "
        "Print(Node.Owner[2].Text) end; "
        "procedure LVChange(Sender: TObject; Item: TListItem; Change: TItemChange); "
        "begin Print(Item.Caption + ' ' + Item.SubItems[0] + ' ' + IntToStr(Ord(Change))); Item.Caption := 'renamed'; "
        "Item.Owner.Add.Caption := 'second'; Print(Item.Owner.Count); Print(Item.Owner[1].Caption) end; "
        "procedure Columns(Cols: TListColumns); begin Print(Cols[0].Caption); Cols.Add.Width := 70; "
        "Print(Cols[1].Width) end; "
        "begin end."));
    // The procedures can be called only once the script has compiled, so a failure here ends the
    // test before the first CallFunction.
    ASSERT_TRUE(run.Compile()) << run.Error.toStdString();
    run.Script->CallFunction(QStringLiteral("TVChange"), {fsObjectValue(tree), fsObjectValue(root)});
    // The enumeration argument is passed as its plain ordinal: 1 arrives as Change, and
    // Ord(Change) prints it as 1 again.
    run.Script->CallFunction(QStringLiteral("LVChange"), {fsObjectValue(list), fsObjectValue(li), TfsValue(1)});
    run.Script->CallFunction(QStringLiteral("Columns"), {fsObjectValue(list->Columns())});
    // The output gathers over the three calls, so their order matters. TVChange gives "root/1/a",
    // then "root 1 1" for the new node's parent, level and index, then "b", the node count 3 and
    // "b" again as Owner[2]. LVChange gives "first sub 1", the item count 2 and "second". Columns
    // gives "Name" and the width 70.
    EXPECT_EQ(run.Output.join(QLatin1Char('|')),
              QStringLiteral("root/1/a|root 1 1|b|3|b|first sub 1|2|second|Name|70"));
    // Read from C++, to show that the script changed the real node and not a copy. The added "b"
    // comes after it, so index 0 is still the node that was "a".
    EXPECT_EQ(root->Item(0)->Text(), QStringLiteral("a2"));
    EXPECT_EQ(li->Caption(), QStringLiteral("renamed"));
}

// Reading a member of a nil object must end in an exception that C++ can catch. The parameter has
// a declared class, so the program compiles and the failure comes only when Node.Text is
// evaluated.
TEST(ScriptEventTypes, ANilNodeIsAScriptError) {
    ScriptRun run(QStringLiteral("procedure P(Node: TTreeNode); begin Print(Node.Text) end; begin end."));
    ASSERT_TRUE(run.Compile()) << run.Error.toStdString();
    // The script has no try block, so the exception leaves the procedure and reaches the caller of
    // CallFunction.
    EXPECT_THROW(run.Script->CallFunction(QStringLiteral("P"), {TfsValue::Object(nullptr)}), EAccessViolation);
}

} // namespace
