#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "widgets/letter_picker.h"

namespace {

QComboBox* regions(QWidget* parent, bool editable = false)
{
    auto* box = new QComboBox(parent);
    box->setEditable(editable);
    box->addItems({QStringLiteral("Alberta"), QStringLiteral("british columbia"),
                   QStringLiteral("Manitoba"), QStringLiteral("Bavaria"), QStringLiteral("Élan")});
    enable_letter_picker(box);
    return box;
}

TEST(LetterPicker, ClosedListSelectsTheNextChoiceByItsInitial)
{
    QWidget host;
    QComboBox* box = regions(&host);
    box->setCurrentIndex(0);
    QSignalSpy activated(box, &QComboBox::textActivated);
    const std::vector<std::pair<char, int>> steps{
        {'b', 1}, {'B', 3}, {'b', 1}, // wraps to the first match
        {'z', 1},                     // no match: nothing changes
        {'m', 2}, {'a', 0},
    };
    for (const auto& [letter, expected] : steps) {
        SCOPED_TRACE(letter);
        QTest::keyClick(box, letter);
        EXPECT_EQ(box->currentIndex(), expected);
    }
    EXPECT_EQ(activated.count(), 5);
    QTest::keyClick(box, 'e');
    EXPECT_EQ(box->currentText(), QStringLiteral("Alberta")) << "an accented É is another letter";
}

TEST(LetterPicker, OpenListMovesTheHighlightOnly)
{
    QWidget host;
    QComboBox* box = regions(&host, true);
    host.show();
    box->setCurrentIndex(0);
    box->showPopup();
    QAbstractItemView* view = box->view();
    QTest::keyClick(view, 'm');
    EXPECT_EQ(view->currentIndex().row(), 2);
    QTest::keyClick(view, 'b');
    QTest::keyClick(view, 'b');
    EXPECT_EQ(view->currentIndex().row(), 3);
    EXPECT_EQ(box->currentIndex(), 0) << "the field changes only when the line is confirmed";
    box->hidePopup();

    // Closed, an editable box takes the letter as typing.
    box->lineEdit()->clear();
    QTest::keyClicks(box->lineEdit(), QStringLiteral("Ma"));
    EXPECT_EQ(box->currentText(), QStringLiteral("Ma"));
}

} // namespace
