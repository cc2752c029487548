// The inspector's editor dialogs, to use by hand (not run by CTest): a form of test components and one button per
// dialog, each opening the dialog through the property editor the inspector would use. The status lines show the
// value texts, the tree and list contents, the collection and what the inspector was given.
#include "designer/ColtnEdit.h"
#include "designer/InspectEditors.h"
#include "designer/Inspector.h"
#include "platform/classes/StringList.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrlsShapes.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

#include <QApplication>

#include <functional>
#include <memory>

namespace {
// Walks one sibling chain and calls itself for children, so each nesting level adds a pair of
// parentheses: the test tree below prints as "Корень(Лист)", and a second root "X" would make it
// "Корень(Лист),X". A null First, as from an empty tree, gives an empty string.
QString TreeText(TTreeNode *First) {
    QStringList parts;
    for (TTreeNode *n = First; n; n = n->GetNextSibling())
        parts << n->Text() + (n->GetFirstChild() ? QStringLiteral("(") + TreeText(n->GetFirstChild()) + QStringLiteral(")")
                                                 : QString());
    return parts.join(QLatin1Char(','));
}
} // namespace

// Builds everything inside main on purpose: the handlers below hold references to locals such as
// lines, refresh and form, and those stay alive because Run does not return until the loop ends.
int main(int, char **) {
    EnsureQtApplication();
    auto *form = new TForm(nullptr, 0);
    form->SetName(QStringLiteral("Form1"));
    form->SetCaption(QStringLiteral("Test components"));
    form->SetBounds(20, 20, 520, 420);
    auto *image = Construct<TImage>(form);
    image->SetName(QStringLiteral("Image1"));
    image->SetBounds(8, 8, 120, 90);
    image->SetParent(form);
    auto *bitbtn = Construct<TBitBtn>(form);
    bitbtn->SetName(QStringLiteral("BitBtn1"));
    bitbtn->SetCaption(QStringLiteral("BitBtn1"));
    bitbtn->SetBounds(140, 8, 100, 30);
    bitbtn->SetParent(form);
    auto *memo = Construct<TMemo>(form);
    memo->SetName(QStringLiteral("Memo1"));
    memo->SetBounds(260, 8, 240, 90);
    memo->SetParent(form);
    auto *tree = Construct<TTreeView>(form);
    tree->SetName(QStringLiteral("TreeView1"));
    tree->SetBounds(8, 110, 240, 120);
    tree->SetParent(form);
    // Add returns the new root node and AddChild hangs the second one under it, so the tree line
    // has one nested level to show.
    tree->Items()->AddChild(tree->Items()->Add(nullptr, QStringLiteral("Корень")), QStringLiteral("Лист"));
    auto *list = Construct<TListView>(form);
    list->SetName(QStringLiteral("ListView1"));
    list->SetViewStyle(vsReport);
    list->SetBounds(260, 110, 240, 120);
    list->SetParent(form);
    for (const char *c : {"Код", "Имя"})
        list->Columns()->Add()->SetCaption(QString::fromUtf8(c));
    // In report style the caption fills the first column and the sub-item the second. The status
    // line shows this row as "1[Первый]".
    TListItem *li = list->Items()->Add();
    li->SetCaption(QStringLiteral("1"));
    li->SubItems()->Add(QStringLiteral("Первый"));
    auto *status = Construct<TStatusBar>(form);
    // refresh and the Free button both find the bar by this name, so a changed name here must be
    // changed there too.
    status->SetName(QStringLiteral("StatusBar1"));
    status->SetParent(form);
    for (const char *t : {"Панель 1", "Панель 2"})
        status->Panels()->Add()->SetText(QString::fromUtf8(t));
    form->Show();

    auto *inspector = new TInspector(nullptr);
    auto *tools = new TForm(nullptr, 0);
    tools->SetCaption(QStringLiteral("Dialogs"));
    tools->SetBounds(560, 20, 420, 480);
    // Still empty when refresh is created, because the labels are made further down. That is why
    // refresh takes it by reference; a copy would stay empty and no label would ever be filled.
    std::vector<TLabel *> lines;
    // Copies the component pointers, so the copies of this lambda kept in the button handlers work
    // after those handlers' own scopes are gone.
    auto refresh = [=, &lines] {
        auto text = [&](TPersistent *O, const char *Prop) {
            // Takes the same route as the inspector: the property info picks the editor class, the
            // editor is bound to the object at entry 0, and only then is its value text read. The
            // editor lives for this one call.
            PPropInfo info = GetPropInfo(O, QString::fromLatin1(Prop));
            std::unique_ptr<TPropertyEditor> e(DefaultEditorClassFor(info)(inspector, 1));
            e->BindEntry(0, O, info);
            QString t;
            e->SafeValueText(t);
            return t;
        };
        QStringList items;
        for (Integer i = 0; i < list->Items()->Count(); ++i) {
            TListItem *it = list->Items()->Item(i);
            // Trimming comes before the replacement, because the text of a string list ends in a
            // line break that would otherwise become a trailing comma: sub-items a and b give
            // "[a,b]", not "[a,b,]".
            items << it->Caption() + QStringLiteral("[") + it->SubItems()->Text().trimmed().replace(QLatin1Char('\n'), QLatin1Char(',')) +
                         QStringLiteral("]");
        }
        QStringList panels;
        // Looked up by name on every refresh instead of through the captured pointer, which
        // dangles once the bar is freed. When it is gone, the line shows how many collection
        // editors are still open.
        if (auto *sb = dynamic_cast<TStatusBar *>(form->FindComponent(QStringLiteral("StatusBar1"))))
            for (Integer i = 0; i < sb->Panels()->Count(); ++i)
                panels << sb->Panels()->Items(i)->Text();
        else
            panels << QStringLiteral("(freed; open collection editors: %1)").arg(OpenCollectionEditorList().size());
        QStringList inspected;
        // The selection can be null, and then the "Inspected" line stays empty.
        if (const TSelectionList &s = inspector->Selection())
            for (Integer i = 0; i < s->Count(); ++i)
                inspected << s->Items(i)->GetNamePath();
        const QStringList values{
            QStringLiteral("Image1.Picture = %1").arg(text(image, "Picture")),
            QStringLiteral("BitBtn1.Glyph = %1").arg(text(bitbtn, "Glyph")),
            QStringLiteral("Memo1.Lines = %1 lines").arg(memo->Lines()->Count()),
            QStringLiteral("TreeView1 = %1").arg(TreeText(tree->Items()->GetFirstNode())),
            QStringLiteral("ListView1 = %1").arg(items.join(QLatin1Char(' '))),
            QStringLiteral("StatusBar1.Panels = %1").arg(panels.join(QStringLiteral(" | "))),
            QStringLiteral("Inspected: %1").arg(inspected.join(QStringLiteral(", "))),
            QStringLiteral("Modified: %1").arg(inspector->ModifiedCount),
        };
        // There are eight values and eight labels. The loop stops at the shorter of the two, so a
        // ninth value would go unseen until the label loop below makes a ninth label.
        for (size_t i = 0; i < lines.size() && i < size_t(values.size()); ++i)
            lines[i]->SetCaption(values[Integer(i)]);
    };
    // Running top edge shared by the buttons and labels: seven buttons 28 apart take it from 8 to
    // 204, the Free button sits there, and the labels start at 236.
    Integer y = 8;
    auto button = [&](const QString &Caption, TPersistent *Object, const char *Prop) {
        auto *b = Construct<TButton>(tools);
        b->SetCaption(Caption);
        b->SetBounds(8, y, 400, 24);
        b->SetParent(tools);
        // Captures by value because the parameters of button are gone by the time of the click.
        // Prop may be kept as a bare pointer since the callers pass string literals.
        b->OnClick = [=](TObject *) {
            PPropInfo info = GetPropInfo(Object, QString::fromLatin1(Prop));
            std::unique_ptr<TPropertyEditor> e(DefaultEditorClassFor(info)(inspector, 1));
            e->BindEntry(0, Object, info);
            // An exception raised by a dialog is shown by the application's handler and ends here,
            // so the status lines are refreshed after a failed edit too.
            try {
                e->PerformEdit();
            } catch (Exception &E) {
                Application->HandleException(b, &E);
            }
            refresh();
        };
        y += 28;
    };
    button(QStringLiteral("Image1.Picture ..."), image, "Picture");
    button(QStringLiteral("BitBtn1.Glyph ..."), bitbtn, "Glyph");
    button(QStringLiteral("Memo1.Lines ..."), memo, "Lines");
    button(QStringLiteral("TreeView1.Items ..."), tree, "Items");
    button(QStringLiteral("ListView1.Items ..."), list, "Items");
    button(QStringLiteral("ListView1.Columns ..."), list, "Columns");
    button(QStringLiteral("StatusBar1.Panels ..."), status, "Panels");
    // (The Panels button is not used after the status bar is freed.)
    auto *freeStatus = Construct<TButton>(tools);
    freeStatus->SetCaption(QStringLiteral("Free StatusBar1"));
    freeStatus->SetBounds(8, y, 400, 24);
    freeStatus->SetParent(tools);
    y += 32;
    for (int i = 0; i < 8; ++i) {
        auto *l = Construct<TLabel>(tools);
        l->SetBounds(8, y + 18 * i, 400, 14);
        l->SetParent(tools);
        lines.push_back(l);
    }
    // With the Panels collection editor open, this shows what happens to an editor whose owner
    // goes away. Disabling the button afterwards marks that there is nothing left to free.
    freeStatus->OnClick = [&, freeStatus](TObject *) {
        if (auto *s = form->FindComponent(QStringLiteral("StatusBar1")))
            s->Free();
        freeStatus->SetEnabled(false);
    };
    auto *tick = Construct<TTimer>(tools);
    // The collection editors can change things without a button click here, so the lines are also
    // refreshed about three times a second.
    tick->SetInterval(300);
    tick->SetOnTimer([&](TObject *) { refresh(); });
    // Fills the labels once before the window appears, so they do not show empty until the first
    // tick.
    refresh();
    tools->Show();
    // The application's own loop: actions are updated when it is idle.
    Application->SetMainForm(tools);
    Application->Run();
    return 0;
}
