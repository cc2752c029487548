#pragma once
// The code editor control: a self-drawn fixed-pitch text editor with a gutter (bookmarks, error mark), colouring
// from a styler, matched block keywords, breakpoint lines, selection, an undo history of 300 steps, the completion
// list and the key map. Positions are 0-based (column, line); the column may stand beyond the line's end.
#include "ide/SParser.h"
#include "ide/ScriptMemoStyler.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/DialogsCommon.h"
#include "platform/vcl/StdCtrls.h"
#include "shared/BreakPointsList.h"

#include <array>
#include <deque>
#include <memory>
#include <vector>

class TPopupMenu;
class TScriptMemo;

QV_EVENT(TCaretPosChange, void(TObject *, Integer, Integer),
         "procedure(Sender: TObject; X: Integer; Y: Integer)")
QV_EVENT(TGetHelpList, void(TStrings *&, QString), "procedure(var List: TStrings; ObjStr: string)")

// One completion entry: the object of its name string in the completion list.
class THelpItem : public TObject {
    QV_OBJECT(THelpItem, TObject)
public:
    THelpItem() = default;
    THelpItem(Byte AKind, const QString &AParameters, const QString &ATypeName)
        : Kind(AKind), Parameters(AParameters), TypeName(ATypeName) {}
    Byte Kind = 0; // 0 property, 1 indexed property, 2 object, 3 variable, 4 procedure, 5 function
    QString Parameters;
    QString TypeName;
};

// One undo record.
struct THistoryComand {
    Byte Kind = 0;
    Integer Column = 0, Line = 0;
    Integer EndColumn = 0, EndLine = 0;
    QString Text;
};

// The completion popup: a sizeable top-level tool window that never takes the keyboard from its editor.
class THelper : public TListBox {
    QV_OBJECT(THelper, TListBox)
public:
    explicit THelper(TComponent *AOwner);
    ~THelper() override;
    void CreateParams(TCreateParams &Params) override;
    void CreateWnd() override;
    void KeyDown(Word &Key, TShiftState Shift) override;
    void DblClick() override;

    void HandleKey(Word Key);
    void SetFilter(const QString &S);
    QString Filter() const { return FFilter; }
    // Every entry of the full list shown again, the filter empty.
    void ResetFilter() {
        FFilter.clear();
        RefillItems();
    }
    void NarrowItems();
    void RefillItems();
    void InsertSelected();
    // The entries for the current object path; owned, each with its THelpItem (owned too).
    TStringList *FullList() const { return FFullList.get(); }
    void ClearFullList();
    // The list goes after the message being handled (never inside its own handler).
    void Close();

    TScriptMemo *Memo = nullptr;

private:
    void DrawHelpItem(TWinControl *Control, Integer Index, TRect Rect, TOwnerDrawState State);
    QString FFilter;
    std::unique_ptr<TStringList> FFullList;
    bool FClosing = false;
};

class TScriptMemo : public TCustomControl {
    QV_OBJECT(TScriptMemo, TCustomControl)
public:
    explicit TScriptMemo(TComponent *AOwner);
    ~TScriptMemo() override;
    void BeforeDestruction() override;

    // Published.
    TStrings *Lines() const { return FLines.get(); }
    void SetLines(TStrings *L);
    TNotifyEvent OnFind, OnReplace;
    TCaretPosChange OnCaretPosChange;
    TPopupMenu *PopupMenu() const { return FMemoPopup; }
    void SetPopupMenu(TPopupMenu *V);
    TScriptMemoStyler *Styler() const { return FStyler; }
    void SetStyler(TScriptMemoStyler *S);
    TGetHelpList OnGetHelpList;
    TNotifyEvent OnSetDelBreakPoints;

    // Model and view operations.
    void SetText(const QString &S);
    QString Text() const;
    bool Modified() const { return FModified; }
    void SetModified(bool B);
    bool TreeOutdated() const { return FTreeOutdated; }
    void SetTreeOutdated(bool B) { FTreeOutdated = B; }
    void UpdateCaret();
    void SetCaretPos(Integer X, Integer Y);
    TPoint GetCaretPos() const { return TPoint{FCaretX, FCaretY}; }
    void ScrollToCaret();
    Integer FindLine(const QString &S) const;
    Integer FindProcedureBegin(const QString &Keyword, const QString &Name) const;
    void AppendLine(const QString &S);
    void InsertLine(Integer Index, const QString &S);
    bool HasSelection() const;
    QString GetSelText() const;
    void ClearSelection();
    void ToggleBreakPoint(Integer Line);
    QString GetBreakPointsText() const;
    TBreakPointsList *BreakPoints() const { return FBreakPoints.get(); }
    void SetBookmark(Integer N, Integer Value);
    Integer Bookmark(Integer N) const { return FBookmarks[size_t(N)]; }
    void GotoBookmark(Integer N);
    void ShowCompletion();
    QString GetWordAtCaret() const;
    void AddUses(const QString &Name);
    void GetUsesList(TStrings *List) const;

