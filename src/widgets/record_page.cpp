/*
 * Defines DetailsPane, a titled read-only text view over a row of buttons, and RecordListPage, the
 * base of list sections. The page places a header band, an optional control bar, a hint, the
 * record table and a details pane in a scrolling body. When the filters or the selection change,
 * it refilters, redraws the details through the section's details_for, enables the pane's buttons
 * and updates the count line. Loads carry a generation number, so only the newest result reaches
 * the table. One editor at a time is tracked in a guarded pointer, and can_close and
 * store_unfinished ask it first.
 */
#include "widgets/record_page.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTextBrowser>
#include <QTextCursor>
#include <QVBoxLayout>

#include "widgets/accessibility.h"
#include "widgets/autosave_editor.h"
#include "widgets/header_band.h"
#include "widgets/message_boxes.h"
#include "widgets/style.h"
#include "widgets/window_placement.h"

namespace {
// The one link a details text can hold; what it opens is the page's own business.
const QString LINK_TARGET = QStringLiteral("details-link");
} // namespace

DetailsPane::DetailsPane(const QString& title, QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("detailsPane"));
    style::set_role(this, style::role::DETAILS_BOX);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 10, 14, 14);
    column->setSpacing(8);

    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("detailsTitle"));
    style::style_label(heading, 14, true);
    accessibility::mark_heading(heading);
    column->addWidget(heading);

    m_text = new QTextBrowser(this);
    m_text->setObjectName(QStringLiteral("detailsText"));
    m_text->setReadOnly(true);
    // Links are the page's to open, never the browser's: nothing is loaded from the text.
    m_text->setOpenLinks(false);
    m_text->setOpenExternalLinks(false);
    m_text->setLineWrapMode(QTextEdit::WidgetWidth);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text->setFont(style::font(12));
    m_text->setAccessibleName(title);
    // Tab visits a link in the text, then moves on to the next control.
    m_text->setTextInteractionFlags(Qt::TextBrowserInteraction | Qt::TextSelectableByKeyboard);
    // Only the href that set_spans gives to link pieces emits link_activated; any other anchor is
    // ignored.
    connect(m_text, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        if (url.toString() == LINK_TARGET)
            Q_EMIT link_activated();
    });
    column->addWidget(m_text, 1);

    m_button_row = new QHBoxLayout;
    m_button_row->setSpacing(8);
    m_button_row->addStretch(1);
    column->addLayout(m_button_row);
}

void DetailsPane::set_text(const QString& text)
{
    // Markup in the text is shown as written, not rendered.
    m_text->setPlainText(text);
}

void DetailsPane::set_spans(const std::vector<DetailsSpan>& spans)
{
    m_text->clear();
    QTextCursor cursor(m_text->document());
    for (const DetailsSpan& span : spans) {
        QTextCharFormat format;
        // An invalid colour leaves the pane's own colour for that piece.
        if (span.background.isValid())
            format.setBackground(span.background);
        if (span.foreground.isValid())
            format.setForeground(span.foreground);
        // A size replaces the whole font, boldness included; without one, only the weight changes
        // and the pane's own font stays.
        if (span.points > 0)
            format.setFont(style::font(span.points, span.bold));
        else if (span.bold)
            format.setFontWeight(QFont::Bold);
        if (span.link) {
            format.setAnchor(true);
            format.setAnchorHref(LINK_TARGET);
            format.setFontUnderline(true);
        }
        // insertText never reads markup: the text stays exactly as given.
        cursor.insertText(span.text, format);
    }
    // Moving back to the start makes the view show the first line rather than the end of the last
    // insert.
    m_text->moveCursor(QTextCursor::Start);
}

QString DetailsPane::text() const
{
    return m_text->toPlainText();
}

QPushButton* DetailsPane::add_button(const QString& text, const QString& object_name,
                                     const char* role)
{
    auto* button = new QPushButton(style::button_text(text), this);
    button->setObjectName(object_name);
    style::style_secondary_button(button, 11);
    if (role)
        style::set_role(button, role);
    // The stretch added in the constructor sits at index 0, so the first button goes in before it
    // and each later one right after the last: buttons line up from the left in the order they are
    // added.
    m_button_row->insertWidget(static_cast<int>(m_buttons.size()), button);
    // Tab runs from the text to the first button, then through the buttons in order.
    if (!m_buttons.empty())
        setTabOrder(m_buttons.back(), button);
    else
        setTabOrder(m_text, button);
    m_buttons.push_back(button);
    return button;
}

QPushButton* DetailsPane::button(int index) const
{
    return index >= 0 && index < static_cast<int>(m_buttons.size())
               ? m_buttons[static_cast<size_t>(index)]
               : nullptr;
}

