// The completion list: filtering, keys, insertion, and the component help table.
#include "memo_fixture.h"

#include "ide/CompExportHelp.h"
#include "platform/fib/FIBDataSet.h"
#include "platform/fib/FIBQuery.h"

#include <QMouseEvent>

// Gives the memo a fixed set of four help items, whatever path it asks for. Differences between
// the lists in these tests therefore come from the filter on the typed name and not from the
// handler.
struct Completion : MemoOnForm {
    // The path the memo last asked for, kept so that a test can see when a new request was made.
    QString Path;
    void SetUp() override {
        MemoOnForm::SetUp();
        Memo->OnGetHelpList = [this](TStrings *&List, QString ObjStr) {
            Path = ObjStr;
            // The memo may ask again with a list that is already filled; without clearing it the
            // items would appear twice.
            if (List->Count() > 0)
                List->Clear();
            AddHelpItem(2, QStringLiteral("Edit1"), QString(), QStringLiteral("TEdit"), List);
            AddHelpItem(2, QStringLiteral("Edit2"), QString(), QStringLiteral("TEdit"), List);
            AddHelpItem(0, QStringLiteral("Caption"), QString(), QStringLiteral("TCaption"), List);
            AddHelpItem(0, QStringLiteral("Color"), QString(), QStringLiteral("TColor"), List);
        };
    }
    // Reads the lines left after filtering. It is empty both for a closed list and for an open one
    // with no match, so tests check Helper() to tell the two apart.
    QStringList Shown() const {
        QStringList l;
        if (THelper *h = Memo->Helper())
            for (int i = 0; i < h->Items()->Count(); ++i)
                l << h->Items()->Get(i);
        return l;
    }
};

TEST_F(Completion, FilterFollowsTheTypedName) {
    Memo->SetText(QStringLiteral("Form1.Ed"));
    // Column 8 is the end of the text. The handler gets the whole path, while only "Ed", the part
    // after the dot, filters the lines.
    Memo->SetCaretPos(8, 0);
    Key(VK_SPACE, TShiftState{ssCtrl});
    ASSERT_NE(Memo->Helper(), nullptr);
    EXPECT_EQ(Path, QStringLiteral("Form1.Ed"));
    EXPECT_EQ(Shown(), (QStringList{"Edit1", "Edit2"}));
    EXPECT_EQ(Memo->Helper()->Width(), 350);
    EXPECT_EQ(Memo->Helper()->Height(), 105);
    Key(VK_ESCAPE);
    EXPECT_EQ(Memo->Helper(), nullptr);
    EXPECT_EQ(L(0), QStringLiteral("Form1.Ed"));
    // Column 0: everything.
    Memo->SetCaretPos(0, 0);
    Key(VK_SPACE, TShiftState{ssCtrl});
    EXPECT_EQ(Shown().size(), 4);
    Key(VK_ESCAPE);
    // Backspace shortens the filter and widens the list; the labels stay.
    Memo->SetText(QStringLiteral("Form1.Cap"));
    Memo->SetCaretPos(9, 0);
    Key(VK_SPACE, TShiftState{ssCtrl});
    EXPECT_EQ(Shown(), (QStringList{"Caption"}));
    // Two steps take the filter from "Cap" to "C", which brings back Color. The list must have
    // kept the items it had filtered out.
    Key(VK_BACK);
    Key(VK_BACK);
    EXPECT_EQ(Memo->Helper()->Filter(), QStringLiteral("C"));
    EXPECT_EQ(Shown(), (QStringList{"Caption", "Color"}));
    // Index 1 is Color in the widened list, so its object must have moved along with the text for
    // the type name to fit.
    auto *item = dynamic_cast<THelpItem *>(Memo->Helper()->Items()->GetObject(1));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->TypeName, QStringLiteral("TColor"));
    // Typing narrows again.
    Type(QStringLiteral("o"));
    EXPECT_EQ(Shown(), (QStringList{"Color"}));
}

