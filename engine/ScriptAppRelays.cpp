// The engine's own relays: every event type that no relay object serves. Each is bound only for the one event type
// it is written for.
#include "engine/ScriptApp.h"

#include "platform/fib/FIBQuery.h"
#include "platform/fib/SIBEventAlerter.h"
#include "controls/ExDDBGrid.h"
#include "platform/fib/pFIBScripter.h"
#include "platform/report/Report.h"
#include "platform/scriptlib/ScriptClasses.h"
#include "platform/script/ScriptVariant.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/StdCtrls.h"

namespace {

// An exception argument: the script sees it as an instance of its own exception class.
TfsValue ExceptionValue(Exception *E) {
    // A nil exception still yields a value, an object holding nil, so the arguments pushed after
    // it keep their positions: in DataSetErrorRelay the action stays number 2.
    if (!E)
        return TfsValue::Object(nullptr);
    TfsScript *g = fsGlobalUnit();
    // The class is picked from the most exact to the most general: the exception's own class name
    // first, then EDatabaseError for its descendants, then Exception. A database error whose own
    // class the script does not know is thus still seen as an EDatabaseError, and any other
    // unknown one as a plain Exception.
    TfsClassVariable *cls = g->FindClass(E->ClassName());
    if (!cls && E->InheritsFrom(QStringLiteral("EDatabaseError")))
        cls = g->FindClass(QStringLiteral("EDatabaseError"));
    // This also catches a database error when EDatabaseError itself is not registered, because the
    // lookup above then leaves cls nil.
    if (!cls)
        cls = g->FindClass(QStringLiteral("Exception"));
    return TfsValue::Object(E, cls);
}

// Taking an int lets a plain enumeration convert implicitly, so a script gets its ordinal. Relays
// that hand an enumeration back cast the integer to the enumeration type again.
TfsValue Ord(int V) {
    return TfsValue(V);
}

// Shared body of the four transaction events, which have the same parameters. EventName alone
// tells them apart: it is the key under which the bound procedure is looked up.
void TransactionRelay(TFIBTransaction *EndingTR, TTransactionAction Action, bool Force, const char *EventName) {
    if (!EndingTR)
        return;
    TRelayCall call(EndingTR, QLatin1String(EventName));
    if (!call)
        return;
    call << EndingTR << Ord(Action) << TfsValue(Force);
    // Call is enough here because the parameters go in by value. Relays with a parameter to hand
    // back use CallBack and then read the arguments by number.
    call.Call();
}

// Shared body of the two fetch events. Without a bound procedure it returns early and StopFetching
// keeps the value the query passed in.
void FetchRelay(TFIBQuery *FromQuery, Integer RecordNumber, bool &StopFetching, const char *EventName) {
    if (!FromQuery)
        return;
    TRelayCall call(FromQuery, QLatin1String(EventName));
    if (!call)
        return;
    call << FromQuery << TfsValue(RecordNumber) << TfsValue(StopFetching);
    call.CallBack();
    // Arguments are numbered from 0 in the order they were pushed: FromQuery is 0, RecordNumber 1,
    // StopFetching 2. Pushing them in another order would read back the wrong one.
    StopFetching = call.Bool(2);
}

// Shared body of the delete, edit, get-record and post error events. The action goes in with the
// dataset's proposed value, so a procedure that leaves it alone returns that same value.
void DataSetErrorRelay(TDataSet *DataSet, EDatabaseError *E, TDataAction &Action, const char *EventName) {
    if (!DataSet)
        return;
    TRelayCall call(DataSet, QLatin1String(EventName));
    if (!call)
        return;
    call << DataSet << ExceptionValue(E) << Ord(Action);
    call.CallBack();
    Action = TDataAction(call.Int(2));
}

// Shared body of OnKeyDown and OnKeyUp. Key goes both ways; a script that sets it to 0 hands 0
// back to the control, which in the VCL marks the key as handled.
void KeyRelay(TObject *Sender, Word &Key, TShiftState Shift, const char *EventName) {
    if (!Sender)
        return;
    TRelayCall call(Sender, QLatin1String(EventName));
    if (!call)
        return;
    // Key becomes an int and the shift state a 64-bit integer holding the set's bits. Only Key is
    // read back, as Shift is a by-value parameter.
    call << Sender << TfsValue(int(Key)) << TfsValue(Int64(Shift.Bits()));
    call.CallBack();
    Key = Word(call.Int(1));
}

// Shared body of OnMouseDown and OnMouseUp. The event has no parameter to return, so whatever the
// script does to its arguments stays in the script.
void MouseRelay(TObject *Sender, TMouseButton Button, TShiftState Shift, Integer X, Integer Y, const char *EventName) {
    if (!Sender)
        return;
    TRelayCall call(Sender, QLatin1String(EventName));
    if (!call)
        return;
    call << Sender << Ord(Button) << TfsValue(Int64(Shift.Bits())) << TfsValue(X) << TfsValue(Y);
    call.Call();
}

// The error handler whose OnFIBErrorEvent is looked up: the first handler owned by the owner of the failing
// component's database (the dataset's or query's, or the database that failed itself), so each module's errors reach
// its own procedure; a handler passed as the sender (no failing component known) is its own.
TpFibErrorHandler *ErrorHandlerOf(TObject *Sender) {
    // This has to come before the database search: a handler is neither a dataset, a query nor a
    // database here, so it would end with db nil and no result.
    if (auto *handler = dynamic_cast<TpFibErrorHandler *>(Sender))
        return handler;
    TFIBDatabase *db = nullptr;
    if (auto *ds = dynamic_cast<TFIBCustomDataSet *>(Sender))
        db = ds->Database();
    else if (auto *q = dynamic_cast<TFIBQuery *>(Sender))
        db = q->Database();
    else
        db = dynamic_cast<TFIBDatabase *>(Sender);
    // A sender of another kind, a component with no database and a database with no owner all end
    // here with nil.
    TComponent *owner = db ? db->Owner() : nullptr;
    if (!owner)
        return nullptr;
    // The owner's component order decides: with handlers at positions 3 and 7, the one at 3 is
    // returned. It is returned even if no procedure is bound to it, unlike in ReportWithHandler,
    // which passes over reports without a procedure.
    for (int i = 0; i < owner->ComponentCount(); ++i)
        if (auto *handler = dynamic_cast<TpFibErrorHandler *>(owner->Components(i)))
            return handler;
    return nullptr;
}

// The report whose handler of EventName the report events use: searched among the application's components and
// the components each of them owns, in order; the first report that names a procedure wins. Forms made with
// another owner are not the application's and are not searched.
TfrReport *ReportWithHandler(const TScriptApp *App, const QString &EventName) {
    if (!Application)
        return nullptr;
    // Gives the component back as a report only if it is one and has a procedure for the event.
    // For any other component the cast gives nil and the event map is not consulted.
    auto names = [App, &EventName](TComponent *C) {
        auto *r = dynamic_cast<TfrReport *>(C);
        return r && !App->FindEventHandler(r, EventName).isEmpty() ? r : nullptr;
    };
    // A component is tried first, then what it owns, and only then the next one. If component 0 is
    // a form owning report A and component 1 is report B, A is asked before B. The search stops at
    // this second level, so a report owned by something inside the form is not reached.
    for (Integer i = 0; i < Application->ComponentCount(); ++i) {
        TComponent *c = Application->Components(i);
        if (TfrReport *r = names(c))
            return r;
        for (Integer j = 0; j < c->ComponentCount(); ++j)
            if (TfrReport *r = names(c->Components(j)))
                return r;
    }
    return nullptr;
}

} // namespace

