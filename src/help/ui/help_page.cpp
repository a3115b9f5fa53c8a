/*
 * Builds the help page: a header band, then a scroll area holding a search row above two panels.
 * The left panel lists matching topic titles with a count and a support box; the right panel shows
 * the chosen topic's title, subtitle, destination button and formatted text. Typing calls filter,
 * which gets positions into help_topics() from matching_topics, refills the list and keeps the
 * shown topic while it still matches; show_topic renders one topic and selects its row. m_matches
 * maps list rows to topic positions and m_shown holds the topic on display, and signal blockers
 * stop list refills and row changes from re-entering show_topic.
 */
#include "help/ui/help_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QTextBrowser>
#include <QTextCursor>
#include <QVBoxLayout>

#include <algorithm>

#include "help/help_topics.h"
#include "widgets/accessibility.h"
#include "widgets/header_band.h"
#include "widgets/style.h"

namespace {

// show_topic compares topic titles with this exactly to choose which topic gets a bold first line
// in each paragraph, so it must match that topic's title letter for letter.
const QString TROUBLESHOOTING = QStringLiteral("Troubleshooting & getting help");

QFrame* panel(QWidget* parent)
{
    auto* frame = new QFrame(parent);
    style::set_role(frame, style::role::DETAILS_BOX);
    return frame;
}

// Word wrap is on so long text breaks at the panel width; callers that need a single line turn it
// off again.
QLabel* text_label(const QString& text, QWidget* parent, double points, bool bold,
                   const char* colour = style::INK)
{
    auto* label = new QLabel(text, parent);
    style::style_label(label, points, bold, colour);
    label->setWordWrap(true);
    return label;
}

} // namespace