TEST_F(Completion, EnterOnAnEmptyListClosesIt) {
    Memo->SetText(QStringLiteral("Form1.Zz"));
    Memo->SetCaretPos(8, 0);
    Key(VK_SPACE, TShiftState{ssCtrl});
    ASSERT_NE(Memo->Helper(), nullptr);
    EXPECT_TRUE(Shown().isEmpty());
    // The key and its character arrive separately. The list has to take both, or the carriage
    // return would split the line and Count() would be 2.
    Key(VK_RETURN);
    QChar cr(13);
    Memo->KeyPress(cr);
    EXPECT_EQ(Memo->Helper(), nullptr);
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(L(0), QStringLiteral("Form1.Zz"));
    // The list is freed after the message, not inside it.
    QApplication::processEvents();
    Type(QStringLiteral("x"));
    EXPECT_EQ(L(0), QStringLiteral("Form1.Zzx"));
}

TEST_F(Completion, AcceptReplacesTheWholeWordInOneUndoStep) {
    Memo->SetText(QStringLiteral("Form1.CaptionX := 1;"));
    // The caret stands inside the word, after "Cap". Only the part to its left filters, since
    // "CaptionX" as a whole would match nothing, but accepting also replaces the "tionX" to its
    // right.
    Memo->SetCaretPos(9, 0);
    Key(VK_SPACE, TShiftState{ssCtrl});
    ASSERT_EQ(Shown(), (QStringList{"Caption"}));
    Key(VK_RETURN);
    QChar cr(13);
    Memo->KeyPress(cr);
    EXPECT_EQ(L(0), QStringLiteral("Form1.Caption := 1;"));
    EXPECT_EQ(Count(), 1);
    // "Form1." is 6 characters and "Caption" 7, so the caret ends up right behind the inserted
    // name at column 13.
    EXPECT_EQ(Caret(), (TPoint{13, 0}));
    EXPECT_TRUE(Memo->Modified());
    Memo->Undo();
    EXPECT_EQ(L(0), QStringLiteral("Form1.CaptionX := 1;"));
    // A dot while the list is open asks for the new path.
    Memo->SetText(QStringLiteral("Form1"));
    Memo->SetCaretPos(5, 0);
    Key(VK_SPACE, TShiftState{ssCtrl});
    Key(VK_OEM_PERIOD);
    Type(QStringLiteral("."));
    // The new path ends in the dot, so the filter is empty and all four items show.
    EXPECT_EQ(Path, QStringLiteral("Form1."));
    EXPECT_EQ(L(0), QStringLiteral("Form1."));
    EXPECT_EQ(Shown().size(), 4);
    // Up and Down move within the list.
    Key(VK_DOWN);
    // The selection starts at 0, so two steps down reach 2.
    Key(VK_DOWN);
    EXPECT_EQ(Memo->Helper()->ItemIndex(), 2);
    Key(VK_UP);
    EXPECT_EQ(Memo->Helper()->ItemIndex(), 1);
    // Left closes the list and is used up by that: the caret stays at column 6, behind the dot.
    Key(VK_LEFT);
    EXPECT_EQ(Memo->Helper(), nullptr);
    EXPECT_EQ(Caret(), (TPoint{6, 0}));
}

TEST_F(Completion, FreeingTheEditorWithTheListOpen) {
    Memo->SetText(QStringLiteral("Form1."));
    Memo->SetCaretPos(6, 0);
    Key(VK_SPACE, TShiftState{ssCtrl});
    ASSERT_NE(Memo->Helper(), nullptr);
    // The open list must not reach back to the editor once it is gone. Processing the events
    // afterwards runs whatever was still queued, where a leftover use of the freed memo would
    // surface.
    delete Memo;
    Memo = nullptr;
    QApplication::processEvents();
}

namespace {
// Returns just the names, in table order. They are copied out before the local list is destroyed.
QStringList HelpNames(TObject *Obj) {
    TStringList l(true);
    GetComponentHelpItems(Obj, &l);
    QStringList out;
    for (int i = 0; i < l.Count(); ++i)
        out << l.Get(i);
    return out;
}
} // namespace