// Shows the pattern the relays with by-reference parameters follow: push the caller's current
// values, run the procedure, copy the results back by number. If the procedure changes nothing,
// the same values come back, and if none is bound, the references are not touched.
void TScriptApp::OnCanResize(TObject *Sender, Integer &NewWidth, Integer &NewHeight, bool &Resize) {
    if (!Sender)
        return;
    TRelayCall call(Sender, QStringLiteral("OnCanResize"));
    if (!call)
        return;
    call << Sender << TfsValue(NewWidth) << TfsValue(NewHeight) << TfsValue(Resize);
    call.CallBack();
    // Sender is argument 0, so the by-reference parameters start at 1.
    NewWidth = call.Int(1);
    NewHeight = call.Int(2);
    Resize = call.Bool(3);
}

void TScriptApp::OnClose(TObject *Sender, TCloseAction &Action) {
    if (!Sender)
        return;
    TRelayCall call(Sender, QStringLiteral("OnClose"));
    if (!call)
        return;
    call << Sender << Ord(Action);
    call.CallBack();
    // The close action travels as its ordinal and is turned back into the enumeration here, so the
    // script works with the same numbers as the declaration of TCloseAction.
    Action = TCloseAction(call.Int(1));
}

// CanClose goes in with the caller's answer, so a procedure that says nothing about closing leaves
// that answer standing.
void TScriptApp::OnCloseQuery(TObject *Sender, bool &CanClose) {
    if (!Sender)
        return;
    TRelayCall call(Sender, QStringLiteral("OnCloseQuery"));
    if (!call)
        return;
    call << Sender << TfsValue(CanClose);
    call.CallBack();
    CanClose = call.Bool(1);
}

void TScriptApp::OnConstrainedResize(TObject *Sender, Integer &MinWidth, Integer &MinHeight, Integer &MaxWidth,
                                     Integer &MaxHeight) {
    if (!Sender)
        return;
    TRelayCall call(Sender, QStringLiteral("OnConstrainedResize"));
    if (!call)
        return;
    // The limits are pushed as minimum width, minimum height, maximum width, maximum height and
    // read back below as 1 to 4. The two sequences must stay in step, or a minimum would end up in
    // a maximum.
    call << Sender << TfsValue(MinWidth) << TfsValue(MinHeight) << TfsValue(MaxWidth) << TfsValue(MaxHeight);
    call.CallBack();
    MinWidth = call.Int(1);
    MinHeight = call.Int(2);
    MaxWidth = call.Int(3);
    MaxHeight = call.Int(4);
}

