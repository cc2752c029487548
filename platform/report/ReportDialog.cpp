/*
 * Turns each dialog page of a report into a live modal window, runs the windows in page order and
 * copies the answers into the shared report variables. frShowDialogPages drives the other two
 * functions: it builds a window, waits for it to close and stores its values only after mrOk. The
 * builder and the storing step are tied together only by control names, so a name set while
 * building must be the one looked up afterwards, while the window still exists.
 */
#include "platform/report/ReportDialog.h"

#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

#include <QStringList>
#include <tuple>

QV_UNIT(FR_Dialog)

TForm *frMakeDialogForm(const TfrPage *Page) {
    // The form has no owner, so the caller must free it. The controls below are created with the
    // form as owner, so they go with it and FindComponent can find them.
    auto *form = new TForm(nullptr, 0);
    form->SetCaption(Page->Caption().isEmpty() ? QStringLiteral("Параметры отчета") : Page->Caption());
    form->SetBorderStyle(bsDialog);
    form->SetPosition(poScreenCenter);
    form->SetClientWidth(Page->DialogWidth());
    form->SetClientHeight(Page->DialogHeight());
    TWinControl *first = nullptr;
    for (Integer i = 0; i < Page->ControlCount(); ++i) {
        const TfrDialogControl *c = Page->Control(i);
        TControl *made = nullptr;
        switch (c->ControlKind()) {
        case dcLabel: {
            auto *l = new TLabel(form);
            l->SetCaption(c->Caption());
            made = l;
            break;
        }
        case dcEdit: {
            auto *e = new TEdit(form);
            e->SetText(c->Text());
            made = e;
            break;
        }
        case dcCheckBox: {
            auto *b = new TCheckBox(form);
            b->SetCaption(c->Caption());
            b->SetChecked(c->Checked());
            made = b;
            break;
        }
        case dcComboBox: {
            auto *b = new TComboBox(form);
            const QStringList items = c->Items().split(u'\n', Qt::SkipEmptyParts);
            // Each item is taken by value because remove changes it. A list stored with CRLF is
            // split at the line feed and loses its carriage returns here: "A\r\nB" gives "A" and
            // "B".
            for (QString s : items)
                b->Items()->Add(s.remove(u'\r'));
            // The text is set before the search, so a value that is not in the list (IndexOf below
            // zero) selects no item.
            b->SetText(c->Text());
            const Integer at = b->Items()->IndexOf(c->Text());
            if (at >= 0)
                b->SetItemIndex(at);
            made = b;
            break;
        }
        case dcButton: {
            auto *b = new TButton(form);
            b->SetCaption(c->Caption());
            // A non-zero modal result makes the button end ShowModal with that value. The mrOk
            // button also answers Enter and the mrCancel button Escape.
            b->SetModalResult(c->ModalResult());
            b->SetDefault(c->ModalResult() == mrOk);
            b->SetCancel(c->ModalResult() == mrCancel);
            made = b;
            break;
        }
        }
        // Names that are not identifiers (or repeat) would be refused by the component: the control stays nameless.
        try {
            made->SetName(c->Name());
        } catch (const Exception &) {
        }
        made->SetBounds(c->Left(), c->Top(), c->Width(), c->Height());
        made->SetVisible(c->Visible());
        made->SetParent(form);
        // Labels fail the cast and buttons are excluded, so focus starts on the first input
        // control.
        if (auto *w = dynamic_cast<TWinControl *>(made); w && !first && c->ControlKind() != dcButton)
            first = w;
    }
    // A page without buttons could never be confirmed: it gets the usual pair.
    bool hasButton = false;
    for (Integer i = 0; i < Page->ControlCount(); ++i)
        hasButton = hasButton || Page->Control(i)->ControlKind() == dcButton;
    // The pair sits in a 36 pixel strip added under the page. With a width of 300, OK spans 128 to
    // 208 and Cancel 212 to 292, which leaves 8 pixels at the right.
    if (!hasButton) {
        const Integer w = Page->DialogWidth(), h = Page->DialogHeight();
        form->SetClientHeight(h + 36);
        for (const auto &[caption, result, left] : {std::tuple{QStringLiteral("ОК"), mrOk, w - 172},
                                                    std::tuple{QStringLiteral("Отмена"), mrCancel, w - 88}}) {
            auto *b = new TButton(form);
            b->SetCaption(caption);
            b->SetModalResult(result);
            b->SetDefault(result == mrOk);
            b->SetCancel(result == mrCancel);
            b->SetBounds(left, h + 4, 80, 25);
            b->SetParent(form);
        }
    }
    if (first)
        form->SetActiveControl(first);
    return form;
}

void frStoreDialogValues(const TfrPage *Page, TForm *Form) {
    for (Integer i = 0; i < Page->ControlCount(); ++i) {
        const TfrDialogControl *c = Page->Control(i);
        if (c->Name().isEmpty())
            continue;
        // A control whose name was refused is not found: the casts of a null pointer give null and
        // nothing is stored. Labels and buttons match no branch either.
        TComponent *made = Form->FindComponent(c->Name());
        if (auto *e = dynamic_cast<TEdit *>(made))
            frVariables()->SetVariable(c->Name(), Variant(e->Text()));
        else if (auto *b = dynamic_cast<TCheckBox *>(made))
            frVariables()->SetVariable(c->Name(), Variant(b->Checked()));
        else if (auto *cb = dynamic_cast<TComboBox *>(made))
            frVariables()->SetVariable(c->Name(), Variant(cb->Text()));
    }
}

bool frShowDialogPages(TfrReport *Report) {
    for (Integer i = 0; i < Report->PageCount(); ++i) {
        const TfrPage *page = Report->Page(i);
        if (page->PageType() != ptDialog)
            continue;
        // The window is freed at the end of each pass and on the early return. Values stored from
        // earlier pages stay in frVariables when a later page is cancelled.
        std::unique_ptr<TForm> form(frMakeDialogForm(page));
        if (form->ShowModal() != mrOk)
            return false;
        frStoreDialogValues(page, form.get());
    }
    return true;
}