RecordListPage::RecordListPage(const RecordPageTexts& texts, QWidget* parent)
    : SectionPage(parent), m_no_selection(texts.no_selection), m_count_one(texts.count_one),
      m_count_many(texts.count_many), m_no_members(texts.no_members)
{
    style::set_role(this, style::role::PAGE);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_header = new HeaderBand(texts.title, texts.description, this, 23);
    m_header->description_label()->setFont(style::font(12));
    m_header->trailing()->addWidget(make_home_button(m_header), 0, Qt::AlignTop);
    column->addWidget(m_header);

    // Below the header the page scrolls only when the window is too small for it (large text
    // at the smallest window): nothing is squeezed out of sight.
    auto* scroller = new QScrollArea(this);
    scroller->setObjectName(QStringLiteral("pageScroller"));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    m_body = new QWidget(scroller);
    m_body->setObjectName(QStringLiteral("pageBody"));
    style::set_role(m_body, style::role::PAGE);
    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    scroller->setWidget(m_body);
    column->addWidget(scroller, 1);

    // A page whose options carry no add text gets no control bar; the code that uses m_controls
    // checks for it, or is connected only when it exists.
    if (!texts.controls.add_text.isEmpty()) {
        m_controls = new ControlBar(texts.controls, m_body);
        body->addWidget(m_controls);
    }

    auto* hint = new QLabel(texts.hint, m_body);
    // An empty hint is hidden, so its margins take no room.
    hint->setVisible(!texts.hint.isEmpty());
    hint->setObjectName(QStringLiteral("hint"));
    hint->setWordWrap(true);
    hint->setMaximumWidth(750);
    style::style_label(hint, 10, false, style::BODY_TEXT);
    hint->setContentsMargins(24, 4, 24, 10);
    body->addWidget(hint);

    auto* work = new QHBoxLayout;
    // With a count line, the work area keeps 6 pixels below it, because the line brings its own
    // 16-pixel bottom margin; without one, the work area keeps 24.
    work->setContentsMargins(24, 0, 24, texts.count_many.isEmpty() ? 24 : 6);
    work->setSpacing(16);
    m_table = new RecordTable(texts.columns, texts.row_height, m_body);
    m_table->setObjectName(QStringLiteral("recordTable"));
    m_table->setAccessibleName(texts.title);
    m_table->set_empty_text(
        texts.controls.add_text.isEmpty()
            ? QStringLiteral("Nothing here yet.")
            : QStringLiteral("Nothing here yet — use %1 to start.").arg(texts.controls.add_text));
    m_details = new DetailsPane(texts.details_title, m_body);
    if (!texts.details_button.isEmpty())
        m_details->add_button(texts.details_button, QStringLiteral("detailsButton"));
    // A few rows always show; below that the page scrolls instead.
    m_table->setMinimumHeight(m_table->horizontalHeader()->sizeHint().height() +
                              4 * texts.row_height + 2 * m_table->frameWidth());
    m_list_column = new QVBoxLayout;
    m_list_column->setSpacing(10);
    m_list_column->addWidget(m_table, 3);
    work->addLayout(m_list_column, 3);
    work->addWidget(m_details, 2);
    body->addLayout(work, 1);

    if (!texts.count_many.isEmpty()) {
        m_count = new QLabel(m_body);
        m_count->setObjectName(QStringLiteral("countLine"));
        style::style_label(m_count, 10, false, style::BODY_TEXT);
        m_count->setContentsMargins(24, 0, 24, 16);
        body->addWidget(m_count);
    }

    // Tab order: search field, table, details text, then the pane's buttons as add_button chains
    // them.
    if (m_controls)
        setTabOrder(m_controls->search_field(), m_table);
    setTabOrder(m_table, m_details->text_view());

    if (m_controls)
        connect(m_controls, &ControlBar::filter_changed, this, &RecordListPage::apply_filters);
    connect(m_table, &RecordTable::selected_row_changed, this, &RecordListPage::show_details);
    // Run once now, so the pane starts with the no-selection text and disabled buttons, and the
    // count line is filled before any rows arrive.
    show_details();
    show_count();
}

bool RecordListPage::can_close()
{
    // m_editor is a guarded pointer, so an editor that has been deleted reads as none; otherwise
    // the editor decides, storing its work first.
    return !m_editor || m_editor->close_storing_first();
}

bool RecordListPage::store_unfinished()
{
    return !m_editor || m_editor->flush();
}

void RecordListPage::keyPressEvent(QKeyEvent* event)
{
    QLineEdit* search = m_controls ? m_controls->search_field() : nullptr;
    // Escape is taken here only while the search has focus and holds text; otherwise it goes on to
    // SectionPage.
    if (search && event->key() == Qt::Key_Escape && search->hasFocus() &&
        !search->text().isEmpty()) {
        search->clear();
        return;
    }
    SectionPage::keyPressEvent(event);
}

void RecordListPage::apply_filters()
{
    // The first filter key, the search text and the second filter key, in the order set_filter
    // takes them.
    m_table->set_filter(m_controls->filter_key(0), m_controls->search_text(),
                        m_controls->filter_key(1));
    show_count();
}