// Every widget built here has this page or one of its children as parent, so Qt deletes them with
// the page. filter() runs last, after all the widgets it touches exist, to fill the list and show
// the first topic.
HelpPage::HelpPage(const SectionContext&, QWidget* parent) : SectionPage(parent)
{
    setObjectName(QStringLiteral("helpPage"));
    style::set_role(this, style::role::PAGE);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new HeaderBand(
        QStringLiteral("Help & Support"),
        QStringLiteral("Find clear instructions for using Tillbrook and solving common problems."),
        this, 23);
    header->description_label()->setFont(style::font(11));
    header->trailing()->addWidget(make_home_button(header), 0, Qt::AlignTop);
    column->addWidget(header);

    // The page scrolls only when the window is too small for it (large text at the smallest
    // window), so the support box never runs over its own lines.
    auto* scroller = new QScrollArea(this);
    scroller->setObjectName(QStringLiteral("pageScroller"));
    scroller->setFrameShape(QFrame::NoFrame);
    // A resizable widget stretches page_body to the viewport, so scroll bars appear only when the
    // body's minimum size is larger than the viewport.
    scroller->setWidgetResizable(true);
    auto* page_body = new QWidget(scroller);
    style::set_role(page_body, style::role::PAGE);
    auto* body = new QVBoxLayout(page_body);
    body->setContentsMargins(24, 16, 24, 20);
    body->setSpacing(14);
    scroller->setWidget(page_body);
    column->addWidget(scroller, 1);

    auto* search_bar = new QFrame(this);
    style::set_role(search_bar, style::role::HEADER_BAND);
    auto* search_row = new QHBoxLayout(search_bar);
    search_row->setContentsMargins(14, 10, 14, 10);
    auto* search_label = text_label(QStringLiteral("Search Help:"), search_bar, 11, true);
    // The label stays on one line, while the search field takes all the spare width of the row
    // through its stretch factor of 1.
    search_label->setWordWrap(false);
    m_search = new QLineEdit(search_bar);
    m_search->setObjectName(QStringLiteral("helpSearch"));
    m_search->setFont(style::font(11));
    // With the field as its buddy, the label passes keyboard focus to the field.
    search_label->setBuddy(m_search);
    m_search->setAccessibleName(QStringLiteral("Search Help"));
    auto* clear = new QPushButton(QStringLiteral("Clear"), search_bar);
    clear->setObjectName(QStringLiteral("clearSearch"));
    style::style_secondary_button(clear, 11);
    search_row->addWidget(search_label);
    search_row->addWidget(m_search, 1);
    search_row->addWidget(clear);
    body->addWidget(search_bar);

    auto* panels = new QHBoxLayout;
    panels->setSpacing(16);
    // Stretch 1 gives the panels all the height left below the search bar.
    body->addLayout(panels, 1);

    auto* left = panel(this);
    left->setMinimumWidth(240);
    auto* left_column = new QVBoxLayout(left);
    left_column->setContentsMargins(14, 14, 14, 14);
    left_column->setSpacing(8);
    auto* topics_heading = text_label(QStringLiteral("Help Topics"), left, 13, true);
    accessibility::mark_heading(topics_heading);
    left_column->addWidget(topics_heading);
    m_list = new QListWidget(left);
    m_list->setObjectName(QStringLiteral("topicList"));
    m_list->setAccessibleName(QStringLiteral("Help Topics"));
    m_list->setFont(style::font(11));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    style::set_role(m_list, style::role::TOPIC_LIST);
    // Four lines of the list's font is the least it shrinks to when the support box below claims
    // its height.
    m_list->setMinimumHeight(m_list->fontMetrics().height() * 4);
    left_column->addWidget(m_list, 1);
    // Empty here; filter() writes the count each time it refills the list.
    m_count = text_label({}, left, 10, false, style::BODY_TEXT);
    m_count->setObjectName(QStringLiteral("topicCount"));
    left_column->addWidget(m_count);

    auto* support = new QFrame(left);
    style::set_role(support, style::role::HEADER_BAND);
    auto* support_column = new QVBoxLayout(support);
    support_column->setContentsMargins(12, 10, 12, 10);
    support_column->setSpacing(4);
    support_column->addWidget(text_label(QStringLiteral("Software Support"), support, 10, true));
    m_address = text_label(support_address(), support, 10, true, "#806078");
    m_address->setObjectName(QStringLiteral("supportAddress"));
    // The address can be selected and copied with the mouse but is not a link.
    m_address->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_address->setAutoFillBackground(true);
    style::fill_colour(m_address, QColor(Qt::white));
    m_note = text_label(QStringLiteral("Support and feedback welcome. We respond within 24 hours, "
                                       "including weekends and holidays. Do not email private "
                                       "medical information."),
                        support, 10, false, style::BODY_TEXT);
    support_column->addWidget(m_address);
    support_column->addWidget(m_note);
    // TILLBROOK_VERSION must expand to a string literal, because QStringLiteral accepts only
    // literals.
    auto* version = text_label(QStringLiteral("Tillbrook PHR — Family Edition, version %1")
                                   .arg(QStringLiteral(TILLBROOK_VERSION)),
                               support, 10, false, style::BODY_TEXT);
    version->setObjectName(QStringLiteral("programVersion"));
    support_column->addWidget(version);
    // The box takes the height of its wrapped lines at the panel's width; the list gives way.
    support->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    left_column->addWidget(support);
    // Stretch factors 1 and 3 give the left panel a quarter of the spare width, never less than
    // its 240-pixel minimum.
    panels->addWidget(left, 1);

    auto* right = panel(this);
    auto* right_column = new QVBoxLayout(right);
    right_column->setContentsMargins(20, 16, 20, 16);
    right_column->setSpacing(8);
    m_title = text_label({}, right, 18, true);
    m_title->setObjectName(QStringLiteral("topicTitle"));
    accessibility::mark_heading(m_title);
    m_subtitle = text_label({}, right, 11, false, style::BODY_TEXT);
    m_subtitle->setObjectName(QStringLiteral("topicSubtitle"));
    auto* rule = new QFrame(right);
    rule->setFixedHeight(3);
    style::set_role(rule, style::role::HEADER_BAND);
    m_destination = new QPushButton(right);
    m_destination->setObjectName(QStringLiteral("topicDestination"));
    style::style_accent_button(m_destination, 11);
    m_text = new QTextBrowser(right);
    m_text->setObjectName(QStringLiteral("topicText"));
    m_text->setAccessibleName(QStringLiteral("Help topic"));
    m_text->setFont(style::font(12));
    // Links are not followed, so clicking one never replaces the rendered topic.
    m_text->setOpenLinks(false);
    m_text->setFrameShape(QFrame::NoFrame);
    right_column->addWidget(m_title);
    right_column->addWidget(m_subtitle);
    right_column->addWidget(rule);
    right_column->addWidget(m_destination, 0, Qt::AlignLeft);
    right_column->addWidget(m_text, 1);
    panels->addWidget(right, 3);

    connect(m_search, &QLineEdit::textChanged, this, &HelpPage::filter);
    // Pressing Enter shows the first match, the topic at the top of the list.
    connect(m_search, &QLineEdit::returnPressed, this, [this] {
        if (!m_matches.empty())
            show_topic(m_matches.front());
    });
    // Clearing the field emits textChanged, so filter runs and the list again holds every topic.
    connect(clear, &QPushButton::clicked, m_search, &QLineEdit::clear);
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        // The bounds check ignores row -1, which the list reports when it has no current row, and
        // any row beyond m_matches.
        if (row >= 0 && row < static_cast<int>(m_matches.size()))
            show_topic(m_matches[static_cast<size_t>(row)]);
    });
    connect(m_destination, &QPushButton::clicked, this, [this] {
        // m_shown is empty when nothing matches; the button is hidden then, and the check also
        // stops a click from reaching help_topics().
        if (m_shown)
            Q_EMIT open_requested(help_topics()[*m_shown].destination);
    });
    filter();
}

