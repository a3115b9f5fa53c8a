/*
 * Checks the help content and the help page's behaviour. The first test reads the topic list
 * straight from help_topics(): its size, its end titles, which topics carry a destination, and
 * text that each body must or must not hold. The other two tests build a shown HelpPage and drive
 * it through its search field, topic list rows, clear button and destination button. They read
 * back the list count, the count label, shown_title() and the rendered topic text. Rows are picked
 * by position, so they match positions in help_topics() when no filter is set.
 */
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <gtest/gtest.h>

#include "help/help_topics.h"
#include "help/ui/help_page.h"
#include "support/accessibility_check.h"

namespace {

QString count_line(const HelpPage& page)
{
    // Finds the label by its object name "topicCount", so the page must keep that name.
    return page.findChild<QLabel*>(QStringLiteral("topicCount"))->text();
}

} // namespace

TEST(HelpTopics, ThirteenTopicsWithTheirButtons)
{
    const auto& topics = help_topics();
    // ASSERT stops the test on a wrong size, since later lines index topics 11 and 12 directly.
    ASSERT_EQ(topics.size(), 13u);
    EXPECT_EQ(topics.front().title, QStringLiteral("Internet connection"));
    EXPECT_EQ(topics.back().title, QStringLiteral("Troubleshooting & getting help"));
    QStringList destinations;
    for (const HelpTopic& topic : topics) {
        // Only topics with a destination are collected, as "title → destination", in topic order;
        // two topics in the expected list share the Settings destination.
        if (!topic.destination.isEmpty())
            destinations << topic.title + QStringLiteral(" → ") + topic.destination;
        // The program makes text and PDF reports; no topic promises anything else.
        EXPECT_FALSE(topic.body.contains(QStringLiteral("HTML"))) << topic.title.toStdString();
#ifndef Q_OS_WIN
        // Only builds other than Windows require a body to leave out the word "Windows".
        EXPECT_FALSE(topic.body.contains(QStringLiteral("Windows"))) << topic.title.toStdString();
#endif
    }
    EXPECT_EQ(destinations, (QStringList{"Backup & restore → Backup & Restore",
                                         "Settings & appearance → Settings", "Reminders → Settings",
                                         "Weather → Weather"}));
    // Position 11 must list the four editing shortcuts on consecutive lines, in exactly this
    // order.
    EXPECT_TRUE(topics[11].body.contains(
        QStringLiteral("Ctrl+C — Copy\nCtrl+X — Cut\nCtrl+V — Paste\nCtrl+A — Select all")));
    // The last topic must quote the address that support_address() returns, so the two can't drift
    // apart.
    EXPECT_TRUE(topics[12].body.contains(support_address()));
}

