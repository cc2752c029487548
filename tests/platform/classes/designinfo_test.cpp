#include "platform/classes/Filer.h"
#include "test_components.h"

#include <gtest/gtest.h>

// A non-visual component keeps its place on the design surface as "Left"/"Top" lines from DesignInfo.
TEST(DesignInfo, NonVisualPositionRoundTripsThroughFormText) {
    RegisterTestClasses();
    TTestRoot root;
    root.SetName(QStringLiteral("Root1"));
    auto *c = Construct<TTestComponent>(&root);
    c->SetName(QStringLiteral("Comp1"));
    c->SetDesignInfo(TComponent::MakeDesignInfo(40, 65000)); // Top above 32767 reads back unsigned
    auto *unplaced = Construct<TTestComponent>(&root);
    unplaced->SetName(QStringLiteral("Comp2"));

    const QString text = WriteComponentToText(&root);
    // Defined properties follow the published ones; a component at 0,0 writes neither line.
    EXPECT_TRUE(text.contains(QStringLiteral("    Left = 40\r\n    Top = 65000\r\n  end\r\n  object Comp2")))
        << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("Left =")), 1) << text.toStdString();

    TTestRoot copy;
    ReadComponentFromText(text, &copy);
    auto *read = dynamic_cast<TTestComponent *>(copy.FindComponent(QStringLiteral("Comp1")));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(TComponent::DesignLeft(read->DesignInfo()), 40);
    EXPECT_EQ(TComponent::DesignTop(read->DesignInfo()), 65000);
    EXPECT_EQ(WriteComponentToText(&copy), text);
}
