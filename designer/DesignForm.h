#pragma once
// DesignForm: the designed form (TDesForm), the selection list the designer, the inspector and the editors hand
// each other (IDesignerSelections), and the component clipboard: copied components travel as a binary component
// stream under one registered format and, beside it, as form text under CF_TEXT.
#include "platform/classes/Streams.h"
#include "platform/vcl/Forms.h"

#include <QString>

#include <memory>

// An ordered list of selected objects (components, or collection items pushed by the collection editor). Held by
// shared reference; it references its items, it does not own them.
class IDesignerSelections {
public:
    virtual ~IDesignerSelections() = default;
    // Adds Item and returns its index; an item already listed, in a list of more than one, is removed instead and
    // the answer is minus its former index.
    virtual Integer Add(TPersistent *Item) = 0;
    virtual bool SameAs(const IDesignerSelections *Other) const = 0;
    virtual TPersistent *Items(Integer Index) const = 0;
    virtual Integer Count() const = 0;
    // Takes a freed item out of the list (the designer calls it when something it selected goes away).
    virtual void Forget(TPersistent *Item) = 0;
};
using TSelectionList = std::shared_ptr<IDesignerSelections>;

// A new empty selection list.
TSelectionList NewSelectionList();

class TDesignerHook;

class TDesForm : public TForm {
    QV_OBJECT(TDesForm, TForm)
public:
    explicit TDesForm(TComponent *AOwner);
    ~TDesForm() override;

    // The form and its components enter design state with Hook as the form's designer (and Hook's form).
    void AttachHook(TDesignerHook *Hook);
    // The form and its components leave design state; the form drops its designer.
    void DetachHook();
    // The components of Selection as "TPF0"+component each and a closing zero byte, plus their form text.
    void CopyComponents(const TSelectionList &Selection);
    // Reads the clipboard's components with Owner and Parent; each one read is added to Selection. Components read
    // before an error stay where they are and the error passes on.
    void PasteComponents(TComponent *Owner, TComponent *Parent, const TSelectionList &Selection);
    // The clipboard holds our format, or text that starts as an object text. Never raises.
    bool ClipboardHasComponents();

private:
    void RenameOnPaste(TComponent *Component, QString &Name);
    void AddPasted(TComponent *Component);

    TComponent *FPasteOwner = nullptr;
    TSelectionList FPasteSelection;
};

// The clipboard format of copied components, registered once under a fixed name shared by every running designer.
Word ComponentsClipboardFormat();

// Text that begins (after blanks, tabs and line breaks) with OBJECT or INLINE, in any letter case, followed by at
// least one more character.
bool IsObjectText(const QString &Text);
bool IsObjectText(const QByteArray &Text);
// IsObjectText of up to 256 bytes at the stream's position; the position is left unchanged.
bool StreamHasObjectText(TStream &Stream);
// The clipboard's components as "TPF0"+component pairs and the closing zero byte: our format as it is, or the
// object texts of CF_TEXT converted one after the other; only the zero byte when the clipboard has neither.
std::unique_ptr<TMemoryStream> ReadClipboardComponents();
// The whole stream under Format.
void PutClipboardStream(Word Format, TMemoryStream &Stream);
// The stream under our format and its components' form text under CF_TEXT, in one clipboard change.
void WriteClipboardComponents(TMemoryStream &Stream);