// Handled keeps the caller's value even when the project binds a procedure to this event.
void TScriptApp::OnContextPopup(TObject *, TPoint, bool &) {}

// Source, X and Y are by-value parameters, so nothing is copied back after the call.
void TScriptApp::OnDockDrop(TObject *Sender, TDragDockObject *Source, Integer X, Integer Y) {
    if (!Sender)
        return;
    TRelayCall call(Sender, QStringLiteral("OnDockDrop"));
    if (!call)
        return;
    call << Sender << Source << TfsValue(X) << TfsValue(Y);
    call.Call();
}

void TScriptApp::OnDockOver(TObject *Sender, TDragDockObject *Source, Integer X, Integer Y, TDragState State,
                            bool &Accept) {
    if (!Sender)
        return;
    TRelayCall call(Sender, QStringLiteral("OnDockOver"));
    if (!call)
        return;
    call << Sender << Source << TfsValue(X) << TfsValue(Y) << Ord(State) << TfsValue(Accept);
    call.CallBack();
    // Accept is number 5, after Sender, Source, X, Y and State. State is not read back, since it
    // only informs the script.
    Accept = call.Bool(5);
}

// Passes the first four arguments of OnDragOver, but without State and Accept: a drop has no
// answer to give back.
void TScriptApp::OnDragDrop(TObject *Sender, TObject *Source, Integer X, Integer Y) {
    if (!Sender)
        return;
    TRelayCall call(Sender, QStringLiteral("OnDragDrop"));
    if (!call)
        return;
    call << Sender << Source << TfsValue(X) << TfsValue(Y);
    call.Call();
}

// The VCL raises this repeatedly while the mouse moves over a control, so a bound procedure runs
// often during one drag.
void TScriptApp::OnDragOver(TObject *Sender, TObject *Source, Integer X, Integer Y, TDragState State, bool &Accept) {
    if (!Sender)
        return;
    TRelayCall call(Sender, QStringLiteral("OnDragOver"));
    if (!call)
        return;
    call << Sender << Source << TfsValue(X) << TfsValue(Y) << Ord(State) << TfsValue(Accept);
    call.CallBack();
    Accept = call.Bool(5);
}

// Only Sender is checked. Target, which the VCL leaves nil when no site accepted the dock, is
// passed on as it is.
void TScriptApp::OnEndDock(TObject *Sender, TObject *Target, Integer X, Integer Y) {
    if (!Sender)
        return;
    TRelayCall call(Sender, QStringLiteral("OnEndDock"));
    if (!call)
        return;
    call << Sender << Target << TfsValue(X) << TfsValue(Y);
    call.Call();
}

// InfluenceRect and CanDock stay as the caller set them.
void TScriptApp::OnGetSiteInfo(TObject *, TControl *, TRect &, TPoint, bool &) {}

// Unlike the empty stubs, this one writes its reference parameter: CallHelp becomes true whatever
// came in, and the result is false. The event has no sender, so there is no component whose event
// map could be searched.
bool TScriptApp::OnHelp(Word, Integer, bool &CallHelp) {
    CallHelp = true;
    return false;
}

// OnKeyDown and OnKeyUp have the same event type, so the name passed to KeyRelay is what leads to
// the right procedure.
void TScriptApp::OnKeyDown(TObject *Sender, Word &Key, TShiftState Shift) {
    KeyRelay(Sender, Key, Shift, "OnKeyDown");
}
void TScriptApp::OnKeyUp(TObject *Sender, Word &Key, TShiftState Shift) {
    KeyRelay(Sender, Key, Shift, "OnKeyUp");
}

void TScriptApp::OnKeyPress(TObject *Sender, QChar &Key) {
    if (!Sender)
        return;
    TRelayCall call(Sender, QStringLiteral("OnKeyPress"));
    if (!call)
        return;
    // The character goes to the script as a string of length one, not as a number like the Key of
    // OnKeyDown, and is read back as a character for that reason.
    call << Sender << TfsValue(QString(Key));
    call.CallBack();
    Key = call.Char(1);
}

// The script knows this event as OnClick, so that name is looked up and not the method's. In the
// relay table the type TUDClickEvent tells it from other events called OnClick.
void TScriptApp::UDOnClick(TObject *Sender, TUDBtnType Button) {
    if (!Sender)
        return;
    TRelayCall call(Sender, QStringLiteral("OnClick"));
    if (!call)
        return;
    call << Sender << Ord(Button);
    call.Call();
}

// OnMouseDown and OnMouseUp differ only in the name given to MouseRelay, which selects the bound
// procedure.
void TScriptApp::OnMouseDown(TObject *Sender, TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    MouseRelay(Sender, Button, Shift, X, Y, "OnMouseDown");
}
void TScriptApp::OnMouseUp(TObject *Sender, TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    MouseRelay(Sender, Button, Shift, X, Y, "OnMouseUp");
}

