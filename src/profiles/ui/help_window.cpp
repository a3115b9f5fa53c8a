/*
 * Builds a modal help dialog with the title in a header band, the text in a read-only pane laid
 * out as paragraphs, and a "Close Help" button. The dialog itself gives that button no action;
 * callers reach it through close_button().
 */
#include "profiles/ui/help_window.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include "widgets/header_band.h"
#include "widgets/style.h"

HelpWindow::HelpWindow(const QString& title, const QString& text, QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("helpPopup"));
    setWindowTitle(QStringLiteral("Help"));
    setWindowModality(Qt::ApplicationModal);
    setMinimumSize(360, 260);
    setSizeGripEnabled(true);
    style::set_role(this, style::role::PAGE);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* band = new HeaderBand(title, {}, this, 17);
    band->title_label()->setMinimumWidth(150);
    column->addWidget(band);

    auto* reading = new QTextEdit(this);
    reading->setObjectName(QStringLiteral("helpText"));
    reading->setReadOnly(true);
    reading->setFrameShape(QFrame::NoFrame);
    reading->setFont(style::font(12));
    reading->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    style::set_role(reading, style::role::READING_PANE);
    reading->setAccessibleName(QStringLiteral("Help for %1").arg(title));
    QTextCursor cursor(reading->document());
    QTextBlockFormat paragraph;
    paragraph.setBottomMargin(10);
    // Paragraphs are split on a blank line: "A\n\nB" gives two blocks, while a single newline
    // stays inside its paragraph.
    const QStringList paragraphs = text.split(QStringLiteral("\n\n"));
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        // A new block is inserted only between paragraphs, so the document does not start with an
        // empty block; every block gets the 10 px bottom margin.
        if (i > 0)
            cursor.insertBlock();
        cursor.setBlockFormat(paragraph);
        cursor.insertText(paragraphs[i]);
    }
    reading->moveCursor(QTextCursor::Start); // read from the top
    auto* body = new QVBoxLayout;
    body->setContentsMargins(20, 14, 12, 10);
    body->addWidget(reading);
    column->addLayout(body, 1);

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(20, 6, 20, 16);
    footer->addStretch(1);
    m_close = new QPushButton(QStringLiteral("Close Help"), this);
    m_close->setObjectName(QStringLiteral("closeHelpButton"));
    style::style_accent_button(m_close);
    // With autoDefault off, pressing Enter in the dialog does not press Close Help.
    m_close->setAutoDefault(false);
    footer->addWidget(m_close);
    column->addLayout(footer);
}
