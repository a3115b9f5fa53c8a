/*
 * Tests progress reporting. progress::report sends a fraction to the sink of a live
 * progress::Scope, and each progress::Span maps 0..1 onto its own part of the range it sits in.
 * BackupStore::create and restore must report non-decreasing fractions. ProgressWindow starts with
 * no value and caps set_progress at 1000.
 */
#include <QApplication>
#include <gtest/gtest.h>

#include "backup/backup_store.h"
#include "backup/ui/backup_page.h"
#include "common/progress.h"
#include "support/accessibility_check.h"
#include "support/test_support.h"

TEST(Progress, SpansMapOntoTheirShareAndNothingListensWithoutAScope)
{
    progress::report(0.5); // no sink: nothing happens
    std::vector<double> heard;
    {
        const progress::Scope scope([&](double fraction) { heard.push_back(fraction); });
        progress::report(0.1);
        {
            // Inside Span(0, 0.5), report(0.5) is heard as 0.25. The nested Span(0.5, 1) maps onto
            // 0.25..0.5, so report(1) is heard as 0.5. Once both spans end, report(2) is clamped
            // to 1.0.
            const progress::Span first(0, 0.5);
            progress::report(0.5);
            const progress::Span inner(0.5, 1);
            progress::report(1);
        }
        progress::report(2); // clamped
    }
    // After the scope ends, nothing is heard.
    progress::report(0.9);
    EXPECT_EQ(heard, (std::vector<double>{0.1, 0.25, 0.5, 1.0}));
}

class BackupProgressTest : public DataFolderTest
{
};

TEST_F(BackupProgressTest, MakingAndRestoringReportHowFarTheyHaveCome)
{
    FamilyStore family;
    family.save({{"name", "Ada"}});
    const BackupStore store(family);
    auto heard_during = [](const std::function<void()>& work) {
        std::vector<double> heard;
        const progress::Scope scope([&](double fraction) { heard.push_back(fraction); });
        work();
        return heard;
    };
    const QString archive = temp_path(QStringLiteral("b.zip"));
    const std::vector<double> made = heard_during([&] { store.create(archive); });
    ASSERT_FALSE(made.empty());
    EXPECT_TRUE(std::is_sorted(made.begin(), made.end()));
    EXPECT_DOUBLE_EQ(made.back(), 1.0);

    const std::vector<double> restored = heard_during([&] { store.restore(archive); });
    ASSERT_FALSE(restored.empty());
    EXPECT_TRUE(std::is_sorted(restored.begin(), restored.end()));
    // The last value a restore reports lies between 0.7 and 1.0.
    EXPECT_GE(restored.back(), 0.7);
    EXPECT_LE(restored.back(), 1.0);
}

TEST(ProgressWindow, MovesOnItsOwnUntilTheFirstReport)
{
    QWidget owner;
    AccessibleEvents events;
    ProgressWindow window(QStringLiteral("Creating backup"), &owner);
    // Its status line is read as it shows.
    EXPECT_TRUE(reads_as_shown(window.findChild<QLabel*>("progressStatus"), events));
    // -1 means nothing has been reported yet; set_progress(5000) is held at 1000.
    EXPECT_EQ(window.progress(), -1);
    window.set_progress(250);
    EXPECT_EQ(window.progress(), 250);
    window.set_progress(5000);
    EXPECT_EQ(window.progress(), 1000);
}