// Does not go through MouseRelay because this event has no button: Shift is argument 1 here, where
// MouseRelay would put Button.
void TScriptApp::OnMouseMove(TObject *Sender, TShiftState Shift, Integer X, Integer Y) {
    if (!Sender)
        return;
    TRelayCall call(Sender, QStringLiteral("OnMouseMove"));
    if (!call)
        return;
    call << Sender << TfsValue(Int64(Shift.Bits())) << TfsValue(X) << TfsValue(Y);
    call.Call();
}

// The three wheel events leave Handled as the caller passed it, so a binding in the project has no
// influence on scrolling.
void TScriptApp::OnMouseWheel(TObject *, TShiftState, Integer, TPoint, bool &) {}
void TScriptApp::OnMouseWheelDown(TObject *, TShiftState, TPoint, bool &) {}
void TScriptApp::OnMouseWheelUp(TObject *, TShiftState, TPoint, bool &) {}
void TScriptApp::OnShortCut(TMessage &, bool &) {}

// DragObject is a reference to the caller's pointer. If the script leaves something other than nil
// in argument 1, that pointer is kept as it was and the script's value is not copied over it.
void TScriptApp::OnStartDock(TObject *Sender, TDragDockObject *&DragObject) {
    if (!Sender)
        return;
    TRelayCall call(Sender, QStringLiteral("OnStartDock"));
    if (!call)
        return;
    call << Sender << DragObject;
    call.CallBack();
    // The script may only clear the drag object: it can reach no other one, and any other value would be a stray
    // pointer.
    if (!call.Object(1))
        DragObject = nullptr;
}

// Client and NewTarget are passed for information only. Allow, number 3, is the single value taken
// back.
void TScriptApp::OnUnDock(TObject *Sender, TControl *Client, TWinControl *NewTarget, bool &Allow) {
    if (!Sender)
        return;
    TRelayCall call(Sender, QStringLiteral("OnUnDock"));
    if (!call)
        return;
    call << Sender << Client << NewTarget << TfsValue(Allow);
    call.CallBack();
    Allow = call.Bool(3);
}

// The four relays from here on share one event type, so their names in the relay table and in the
// event map must match the literals given to TransactionRelay.
void TScriptApp::AfterEndTransaction(TFIBTransaction *EndingTR, TTransactionAction Action, bool Force) {
    TransactionRelay(EndingTR, Action, Force, "AfterEndTransaction");
}
void TScriptApp::AfterEndUpdateTransaction(TFIBTransaction *EndingTR, TTransactionAction Action, bool Force) {
    TransactionRelay(EndingTR, Action, Force, "AfterEndUpdateTransaction");
}
void TScriptApp::BeforeEndTransaction(TFIBTransaction *EndingTR, TTransactionAction Action, bool Force) {
    TransactionRelay(EndingTR, Action, Force, "BeforeEndTransaction");
}
void TScriptApp::BeforeEndUpdateTransaction(TFIBTransaction *EndingTR, TTransactionAction Action, bool Force) {
    TransactionRelay(EndingTR, Action, Force, "BeforeEndUpdateTransaction");
}

// Before and after fetching differ only in the event name. Both let the script change StopFetching
// through FetchRelay.
void TScriptApp::AfterFetchRecord(TFIBQuery *FromQuery, Integer RecordNumber, bool &StopFetching) {
    FetchRelay(FromQuery, RecordNumber, StopFetching, "AfterFetchRecord");
}
void TScriptApp::BeforeFetchRecord(TFIBQuery *FromQuery, Integer RecordNumber, bool &StopFetching) {
    FetchRelay(FromQuery, RecordNumber, StopFetching, "BeforeFetchRecord");
}

void TScriptApp::AfterUpdateRecord(TFIBCustomDataSet *DataSet, TUpdateKind UpdateKind, bool &Resume) {
    if (!DataSet)
        return;
    TRelayCall call(DataSet, QStringLiteral("AfterUpdateRecord"));
    if (!call)
        return;
    // Resume crosses as the integer 1 or 0 and not as a boolean, so the line that reads it back
    // must use Int as well. Any nonzero result counts as true: 2 resumes just as 1 does.
    call << DataSet << Ord(UpdateKind) << TfsValue(Resume ? 1 : 0);
    call.CallBack();
    Resume = call.Int(2) != 0;
}

void TScriptApp::OnApplyDefaultValue(TDataSet *DataSet, TField *Field, bool &Applied) {
    if (!DataSet)
        return;
    TRelayCall call(DataSet, QStringLiteral("OnApplyDefaultValue"));
    if (!call)
        return;
    call << DataSet << Field << TfsValue(Applied);
    call.CallBack();
    Applied = call.Bool(2);
}

// The script gets the current query text and may replace it. A procedure that leaves the parameter
// alone returns the same text.
void TScriptApp::OnAskRecordCount(TFIBCustomDataSet *DataSet, QString &SQLText) {
    if (!DataSet)
        return;
    TRelayCall call(DataSet, QStringLiteral("OnAskRecordCount"));
    if (!call)
        return;
    call << DataSet << TfsValue(SQLText);
    call.CallBack();
    SQLText = call.Str(1);
}