    // Editing.
    void InsertChar(QChar C);
    void InsertAtCaret(const QString &S);
    void InsertText(const QString &S);
    void DeleteSelection(bool Record);
    void DeleteSelected();
    void CutToClipboard();
    void CopyToClipboard();
    void PasteFromClipboard();
    void IndentLines();
    bool FindText(const QString &S);
    TFindOptions FindOptions() const { return FFindOptions; }
    void SetFindOptions(TFindOptions V) { FFindOptions = V; }
    void ReplaceSelection(const QString &S);
    void Deselect() { ClearSelection(); }
    void Undo();
    bool CanUndo() const { return !FHistory.empty(); }
    void AddHistory(Byte Kind, Integer Col, Integer Line, Integer EndCol = 0, Integer EndLine = 0,
                    const QString &Text = QString());
    void PopHistory();
    Integer HistoryCount() const { return Integer(FHistory.size()); }
    const THistoryComand &HistoryItem(Integer I) const { return FHistory[size_t(I)]; }

    // Caret primitives.
    void CaretLeft();
    void CaretRight();
    void CaretUp();
    void CaretDown();

    // State for the window and tests.
    Integer TopLine() const { return FTopLine; }
    void SetTopLine(Integer V);
    Integer LeftColumn() const { return FLeftCol; }
    Integer CharWidth() const { return FCharWidth; }
    Integer LineHeight() const { return FLineHeight; }
    Integer GutterWidth() const { return FGutterWidth; }
    Integer VisibleLineCount() const;
    Integer VisibleColCount() const;
    Integer BlockStartLine() const { return FBlockStart; }
    Integer BlockEndLine() const { return FBlockEnd; }
    TPoint SelStart() const { return TPoint{FSelStartX, FSelStartY}; }
    TPoint SelEnd() const { return TPoint{FSelEndX, FSelEndY}; }
    void SetSelection(Integer X1, Integer Y1, Integer X2, Integer Y2);
    THelper *Helper() const { return FHelper; }
    bool SkipKeyPress() const { return FSkipKeyPress; }
    void SetSkipKeyPress(bool V) { FSkipKeyPress = V; }
    TPoint PointToPos(Integer X, Integer Y) const;
    void UpdateScrollBars();
    void UpdateBlockMatch();

    Integer FErrorLine = -1;
    TFindOptions FFindOptions;
    QString FLastFindText;

    void Notification(TComponent *AComponent, TOperation Operation) override;
    void CreateParams(TCreateParams &Params) override;
    void CreateWnd() override;
    void Dispatch(TMessage &M) override;
    void KeyDown(Word &Key, TShiftState Shift) override;
    void KeyPress(QChar &Key) override;
    bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos) override;
    bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;

protected:
    void Paint() override;

private:
    friend class THelper;
    // Line access clamped to the text: a missing line reads empty.
    QString LineAt(Integer I) const;
    void PutLine(Integer I, const QString &S);
    void InsertLineAt(Integer I, const QString &S);
    void DeleteLineAt(Integer I);
    void EnsureLine();
    void LinesChanged(TObject *Sender);
    void TextChangedFrom(Integer Line);
    void MeasureFont();
    void RepaintLine(Integer Line);
    void RepaintFrom(Integer Line);
    void RepaintTextArea();
    void BringCaretIntoView();
    void ScrollHorz(Integer NewLeft);
    void SetBlockLines(Integer S, Integer E);
    bool MouseOverSelection() const;
    void NormalizedSelection(Integer &C1, Integer &L1, Integer &C2, Integer &L2) const;
    void ShiftBookmarksAfterDelete(Integer A, Integer B);
    void DedupBreakPoints();
    void ShiftBreakPoints(Integer From, Integer Delta);
    void FreeHelper();
    void HelperGone(THelper *H);
    void PaintText(TCanvas *C, Integer First, Integer Last);
    void ApplyTokenStyle(TCanvas *C, TTokenKind Kind, const QString &Token, bool &HaveStyle);
    void SetFindMessage();

    // Scan state at the start of each line, valid for lines below FStateValid.
    struct TLineState {
        bool InComment = false;
        Integer Depth = 0;
    };
    void EnsureLineStates(Integer UpTo);

    TScriptMemoStyler *FStyler = nullptr;
    std::unique_ptr<TStringList> FLines;
    Integer FGutterWidth = 30;
    Integer FMouseX = 0, FMouseY = 0;
    Integer FTopLine = 0, FLeftCol = 0;
    Integer FCharWidth = 8, FLineHeight = 16;
    Integer FMaxCol = 500;
    Integer FSelStartX = -1, FSelStartY = -1, FSelEndX = -1, FSelEndY = -1;
    QString FKeyWordText, FConstantText;
    bool FMouseDown = false;
    Integer FMouseDownX = -1, FMouseDownY = -1;
    TPopupMenu *FMemoPopup = nullptr;
    THelper *FHelper = nullptr;
    bool FSkipKeyPress = false;
    bool FModified = false;
    bool FTreeOutdated = false;
    std::deque<THistoryComand> FHistory;
    std::unique_ptr<TStrParser> FParser;
    Integer FBlockStart = -1, FBlockEnd = -1;
    std::unique_ptr<TBreakPointsList> FBreakPoints;
    std::array<Integer, 10> FBookmarks{};
    Integer FCaretX = 0, FCaretY = 0;
    std::vector<TLineState> FLineStates;
    Integer FStateValid = 0;
    Integer FInternalEdit = 0;
    bool FCaretCreated = false;
};

// The word delimiters of the editor (word at the caret, whole-word search, completion paths).
bool IsMemoDelimiter(QChar C);

void RegisterScriptMemoClasses();
