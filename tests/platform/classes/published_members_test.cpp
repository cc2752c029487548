/*
 * Checks that reading form text connects events and component fields to members that a root class
 * has published by name. PublishOnce must run before the text is read, since the reader finds
 * handlers and fields through those registrations. The test then fires the bound events and
 * compares the log kept by the root.
 */
#include "platform/classes/Filer.h"
#include "platform/classes/ObjectText.h"
#include "platform/classes/PublishedMembers.h"

#include "test_components.h"

#include <gtest/gtest.h>

namespace {

// A form-like root written in C++: its handlers and component fields are published, so its form text binds them.
class TPublishingRoot : public TTestRoot {
    QV_OBJECT(TPublishingRoot, TTestRoot)
public:
    explicit TPublishingRoot(TComponent *AOwner = nullptr) : TTestRoot(AOwner) {}
    // Both start null, so a non-null value after reading can only come from the reader.
    TTestComponent *Button1 = nullptr;
    TTestControl *Panel1 = nullptr;
    std::vector<QString> Calls;
    // The cast is unchecked, so Sender must be a TComponent.
    void RootClick(TObject *Sender) { Calls.push_back(QStringLiteral("click ") + static_cast<TComponent *>(Sender)->Name()); }
    void Button1Key(TObject *, Word &Key, TShiftState) {
        Calls.push_back(QStringLiteral("key %1").arg(Key));
        // Key is a reference, so the caller sees the 0; the log line above has already recorded
        // the original value.
        Key = 0;
    }
};
QV_CLASS_IMPL(TPublishingRoot)

void PublishOnce() {
    // The static initialiser runs the lambda on the first call only, so further calls do not
    // publish the members again.
    static const bool done = [] {
        PublishMethod<&TPublishingRoot::RootClick>("RootClick");
        PublishMethod<&TPublishingRoot::Button1Key>("Button1Key");
        PublishField<&TPublishingRoot::Button1>("Button1");
        PublishField<&TPublishingRoot::Panel1>("Panel1");
        return true;
    }();
    (void)done;
}

// Ends every line with CR LF, the last one included.
QString Lines(std::initializer_list<const char *> lines) {
    QString out;
    for (const char *l : lines)
        out += QString::fromUtf8(l) + QStringLiteral("\r\n");
    return out;
}

TEST(PublishedMembers, FormTextBindsHandlersAndFieldsOfTheRootClass) {
    RegisterTestClasses();
    PublishOnce();
    auto *root = Construct<TPublishingRoot>(nullptr);
    // The nested button's events name methods of the root, not of the button. The lower-case
    // rootclick must still find RootClick.
    ReadComponentFromText(Lines({"object F: TPublishingRoot", "  OnClick = rootclick", "  object Button1: TTestComponent",
                                 "    OnClick = RootClick", "    OnKey = Button1Key", "  end",
                                 // A component whose class does not fit the field leaves it alone.
                                 "  object Panel1: TTestComponent", "  end", "end"}),
                          root);
    ASSERT_NE(root->Button1, nullptr);
    EXPECT_EQ(root->Button1->Name(), QStringLiteral("Button1"));
    EXPECT_EQ(root->Panel1, nullptr);
    // Logs "click F" because the root took its name from the object line of the text.
    root->OnClick(root);
    root->Button1->OnClick(root->Button1);
    Word key = 13;
    root->Button1->OnKey(root->Button1, key, TShiftState{});
    EXPECT_EQ(key, 0);
    EXPECT_EQ(root->Calls, (std::vector<QString>{QStringLiteral("click F"), QStringLiteral("click Button1"),
                                                 QStringLiteral("key 13")}));
    // Names the class does not publish still need a handler of the reader.
    auto *other = Construct<TPublishingRoot>(nullptr);
    EXPECT_THROW(ReadComponentFromText(Lines({"object G: TPublishingRoot", "  OnClick = Unknown", "end"}), other),
                 EReadError);
    other->Free();
    root->Free();
}

} // namespace