// Gives 0, the usual result for equal values, for every pair without calling a script.
Integer TScriptApp::OnCompareFieldValues(TField *, const Variant &, const Variant &) {
    return 0;
}

// The four dataset error relays have one event type in common, and the literal passed on decides
// which of the dataset's procedures runs.
void TScriptApp::OnDeleteError(TDataSet *DataSet, EDatabaseError *E, TDataAction &Action) {
    DataSetErrorRelay(DataSet, E, Action, "OnDeleteError");
}
void TScriptApp::OnEditError(TDataSet *DataSet, EDatabaseError *E, TDataAction &Action) {
    DataSetErrorRelay(DataSet, E, Action, "OnEditError");
}
void TScriptApp::OnGetRecordError(TDataSet *DataSet, EDatabaseError *E, TDataAction &Action) {
    DataSetErrorRelay(DataSet, E, Action, "OnGetRecordError");
}
void TScriptApp::OnPostError(TDataSet *DataSet, EDatabaseError *E, TDataAction &Action) {
    DataSetErrorRelay(DataSet, E, Action, "OnPostError");
}

// A dataset raises this for the records it tests while filtering, so the cost of the script call
// is paid per record. Without a bound procedure Accept stays as the dataset set it.
void TScriptApp::OnFilterRecord(TDataSet *DataSet, bool &Accept) {
    if (!DataSet)
        return;
    TRelayCall call(DataSet, QStringLiteral("OnFilterRecord"));
    if (!call)
        return;
    call << DataSet << TfsValue(Accept);
    call.CallBack();
    Accept = call.Bool(1);
}

void TScriptApp::OnLockError(TDataSet *DataSet, TLockStatus LockError, QString &ErrorMessage, TDataAction &Action) {
    if (!DataSet)
        return;
    TRelayCall call(DataSet, QStringLiteral("OnLockError"));
    if (!call)
        return;
    call << DataSet << Ord(LockError) << TfsValue(ErrorMessage) << Ord(Action);
    call.CallBack();
    // Two values come back here, the message as number 2 and the action as number 3. LockError,
    // number 1, is input only.
    ErrorMessage = call.Str(2);
    Action = TDataAction(call.Int(3));
}

// The control takes the sender's place: its event map is searched and it becomes argument 0.
// Height goes in with the current height and comes back as number 2.
void TScriptApp::OnMeasureItem(TWinControl *Control, Integer Index, Integer &Height) {
    if (!Control)
        return;
    TRelayCall call(Control, QStringLiteral("OnMeasureItem"));
    if (!call)
        return;
    call << Control << TfsValue(Index) << TfsValue(Height);
    call.CallBack();
    Height = call.Int(2);
}

void TScriptApp::OnUpdateError(TDataSet *DataSet, EFIBError *E, TUpdateKind UpdateKind,
                               TFIBUpdateAction &UpdateAction) {
    if (!DataSet)
        return;
    TRelayCall call(DataSet, QStringLiteral("OnUpdateError"));
    if (!call)
        return;
    call << DataSet << ExceptionValue(E) << Ord(UpdateKind) << Ord(UpdateAction);
    call.CallBack();
    // Two enumerations are pushed, but only the last, number 3, is an answer. Number 2, the update
    // kind, tells the script which operation failed.
    UpdateAction = TFIBUpdateAction(call.Int(3));
}

void TScriptApp::OnUpdateRecord(TDataSet *DataSet, TUpdateKind UpdateKind, TFIBUpdateAction &UpdateAction) {
    if (!DataSet)
        return;
    TRelayCall call(DataSet, QStringLiteral("OnUpdateRecord"));
    if (!call)
        return;
    call << DataSet << Ord(UpdateKind) << Ord(UpdateAction);
    call.CallBack();
    // With no exception among the arguments the action is number 2 here, not 3 as in
    // OnUpdateError.
    UpdateAction = TFIBUpdateAction(call.Int(2));
}

// EventName is the name of the alert and goes to the script as an argument. The procedure is
// looked up under the fixed name OnEventAlert, so one procedure receives the alerts of a sender
// and tells them apart by this argument.
void TScriptApp::OnEventAlert(TObject *Sender, const QString &EventName, Integer EventCount) {
    if (!Sender)
        return;
    TRelayCall call(Sender, QStringLiteral("OnEventAlert"));
    if (!call)
        return;
    call << Sender << TfsValue(EventName) << TfsValue(EventCount);
    call.Call();
}

void TScriptApp::OnCellClick(ExDDBGrid::TColumn *Column) {
    // A nil column, or one without a grid, ends the relay, since the grid is what the procedure is
    // bound to.
    TExCustomDDBGrid *grid = Column ? Column->Grid() : nullptr;
    if (!grid)
        return;
    TRelayCall call(grid, QStringLiteral("OnCellClick"));
    if (!call)
        return;
    // The script procedure has the column as its only parameter. The grid served for the lookup
    // and is not passed.
    call << Column;
    call.Call();
}