QString HelpPage::shown_title() const
{
    // Reads the label, so with no match this is the placeholder "No matching topics" rather than a
    // topic title.
    return m_title->text();
}

void HelpPage::filter()
{
    // m_matches is set before the list is refilled because the row handlers index into it.
    m_matches = matching_topics(m_search->text());
    // Blocking signals stops clear() and addItem() from emitting currentRowChanged, which would
    // show a topic while the list is half built.
    const QSignalBlocker quiet(m_list);
    m_list->clear();
    for (size_t position : m_matches)
        m_list->addItem(help_topics()[position].title);
    m_count->setText(QStringLiteral("%1 help topics").arg(m_matches.size()));
    // With no match, m_shown is reset so the destination button cannot fire, and placeholder text
    // replaces the topic.
    if (m_matches.empty()) {
        m_shown.reset();
        m_title->setText(QStringLiteral("No matching topics"));
        m_subtitle->setText(
            QStringLiteral("Try another word, such as backup, medicine, or weather."));
        m_text->clear();
        m_destination->hide();
        return;
    }
    // Example: topic 3 is shown and the search narrows to positions 1, 3 and 7, so topic 3 stays
    // and row 1 is selected; narrowed to 1 and 7, topic 1 is shown.
    const bool still_shown =
        m_shown && std::find(m_matches.begin(), m_matches.end(), *m_shown) != m_matches.end();
    show_topic(still_shown ? *m_shown : m_matches.front());
}

void HelpPage::show_topic(size_t position)
{
    // position indexes help_topics(); callers pass values taken from m_matches or from m_shown.
    const HelpTopic& topic = help_topics()[position];
    m_shown = position;
    m_title->setText(topic.title);
    m_subtitle->setText(topic.subtitle);
    const auto row = std::find(m_matches.begin(), m_matches.end(), position);
    // A position missing from m_matches leaves the list selection as it was.
    if (row != m_matches.end()) {
        // Blocked so that selecting the row does not call show_topic a second time.
        const QSignalBlocker quiet(m_list);
        m_list->setCurrentRow(static_cast<int>(row - m_matches.begin()));
    }

    // The document is rebuilt from the body: each part separated by a blank line becomes one block
    // with a 16-pixel bottom margin and 125% line height.
    m_text->clear();
    QTextCursor cursor(m_text->document());
    QTextBlockFormat paragraph;
    paragraph.setBottomMargin(16);
    paragraph.setLineHeight(125, QTextBlockFormat::ProportionalHeight);
    QTextCharFormat plain;
    plain.setFont(style::font(12));
    plain.setForeground(QColor(QLatin1String(style::INK)));
    QTextCharFormat bold = plain;
    bold.setFont(style::font(12, true));
    // Example: "A\n\nB\nC" splits into "A" and "B\nC", and the second part becomes one block with
    // a line separator between B and C.
    const QStringList parts = topic.body.split(QStringLiteral("\n\n"));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        // A cleared document already holds one empty block, so the first part takes that block's
        // format, and each later part opens a new block.
        if (i == 0)
            cursor.setBlockFormat(paragraph);
        else
            cursor.insertBlock(paragraph);
        // Line breaks inside a paragraph keep it one block.
        const QString part = QString(parts[i]).replace(u'\n', QChar::LineSeparator);
        // line_end is -1 when a part has no break and 0 when it starts with one; the bold case
        // below needs a question before the first break.
        const qsizetype line_end = part.indexOf(QChar::LineSeparator);
        // Troubleshooting answers start with their question, set in bold.
        if (topic.title == TROUBLESHOOTING && line_end > 0) {
            cursor.insertText(part.left(line_end), bold);
            // The answer keeps the separator at its start, so it begins on the line below the bold
            // question.
            cursor.insertText(part.mid(line_end), plain);
        } else {
            cursor.insertText(part, plain);
        }
    }
    // Moves to the start so each newly shown topic opens scrolled to the top.
    m_text->moveCursor(QTextCursor::Start);

    // An empty destination hides the button. A "Weather" destination reads "Open Weather Settings"
    // and any other reads "Open " plus its name, while a click emits the destination string
    // unchanged.
    m_destination->setVisible(!topic.destination.isEmpty());
    if (!topic.destination.isEmpty())
        m_destination->setText(style::button_text(QStringLiteral("Open ") +
                                                  (topic.destination == QStringLiteral("Weather")
                                                       ? QStringLiteral("Weather Settings")
                                                       : topic.destination)));
}
