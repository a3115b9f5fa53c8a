/*
 * Fills the dashboard's upcoming card from background reads and draws it as read-only text.
 * refresh numbers each read and hands run_in_background a copy of the store and today's date. When
 * a result arrives, only the newest read counts, and a failure becomes one explanatory section.
 * draw runs only when the sections differ from the last ones drawn. It rebuilds the document block
 * by block and puts the scroll bar back at the same fraction of its range.
 */
#include "app/upcoming_summary.h"

#include <QScrollBar>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include "appointments/appointment_store.h"
#include "common/background.h"
#include "widgets/style.h"

UpcomingSummary::UpcomingSummary(QWidget* parent, std::optional<FamilyStore> family, Today today)
    : QFrame(parent), store(std::move(family)), m_today(std::move(today))
{
    setObjectName(QStringLiteral("upcomingSummary"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);

    text = new QTextEdit(this);
    text->setObjectName(QStringLiteral("upcomingText"));
    text->setAccessibleName(QStringLiteral("Upcoming appointments and refills"));
    text->setReadOnly(true);
    // Not a Tab stop: Tab goes from card to card on the dashboard.
    text->setFocusPolicy(Qt::NoFocus);
    text->setFrameShape(QFrame::NoFrame);
    text->setLineWrapMode(QTextEdit::WidgetWidth);
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text->viewport()->setCursor(Qt::ArrowCursor);
    text->setFont(style::font(11));
    style::set_role(text, style::role::PANEL_TEXT);
    // About ten lines high and as narrow as it can be: the card decides the size.
    text->setMinimumWidth(0);
    text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    column->addWidget(text);
    refresh();
}

void UpcomingSummary::refresh()
{
    // Each call bumps m_read, and a result whose generation no longer matches is dropped: if reads
    // 1 and 2 start, only read 2 is shown, even when read 1 finishes last.
    const quint64 generation = ++m_read;
    run_in_background(
        this,
        [store = store, today = m_today()] {
            if (!store)
                throw std::runtime_error("no records");
            return summary_sections(AppointmentStore(*store).scheduled_from(today),
                                    store->members(), today);
        },
        [this, generation](BackgroundResult<std::vector<SummarySection>> result) {
            if (generation != m_read)
                return;
            // This is set before the comparison, so loading() turns false even when nothing is
            // redrawn.
            m_shown = generation;
            std::vector<SummarySection> sections =
                result.value ? std::move(*result.value)
                             : std::vector<SummarySection>{
                                   {QStringLiteral("Upcoming information"),
                                    {QStringLiteral("Could not load appointments and refills. "
                                                    "Reopen Tillbrook to try again.")}}};
            // previous starts empty, so the first result always draws; an equal result leaves the
            // text and the scroll place as they were.
            if (previous == sections)
                return;
            draw(sections);
            previous = std::move(sections);
        });
}

void UpcomingSummary::draw(const std::vector<SummarySection>& sections)
{
    QScrollBar* bar = text->verticalScrollBar();
    // Kept as a fraction because the range changes with the new text: value 30 of maximum 120
    // gives 0.25, and with a new maximum of 200 the bar returns to 50.
    const double fraction = bar->maximum() > 0 ? double(bar->value()) / bar->maximum() : 0.0;

    text->clear();
    QTextCursor cursor(text->document());
    QTextCharFormat plain;
    plain.setForeground(QColor(QLatin1String(style::INK)));
    QTextCharFormat heading = plain;
    heading.setFontWeight(QFont::Bold);
    QTextBlockFormat heading_block;
    heading_block.setTopMargin(8);
    heading_block.setBottomMargin(6);
    const QTextBlockFormat body_block;

    bool first_block = true;
    // The cleared document still holds one empty block, so the first call formats it instead of
    // inserting, and no blank line leads the text.
    const auto block = [&](const QTextBlockFormat& format) {
        if (first_block)
            cursor.setBlockFormat(format);
        else
            cursor.insertBlock(format);
        first_block = false;
    };
    for (const SummarySection& section : sections) {
        block(heading_block);
        // Inserted as text, never as markup: names and reasons are the user's words.
        cursor.insertText(section.title, heading);
        QStringList entries = section.entries;
        // Any title other than Appointments gets the refill message.
        if (entries.isEmpty())
            entries << (section.title == u"Appointments"
                            ? QStringLiteral("No upcoming appointments.")
                            : QStringLiteral("No refill dates recorded."));
        for (qsizetype i = 0; i < entries.size(); ++i) {
            if (i > 0) {
                // Leaves an empty block between entries; below, each line of a multi-line entry
                // gets its own block.
                block(body_block);
            }
            for (const QString& line : entries[i].split(u'\n')) {
                block(body_block);
                cursor.insertText(line, plain);
            }
        }
        // A blank block ends each section before the next heading.
        block(body_block);
    }
    text->document()->setModified(false);
    // The view's own cursor went along with the insertions; at the start it pulls no scroll.
    text->setTextCursor(QTextCursor(text->document()));
    bar->setValue(qRound(fraction * bar->maximum()));
}