// Has the same event type as OnCellClick, so the procedure is again found through the column's
// grid, under the other name.
void TScriptApp::OnTitleClick(ExDDBGrid::TColumn *Column) {
    TExCustomDDBGrid *grid = Column ? Column->Grid() : nullptr;
    if (!grid)
        return;
    TRelayCall call(grid, QStringLiteral("OnTitleClick"));
    if (!call)
        return;
    call << Column;
    call.Call();
}

void TScriptApp::OnFIBErrorEvent(TObject *Sender, EFIBError *ErrorValue, TKindIBError KindIBError, bool &DoRaise) {
    if (!Sender)
        return;
    // The lookup uses the error handler, but argument 0 below is still the original Sender, so the
    // script sees the component that failed and not the handler.
    TRelayCall call(ErrorHandlerOf(Sender), QStringLiteral("OnFIBErrorEvent"));
    if (!call)
        return;
    call << Sender << ExceptionValue(ErrorValue) << Ord(KindIBError) << TfsValue(DoRaise);
    call.CallBack();
    DoRaise = call.Bool(3);
}

void TScriptApp::OnExecuteError(TObject *Sender, Integer StatementNo, Integer Line, TStrings *Statement,
                                Integer SQLCode, const QString &Msg, bool &doRollBack, bool &Stop) {
    if (!Sender)
        return;
    TRelayCall call(Sender, QStringLiteral("OnExecuteError"));
    if (!call)
        return;
    call << Sender << TfsValue(StatementNo) << TfsValue(Line) << Statement << TfsValue(SQLCode) << TfsValue(Msg)
         << TfsValue(doRollBack) << TfsValue(Stop);
    call.CallBack();
    // After Sender, StatementNo, Line, Statement, SQLCode and Msg, numbers 0 to 5, the two answers
    // are 6 and 7. Inserting an argument before them means changing these numbers too.
    doRollBack = call.Bool(6);
    Stop = call.Bool(7);
}

// The procedure is looked up as OnChanging, the event's name in the project. The prefix Tab
// belongs only to the method and its row in the relay table.
void TScriptApp::TabOnChanging(TObject *Sender, bool &AllowChange) {
    if (!Sender)
        return;
    TRelayCall call(Sender, QStringLiteral("OnChanging"));
    if (!call)
        return;
    call << Sender << TfsValue(AllowChange);
    call.CallBack();
    AllowChange = call.Bool(1);
}

// As with TabOnChanging, the lookup name has no prefix. ImageIndex goes in with the caller's
// index, which remains if the script does not change it.
void TScriptApp::TabOnGetImageIndex(TObject *Sender, Integer TabIndex, Integer &ImageIndex) {
    if (!Sender)
        return;
    TRelayCall call(Sender, QStringLiteral("OnGetImageIndex"));
    if (!call)
        return;
    call << Sender << TfsValue(TabIndex) << TfsValue(ImageIndex);
    call.CallBack();
    ImageIndex = call.Int(2);
}

void TScriptApp::OnGetValue(const QString &ParName, Variant &ParValue) {
    // The report is searched again on each call and not remembered, so reports created or freed
    // between two calls are taken into account.
    TRelayCall call(ReportWithHandler(this, QStringLiteral("OnGetValue")), QStringLiteral("OnGetValue"));
    if (!call)
        return;
    call << TfsValue(ParName) << fsFromVariant(ParValue);
    call.CallBack();
    // With no sender the numbering starts at the name, so the value is number 1. Both directions
    // need converting, because the interpreter works with its own value type and the report with
    // Variant.
    ParValue = fsToVariant(call.Value(1));
}

// The three operands are by-value parameters and only Val is written back, as number 4. If no
// report has a procedure for the event, Val keeps what the caller passed.
void TScriptApp::OnUserFunction(const QString &Name, Variant p1, Variant p2, Variant p3, Variant &Val) {
    TRelayCall call(ReportWithHandler(this, QStringLiteral("OnUserFunction")), QStringLiteral("OnUserFunction"));
    if (!call)
        return;
    call << TfsValue(Name) << fsFromVariant(p1) << fsFromVariant(p2) << fsFromVariant(p3) << fsFromVariant(Val);
    call.CallBack();
    Val = fsToVariant(call.Value(4));
}

// ---------------------------------------------------------------------------------------------------------------