TEST(HelpPage, FilterKeepsTheShownTopicAndSaysWhenNothingMatches)
{
    HelpPage page({"Help & Support", "Help & Support", std::nullopt});
    page.resize(1100, 760);
    // The page is shown so that isVisible() on its children reports real visibility; on a hidden
    // page every child reads as not visible.
    page.show();
    EXPECT_EQ(page.topic_list()->count(), 13);
    EXPECT_EQ(count_line(page), QStringLiteral("13 help topics"));
    EXPECT_EQ(page.shown_title(), QStringLiteral("Internet connection"));
    // The accessibility helper must find no control without a name.
    EXPECT_EQ(unnamed_controls(&page), std::vector<std::string>{});

    // Expected counts come from matching_topics() itself, so these rows check that the page agrees
    // with the search function; only the no-match row fixes a count. The first two searches are
    // expected to leave the shown topic alone, and the refill search to replace it.
    const struct
    {
        const char* search;
        int count;
        const char* shown;
    } cases[] = {
        {"  BACKUP ", static_cast<int>(matching_topics("backup").size()), "Internet connection"},
        {"weathe", static_cast<int>(matching_topics("weathe").size()), "Internet connection"},
        {"zebra crossing", 0, "No matching topics"},
        {"refill date", static_cast<int>(matching_topics("refill date").size()),
         "Medications & refills"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.search);
        // The padded, upper-case "  BACKUP " must give the same count as
        // matching_topics("backup"), so the page trims and ignores case.
        page.search_field()->setText(QString::fromUtf8(c.search));
        EXPECT_EQ(page.topic_list()->count(), c.count);
        // The count line keeps the plural "help topics" even at zero.
        EXPECT_EQ(count_line(page), QStringLiteral("%1 help topics").arg(c.count));
        EXPECT_EQ(page.shown_title(), QString::fromUtf8(c.shown));
    }
    // Guards that the filter really narrows the list, so the per-topic check below is not met
    // simply by all 13.
    EXPECT_LT(matching_topics("backup").size(), 13u);
    // Every listed topic holds the word somewhere.
    for (size_t position : matching_topics("backup")) {
        const HelpTopic& topic = help_topics()[position];
        // The word may sit in the title, the subtitle or the body, in any case.
        EXPECT_TRUE((topic.title + topic.subtitle + topic.body)
                        .contains(QStringLiteral("backup"), Qt::CaseInsensitive));
    }

    page.search_field()->setText(QStringLiteral("zebra"));
    // With nothing matching, no destination button is offered and the topic text is cleared.
    EXPECT_FALSE(page.destination_button()->isVisible());
    EXPECT_TRUE(page.topic_text()->toPlainText().isEmpty());
    // Clicking the clear button must bring back the full list of 13.
    QTest::mouseClick(page.findChild<QPushButton*>("clearSearch"), Qt::LeftButton);
    EXPECT_EQ(page.topic_list()->count(), 13);
}

TEST(HelpPage, DestinationsAndBoldQuestions)
{
    HelpPage page({"Help & Support", "Help & Support", std::nullopt});
    page.resize(1100, 760);
    page.show();
    // The spy listens for the open_requested signal declared on SectionPage and records the
    // arguments of each emission.
    QSignalSpy opened(&page, &SectionPage::open_requested);
    page.topic_list()->setCurrentRow(10);
    EXPECT_EQ(page.shown_title(), QStringLiteral("Weather"));
    // ASSERT before the click: a click on a hidden button would emit nothing and hide the real
    // cause.
    ASSERT_TRUE(page.destination_button()->isVisible());
    EXPECT_EQ(page.destination_button()->text(), QStringLiteral("Open Weather Settings"));
    QTest::mouseClick(page.destination_button(), Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1);
    // The signal's first argument is the destination name, not the button text.
    EXPECT_EQ(opened[0][0].toString(), QStringLiteral("Weather"));
    page.topic_list()->setCurrentRow(7);
    // In a QPushButton label "&&" shows one literal ampersand, so the destination's "&" has to be
    // doubled in the button text.
    EXPECT_EQ(page.destination_button()->text(), QStringLiteral("Open Backup && Restore"))
        << "shown as written, not as a keyboard mnemonic";
    page.topic_list()->setCurrentRow(0);
    // Internet connection has no destination, so the button hides.
    EXPECT_FALSE(page.destination_button()->isVisible());

    // Typing more keeps a shown topic that still matches.
    page.topic_list()->setCurrentRow(12);
    // "hel" still matches the troubleshooting topic, so the page must not jump to another match.
    page.search_field()->setText(QStringLiteral("hel"));
    EXPECT_EQ(page.shown_title(), QStringLiteral("Troubleshooting & getting help"));
    QStringList bold;
    QStringList plain;
    // Walks every block and fragment of the rendered document and sorts the non-blank trimmed
    // fragments by whether their font is bold.
    for (QTextBlock block = page.topic_text()->document()->begin(); block.isValid();
         block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QString text = fragment.text().trimmed();
            if (text.isEmpty())
                continue;
            (fragment.charFormat().font().bold() ? bold : plain) << text;
        }
    // The question headings must be exactly the bold parts, in this order.
    EXPECT_EQ(bold, (QStringList{"A page looks different after an update",
                                 "Something is missing from a list", "You cannot save",
                                 "A file or backup will not open", "You need more help"}));
    // The topic closes with a plain paragraph beginning "Before big changes".
    EXPECT_TRUE(plain.last().startsWith(QStringLiteral("Before big changes")));
}
