#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <stdexcept>

#include "support/widget_test_support.h"
#include "widgets/message_boxes.h"

namespace {

using BoxKind = MessageBoxScript::Kind;

// What a real box looked like when it came up, read just before it is answered.
struct SeenBox
{
    bool seen = false;
    QString title;
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    QString shown_text; // what the label inside the box displays
    QMessageBox::StandardButton default_button = QMessageBox::NoButton;
};

// Reads the box that the next call brings up, then answers it with `key`. The timer fires
// inside the box's own event loop, once exec() has made it the active modal window.
void answer_next_box(SeenBox& seen, Qt::Key key)
{
    QTimer::singleShot(0, qApp, [&seen, key] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        seen.seen = true;
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.format = box->textFormat();
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
            seen.shown_text = label->text();
        seen.default_button = box->defaultButton() ? box->standardButton(box->defaultButton())
                                                   : QMessageBox::NoButton;
        if (key == Qt::Key_Escape)
            box->close();
        else
            QTest::keyClick(box, key);
    });
}

} // namespace

TEST(MessageBoxScript, RecordsEveryBoxAndShowsNone)
{
    MessageBoxScript script;
    boxes::show_error(nullptr, "Could not open", "The file is damaged.");
    boxes::show_info(nullptr, "Done", "Saved <b>3</b> entries.");
    EXPECT_FALSE(boxes::ask_yes_no(nullptr, "Remove?", "Remove the entry?"));

    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    ASSERT_EQ(script.shown.size(), 3u);
    EXPECT_EQ(script.shown[0].kind, BoxKind::Error);
    EXPECT_EQ(script.shown[0].title, "Could not open");
    EXPECT_EQ(script.shown[0].text, "The file is damaged.");
    EXPECT_EQ(script.shown[1].kind, BoxKind::Info);
    EXPECT_EQ(script.shown[1].text, "Saved <b>3</b> entries.");
    EXPECT_EQ(script.shown[2].kind, BoxKind::Question);
    EXPECT_EQ(script.shown[2].title, "Remove?");
}

TEST(MessageBoxScript, QuestionsTakeAnswersInOrderThenTheDefault)
{
    MessageBoxScript script({true, false, true});
    EXPECT_TRUE(boxes::ask_yes_no(nullptr, "Q", "first", false));
    EXPECT_FALSE(boxes::ask_yes_no(nullptr, "Q", "second", true));
    // Errors and notes take no answer.
    boxes::show_error(nullptr, "E", "in between");
    EXPECT_TRUE(boxes::ask_yes_no(nullptr, "Q", "third", false));
    EXPECT_TRUE(script.answers.empty());

    // None left: each question gets the button Return would press.
    EXPECT_FALSE(boxes::ask_yes_no(nullptr, "Q", "fourth"));
    EXPECT_TRUE(boxes::ask_yes_no(nullptr, "Q", "fifth", true));
    EXPECT_FALSE(boxes::ask_yes_no(nullptr, "Q", "sixth", false));
    EXPECT_EQ(script.shown.size(), 7u);
}

TEST(MessageBoxScript, ReportErrorsShowsTheErrorAndAnswersWhetherWorkSucceeded)
{
    MessageBoxScript script;
    int runs = 0;
    EXPECT_TRUE(boxes::report_errors(nullptr, "Could not save", [&] { ++runs; }));
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(script.shown.empty());

    EXPECT_FALSE(boxes::report_errors(nullptr, "Could not save", [&] {
        ++runs;
        throw std::runtime_error("Datei ungültig: <Name> fehlt");
    }));
    EXPECT_EQ(runs, 2);
    ASSERT_EQ(script.shown.size(), 1u);
    EXPECT_EQ(script.shown[0].kind, BoxKind::Error);
    EXPECT_EQ(script.shown[0].title, "Could not save");
    EXPECT_EQ(script.shown[0].text, QString::fromUtf8("Datei ungültig: <Name> fehlt"));
}

TEST(MessageBoxScript, EndsWithItsLifetime)
{
    {
        MessageBoxScript script({true});
        EXPECT_TRUE(boxes::ask_yes_no(nullptr, "Q", "scripted"));
    }
    // Without a script the box is real again.
    SeenBox seen;
    answer_next_box(seen, Qt::Key_Escape);
    boxes::show_info(nullptr, "Real", "shown");
    EXPECT_TRUE(seen.seen);
}

TEST(MessageBoxes, RealBoxesShowMarkupAsPlainText)
{
    const QString markup = "<b>Ada</b> &amp; <i>Ben</i>";
    struct Case
    {
        const char* name;
        std::function<void()> show;
    };
    const Case cases[] = {
        {"error", [&] { boxes::show_error(nullptr, "Error title", markup); }},
        {"info", [&] { boxes::show_info(nullptr, "Info title", markup); }},
        {"question", [&] { boxes::ask_yes_no(nullptr, "Question title", markup); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SeenBox seen;
        answer_next_box(seen, Qt::Key_Escape);
        c.show();
        ASSERT_TRUE(seen.seen);
        EXPECT_EQ(seen.format, Qt::PlainText);
        EXPECT_EQ(seen.text, markup);
        EXPECT_EQ(seen.shown_text, markup);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

TEST(MessageBoxes, ReturnInARealQuestionPressesTheDefaultButton)
{
    for (const bool default_yes : {false, true}) {
        SCOPED_TRACE(default_yes ? "Yes by default" : "No by default");
        SeenBox seen;
        answer_next_box(seen, Qt::Key_Return);
        EXPECT_EQ(boxes::ask_yes_no(nullptr, "Remove?", "Remove it?", default_yes), default_yes);
        ASSERT_TRUE(seen.seen);
        EXPECT_EQ(seen.title, "Remove?");
        EXPECT_EQ(seen.default_button, default_yes ? QMessageBox::Yes : QMessageBox::No);
    }
}
