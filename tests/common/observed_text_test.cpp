/*
 * Checks that ObservedText emits changed with the new text on every set, including a set to the
 * text it already holds.
 */
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "common/observed_text.h"

TEST(ObservedText, EveryWriteNotifiesEvenWithTheSameText)
{
    ObservedText text("a");
    QSignalSpy spy(&text, &ObservedText::changed);
    text.set("b");
    text.set("b");
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(1).at(0).toString(), "b");
    EXPECT_EQ(text.value(), "b");
}