TEST(ComponentHelp, FamiliesAddUpAlongTheClassChain) {
    TpFIBDataSet ds(nullptr);
    TpFIBQuery q(nullptr);
    TButton b(nullptr);
    TForm f(nullptr, 0);
    TStringList sl;
    // The totals are exact, so adding or removing an entry in the help table for one of these
    // classes, or for a family they share, means changing the numbers here.
    EXPECT_EQ(HelpNames(&ds).size(), 66);
    EXPECT_EQ(HelpNames(&q).size(), 25);
    EXPECT_EQ(HelpNames(&b).size(), 18);
    EXPECT_EQ(HelpNames(&f).size(), 25);
    EXPECT_EQ(HelpNames(&sl).size(), 24);
    EXPECT_EQ(HelpNames(Application).size(), 12);
    const QStringList qn = HelpNames(&q);
    EXPECT_EQ(qn.mid(0, 6), (QStringList{"Free", "ClassName", "Components", "ComponentCount", "Owner", "Eof"}));
    // Of the 25 names, those from index 21 on are the last four, so this pins the end of the list
    // as the check above pins its start.
    EXPECT_EQ(qn.mid(21), (QStringList{"ExecProc", "ExecProcedure", "ExecProcWithParam", "FieldIsNull"}));
    // Texts stay as the table has them.
    TStringList l(true);
    GetComponentHelpItems(&q, &l);
    auto *fe = dynamic_cast<THelpItem *>(l.GetObject(l.IndexOf(QStringLiteral("FieldExist"))));
    ASSERT_NE(fe, nullptr);
    // The comparison is exact, down to the space at the end of the text.
    EXPECT_EQ(fe->Parameters, QStringLiteral("const FieldName: string; var FieldIndex: Integer "));
    EXPECT_EQ(fe->Kind, 5);
    auto *ep = dynamic_cast<THelpItem *>(l.GetObject(l.IndexOf(QStringLiteral("ExecProcWithParam"))));
    EXPECT_EQ(ep->Parameters, QStringLiteral("ProcName: stirng; Params: Array of Variant"));
    TStringList a(true);
    GetComponentHelpItems(Application, &a);
    auto *mb = dynamic_cast<THelpItem *>(a.GetObject(a.IndexOf(QStringLiteral("MessageBox"))));
    EXPECT_EQ(mb->Parameters, QStringLiteral("Text, Caption: string; Falg: Integer"));
    EXPECT_EQ(mb->TypeName, QStringLiteral("Integer"));
    EXPECT_TRUE(HelpNames(nullptr).isEmpty());
}

TEST_F(Completion, ListHasASizeableFrame) {
    Memo->SetText(QStringLiteral("Form1."));
    Memo->SetCaretPos(6, 0);
    Key(VK_SPACE, TShiftState{ssCtrl});
    ASSERT_NE(Memo->Helper(), nullptr);
    QWidget *w = Memo->Helper()->Handle();
    // Lets the window settle before its geometry is taken as the starting point.
    QApplication::processEvents();
    EXPECT_TRUE(w->isWindow());
    const QRect before = w->geometry();
    // Drag the bottom-right corner 40 pixels right and 30 down.
    const QPoint corner(w->width() - 1, w->height() - 1);
    // Events go straight to the widget and are handled before sendEvent returns, so the new size
    // can be read at once. Local and global positions are both filled in from the same point.
    auto mouse = [&](QEvent::Type t, QPoint p, Qt::MouseButtons bs) {
        QMouseEvent e(t, QPointF(p), QPointF(w->mapToGlobal(p)), Qt::LeftButton, bs, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    };
    mouse(QEvent::MouseButtonPress, corner, Qt::LeftButton);
    mouse(QEvent::MouseMove, corner + QPoint(40, 30), Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, corner + QPoint(40, 30), Qt::NoButton);
    EXPECT_EQ(w->width(), before.width() + 40);
    EXPECT_EQ(w->height(), before.height() + 30);
    // Pulling the bottom-right corner may change only the size; the top-left corner has to stay
    // where it was.
    EXPECT_EQ(w->pos(), before.topLeft());
    Key(VK_ESCAPE);
}