void RecordListPage::filter_rows(const QString& filter_key)
{
    m_table->set_filter(filter_key, {});
    show_count();
}

void RecordListPage::show_rows(std::vector<RecordRow> rows, const QString& select)
{
    m_table->set_rows(std::move(rows));
    if (!select.isEmpty())
        m_table->select_key(select);
    show_details();
    show_count();
}

bool RecordListPage::loading() const
{
    return m_table->is_loading();
}

quint64 RecordListPage::start_loading()
{
    m_table->set_loading(true);
    show_count();
    // The number is incremented before it is returned, so the first load is 1 and never matches
    // the starting 0, and each new load makes every older one stale. For example, loads 1 and 2
    // start and 1 finishes first: its result is dropped, and the list stays loading until 2
    // returns.
    return ++m_load_generation;
}

void RecordListPage::finish_loading()
{
    m_table->set_loading(false);
}

void RecordListPage::show_load_error(const QString& title, const QString& error)
{
    // finish_loading has run before this, so the count line is redrawn for the rows now shown
    // before the box comes up.
    show_count();
    boxes::show_error(this, title, error);
}

void RecordListPage::show_count()
{
    if (m_count && m_table->is_loading()) {
        // No count of rows that are still being read.
        m_count->clear();
    } else if (m_count) {
        const int shown = m_table->shown_count();
        // The number is followed directly by the one or the many form: 1 row gives the number and
        // count_one, while 0 or 2 rows give count_many.
        m_count->setText(QString::number(shown) + (shown == 1 ? m_count_one : m_count_many));
    }
    // The hook runs whether or not the page has a count line.
    shown_rows_changed();
}

void RecordListPage::fill_details(const QString& key)
{
    m_details->set_text(details_for(key));
}

void RecordListPage::show_details()
{
    const QString key = m_table->selected_key();
    if (key.isEmpty())
        m_details->set_text(m_no_selection);
    else
        fill_details(key);
    // Every pane button acts on the selected row, so all of them are disabled while none is
    // selected.
    for (QPushButton* button : m_details->buttons())
        button->setEnabled(!key.isEmpty());
}

void RecordListPage::add_above_controls(QWidget* widget)
{
    // Inserted at index 0 of the body, above the control bar (or above the hint when there is no
    // bar); each later call goes above the earlier ones.
    widget->setParent(m_body);
    static_cast<QVBoxLayout*>(m_body->layout())->insertWidget(0, widget);
}

void RecordListPage::add_below_table(QWidget* widget, int stretch)
{
    // The first call moves the table into a vertical splitter in the list column; later calls only
    // add panes below it.
    if (!m_list_split) {
        // The table and what is under it share the column; the user moves the line between.
        m_list_split = new QSplitter(Qt::Vertical, m_body);
        m_list_split->setObjectName(QStringLiteral("listSplitter"));
        m_list_split->setChildrenCollapsible(false);
        m_list_split->setHandleWidth(10);
        // The splitter takes the table's place in the column before the table is moved into it.
        m_list_column->replaceWidget(m_table, m_list_split);
        m_list_split->addWidget(m_table);
        // The table keeps a stretch of 2 against each added widget's own; for example, a chart
        // added with stretch 1 shares the column 2 : 1.
        m_list_split->setStretchFactor(0, 2);
        // However the line is moved, a few rows stay in sight.
        m_table->setMinimumHeight(m_table->horizontalHeader()->sizeHint().height() +
                                  2 * m_table->verticalHeader()->defaultSectionSize() +
                                  2 * m_table->frameWidth());
    }
    m_list_split->addWidget(widget);
    m_list_split->setStretchFactor(m_list_split->count() - 1, stretch);
}

void RecordListPage::show_unavailable()
{
    // Only the scrolling body hides; the header band, with its home button, stays.
    m_body->hide();
}

bool RecordListPage::asks_for_a_member_first(bool no_members)
{
    // Returns no_members unchanged, so a caller can stop whenever the box was shown.
    if (no_members)
        boxes::show_info(this, QStringLiteral("Add a family member"), m_no_members);
    return no_members;
}

bool RecordListPage::raise_editor()
{
    if (!m_editor)
        return false;
    m_editor->raise();
    m_editor->activateWindow();
    return true;
}

void RecordListPage::show_editor(AutosaveEditor* editor)
{
    // Replaces any earlier editor as the one that can_close, store_unfinished and raise_editor
    // look at.
    m_editor = editor;
    // Each time the editor reports that editing finished, the section reloads its records.
    connect(editor, &AutosaveEditor::editing_finished, this, [this] { refresh(); });
    // Its own size hint, not adjustSize(): that would cap a tall editor at a share of the screen.
    editor->resize(editor->sizeHint());
    // Centred over the main window like every other dialog, so it opens where the eye is.
    place_over_owner(editor, this);
    editor->show();
    editor->raise();
    editor->activateWindow();
}