TMethod TScriptApp::OwnRelayFor(PTypeInfo EventType, const QString &EventName) {
    using G = TScriptApp;
    // Built once, on the first call, and shared afterwards: the rows hold no instance, which is
    // why this is passed separately to FindRelay. Rows carry both name and type since neither is
    // enough alone: OnKeyDown and OnKeyUp share TKeyEvent, while an OnClick can have different
    // types. A new relay needs a row here besides its method.
    static const std::vector<TRelayEntry> relays = {
        {"OnCanResize", TCanResizeEvent::TypeInfo(), &RelayMethod<TCanResizeEvent, &G::OnCanResize, G>},
        {"OnClose", TCloseEvent::TypeInfo(), &RelayMethod<TCloseEvent, &G::OnClose, G>},
        {"OnCloseQuery", TCloseQueryEvent::TypeInfo(), &RelayMethod<TCloseQueryEvent, &G::OnCloseQuery, G>},
        {"OnConstrainedResize", TConstrainedResizeEvent::TypeInfo(),
         &RelayMethod<TConstrainedResizeEvent, &G::OnConstrainedResize, G>},
        {"OnContextPopup", TContextPopupEvent::TypeInfo(), &RelayMethod<TContextPopupEvent, &G::OnContextPopup, G>},
        {"OnDockDrop", TDockDropEvent::TypeInfo(), &RelayMethod<TDockDropEvent, &G::OnDockDrop, G>},
        {"OnDockOver", TDockOverEvent::TypeInfo(), &RelayMethod<TDockOverEvent, &G::OnDockOver, G>},
        {"OnDragDrop", TDragDropEvent::TypeInfo(), &RelayMethod<TDragDropEvent, &G::OnDragDrop, G>},
        {"OnDragOver", TDragOverEvent::TypeInfo(), &RelayMethod<TDragOverEvent, &G::OnDragOver, G>},
        {"OnEndDock", TEndDragEvent::TypeInfo(), &RelayMethod<TEndDragEvent, &G::OnEndDock, G>},
        {"OnGetSiteInfo", TGetSiteInfoEvent::TypeInfo(), &RelayMethod<TGetSiteInfoEvent, &G::OnGetSiteInfo, G>},
        {"OnHelp", THelpEvent::TypeInfo(), &RelayMethod<THelpEvent, &G::OnHelp, G>},
        {"OnKeyDown", TKeyEvent::TypeInfo(), &RelayMethod<TKeyEvent, &G::OnKeyDown, G>},
        {"OnKeyUp", TKeyEvent::TypeInfo(), &RelayMethod<TKeyEvent, &G::OnKeyUp, G>},
        {"OnKeyPress", TKeyPressEvent::TypeInfo(), &RelayMethod<TKeyPressEvent, &G::OnKeyPress, G>},
        {"OnMouseDown", TMouseEvent::TypeInfo(), &RelayMethod<TMouseEvent, &G::OnMouseDown, G>},
        {"OnMouseUp", TMouseEvent::TypeInfo(), &RelayMethod<TMouseEvent, &G::OnMouseUp, G>},
        {"OnMouseMove", TMouseMoveEvent::TypeInfo(), &RelayMethod<TMouseMoveEvent, &G::OnMouseMove, G>},
        {"OnMouseWheel", TMouseWheelEvent::TypeInfo(), &RelayMethod<TMouseWheelEvent, &G::OnMouseWheel, G>},
        {"OnMouseWheelDown", TMouseWheelUpDownEvent::TypeInfo(),
         &RelayMethod<TMouseWheelUpDownEvent, &G::OnMouseWheelDown, G>},
        {"OnMouseWheelUp", TMouseWheelUpDownEvent::TypeInfo(),
         &RelayMethod<TMouseWheelUpDownEvent, &G::OnMouseWheelUp, G>},
        {"OnShortCut", TShortCutEvent::TypeInfo(), &RelayMethod<TShortCutEvent, &G::OnShortCut, G>},
        {"OnStartDock", TStartDockEvent::TypeInfo(), &RelayMethod<TStartDockEvent, &G::OnStartDock, G>},
        {"OnUnDock", TUnDockEvent::TypeInfo(), &RelayMethod<TUnDockEvent, &G::OnUnDock, G>},
        {"AfterEndTransaction", TEndTrEvent::TypeInfo(), &RelayMethod<TEndTrEvent, &G::AfterEndTransaction, G>},
        {"AfterEndUpdateTransaction", TEndTrEvent::TypeInfo(),
         &RelayMethod<TEndTrEvent, &G::AfterEndUpdateTransaction, G>},
        {"BeforeEndTransaction", TEndTrEvent::TypeInfo(), &RelayMethod<TEndTrEvent, &G::BeforeEndTransaction, G>},
        {"BeforeEndUpdateTransaction", TEndTrEvent::TypeInfo(),
         &RelayMethod<TEndTrEvent, &G::BeforeEndUpdateTransaction, G>},
        {"AfterFetchRecord", TOnFetchRecord::TypeInfo(), &RelayMethod<TOnFetchRecord, &G::AfterFetchRecord, G>},
        {"BeforeFetchRecord", TOnFetchRecord::TypeInfo(), &RelayMethod<TOnFetchRecord, &G::BeforeFetchRecord, G>},
        {"AfterUpdateRecord", TFIBAfterUpdateRecordEvent::TypeInfo(),
         &RelayMethod<TFIBAfterUpdateRecordEvent, &G::AfterUpdateRecord, G>},
        {"OnApplyDefaultValue", TOnApplyDefaultValue::TypeInfo(),
         &RelayMethod<TOnApplyDefaultValue, &G::OnApplyDefaultValue, G>},
        {"OnAskRecordCount", TOnGetSQLTextProc::TypeInfo(), &RelayMethod<TOnGetSQLTextProc, &G::OnAskRecordCount, G>},
        {"OnCompareFieldValues", TCompareFieldValues::TypeInfo(),
         &RelayMethod<TCompareFieldValues, &G::OnCompareFieldValues, G>},
        {"OnDeleteError", TDataSetErrorEvent::TypeInfo(), &RelayMethod<TDataSetErrorEvent, &G::OnDeleteError, G>},
        {"OnEditError", TDataSetErrorEvent::TypeInfo(), &RelayMethod<TDataSetErrorEvent, &G::OnEditError, G>},
        {"OnGetRecordError", TDataSetErrorEvent::TypeInfo(), &RelayMethod<TDataSetErrorEvent, &G::OnGetRecordError, G>},
        {"OnPostError", TDataSetErrorEvent::TypeInfo(), &RelayMethod<TDataSetErrorEvent, &G::OnPostError, G>},
        {"OnFilterRecord", TFilterRecordEvent::TypeInfo(), &RelayMethod<TFilterRecordEvent, &G::OnFilterRecord, G>},
        {"OnLockError", TLockErrorEvent::TypeInfo(), &RelayMethod<TLockErrorEvent, &G::OnLockError, G>},
        {"OnMeasureItem", TMeasureItemEvent::TypeInfo(), &RelayMethod<TMeasureItemEvent, &G::OnMeasureItem, G>},
        {"OnUpdateError", TFIBUpdateErrorEvent::TypeInfo(), &RelayMethod<TFIBUpdateErrorEvent, &G::OnUpdateError, G>},
        {"OnUpdateRecord", TFIBUpdateRecordEvent::TypeInfo(),
         &RelayMethod<TFIBUpdateRecordEvent, &G::OnUpdateRecord, G>},
        {"OnEventAlert", TSIBAlertEvent::TypeInfo(), &RelayMethod<TSIBAlertEvent, &G::OnEventAlert, G>},
        {"OnFIBErrorEvent", TOnFIBErrorEvent::TypeInfo(), &RelayMethod<TOnFIBErrorEvent, &G::OnFIBErrorEvent, G>},
        {"OnExecuteError", TOnSQLScriptExecError::TypeInfo(),
         &RelayMethod<TOnSQLScriptExecError, &G::OnExecuteError, G>},
        {"OnCellClick", ExDDBGrid::TDBGridClickEvent::TypeInfo(),
         &RelayMethod<ExDDBGrid::TDBGridClickEvent, &G::OnCellClick, G>},
        {"OnTitleClick", ExDDBGrid::TDBGridClickEvent::TypeInfo(),
         &RelayMethod<ExDDBGrid::TDBGridClickEvent, &G::OnTitleClick, G>},
        {"OnGetValue", TDetailEvent::TypeInfo(), &RelayMethod<TDetailEvent, &G::OnGetValue, G>},
        {"OnUserFunction", TFunctionEvent::TypeInfo(), &RelayMethod<TFunctionEvent, &G::OnUserFunction, G>},
        {"TabOnChanging", TTabChangingEvent::TypeInfo(), &RelayMethod<TTabChangingEvent, &G::TabOnChanging, G>},
        {"OnClick", TUDClickEvent::TypeInfo(), &RelayMethod<TUDClickEvent, &G::UDOnClick, G>},
        {"TabOnGetImageIndex", TTabGetImageEvent::TypeInfo(),
         &RelayMethod<TTabGetImageEvent, &G::TabOnGetImageIndex, G>},
    };
    // The tab control's two events have relays of their own names.
    const bool tab = EventType == TTabChangingEvent::TypeInfo() || EventType == TTabGetImageEvent::TypeInfo();
    // For the two tab types OnChanging becomes TabOnChanging and OnGetImageIndex becomes
    // TabOnGetImageIndex, matching their rows. Other names are used unchanged.
    return FindRelay(relays, this, EventType, tab ? QStringLiteral("Tab") + EventName : EventName);
}

// Chooses by event type alone who supplies the relay. Once a group serves the type its answer is
// final: the engine's own table is not tried if that group returns nothing for the name. The four
// relay objects start out nil, so they must be created before an event of their types is bound.
TMethod TScriptApp::RelayFor(PTypeInfo EventType, const QString &EventName) {
    if (TNotifyEventConteiner::Serves(EventType))
        return FNotifyRelay->RelayFor(EventType, EventName);
    if (TTVEventConteiner::Serves(EventType))
        return FTVRelay->RelayFor(EventType, EventName);
    if (TLVEventConteiner::Serves(EventType))
        return FLVRelay->RelayFor(EventType, EventName);
    if (TFieldEventConteiner::Serves(EventType))
        return FFieldRelay->RelayFor(EventType, EventName);
    return OwnRelayFor(EventType, EventName);
}
