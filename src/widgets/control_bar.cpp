/*
 * Lays out the controls above a list in one grid, which is refilled in either a wide or a narrow
 * arrangement. The constructor creates every widget once; arrange only moves them between grid
 * cells. resizeEvent switches to narrow when the width drops below the measured wide minimum.
 * measure caches both minimum widths by laying out each arrangement in turn, and event clears that
 * cache on polish, font and style changes. Filters pair shown labels with keys, and a change to
 * either filter or to the search text emits filter_changed.
 */
#include "widgets/control_bar.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "widgets/choice_combobox.h"
#include "widgets/form_fields.h"
#include "widgets/style.h"

ControlBar::ControlBar(const ControlBarOptions& options, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("controlBar"));
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(24, 14, 24, 6);
    m_grid->setHorizontalSpacing(10);
    m_grid->setVerticalSpacing(8);

    m_add = new QPushButton(style::button_text(options.add_text), this);
    m_add->setObjectName(QStringLiteral("addButton"));
    style::style_accent_button(m_add, 11);
    style::set_role(m_add, options.add_role ? options.add_role : style::role::ADD_BUTTON);

    m_continue = new QPushButton(style::button_text(options.continue_text), this);
    m_continue->setObjectName(QStringLiteral("continueButton"));
    style::style_secondary_button(m_continue, 11);

    // A non-empty second label is what creates filter 1; arrange later tests m_filters[1].box for
    // the same fact.
    const bool two = !options.second_filter_label.isEmpty();
    for (int which = 0; which < (two ? 2 : 1); ++which) {
        ChoiceCombobox::Options filter_options;
        filter_options.read_only = true;
        filter_options.width_chars = options.filter_chars;
        auto* box = new ChoiceCombobox(this, nullptr, filter_options);
        box->setObjectName(which == 0 ? QStringLiteral("filterBox")
                                      : QStringLiteral("secondFilterBox"));
        box->setFont(style::font(11));
        connect(box, &QComboBox::currentIndexChanged, this, &ControlBar::filter_changed);
        // which is only 0 or 1, matching the two slots of m_filters.
        Filter& filter = m_filters[static_cast<size_t>(which)];
        filter.box = box;
        filter.label =
            form::label(which == 0 ? options.filter_label : options.second_filter_label, box, this);
    }

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("searchField"));
    m_search->setFont(style::font(11));
    m_search->setClearButtonEnabled(true);
    m_search->setMinimumWidth(form::chars_wide(m_search, options.search_chars));
    connect(m_search, &QLineEdit::textChanged, this, &ControlBar::filter_changed);
    m_search_label = form::label(QStringLiteral("Search"), m_search, this);
    if (options.refresh) {
        m_refresh = new QPushButton(QStringLiteral("Refresh"), this);
        m_refresh->setObjectName(QStringLiteral("refreshButton"));
        style::style_secondary_button(m_refresh, 11);
    }
    // The bar starts wide; the first resizeEvent measures and switches to narrow if the width
    // falls short.
    arrange(false);

    // Tab goes down the buttons first when the filters are stacked, else row by row.
    QList<QWidget*> order;
    // The tab order is set only here and arrange never redoes it, so both arrangements keep this
    // order.
    if (two)
        order = {m_add, m_continue, filter_box(0), filter_box(1), m_search};
    else if (m_refresh)
        order = {m_add, filter_box(0), m_refresh, m_continue, m_search};
    else
        order = {m_add, filter_box(0), m_continue, m_search};
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void ControlBar::arrange(bool narrow)
{
    m_narrow = narrow;
    // Every direct child is taken out of the grid so it can be refilled from scratch; the widgets
    // stay alive and parented to the bar.
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        m_grid->removeWidget(child);
    // Stretch left over from the other arrangement is cleared (wide stretches column 5, narrow
    // column 3); otherwise both columns would share the spare width.
    for (int column = 0; column < m_grid->columnCount(); ++column)
        m_grid->setColumnStretch(column, 0);
    const bool two = m_filters[1].box != nullptr;
    if (!narrow) {
        // Buttons on the left share a column so both rows line up; the filters beside them,
        // and the search under one filter or beside two.
        m_grid->addWidget(m_add, 0, 0);
        m_grid->addWidget(m_continue, 1, 0);
        for (int which = 0; which < (two ? 2 : 1); ++which) {
            m_grid->addWidget(m_filters[static_cast<size_t>(which)].label, which, 1);
            m_grid->addWidget(m_filters[static_cast<size_t>(which)].box, which, 2);
        }
        // With one filter the search goes on row 1 in columns 1 and 2, under the filter; with two
        // filters it goes on row 0 in columns 3 and 4, beside filter 0.
        const int search_row = two ? 0 : 1;
        const int search_column = two ? 3 : 1;
        m_grid->addWidget(m_search_label, search_row, search_column);
        m_grid->addWidget(m_search, search_row, search_column + 1);
        if (m_refresh)
            m_grid->addWidget(m_refresh, 0, 3);
        // The empty column 5 takes all spare width, keeping the controls packed to the left.
        m_grid->setColumnStretch(5, 1);
        return;
    }
    // Too narrow for one band: the buttons share the first row, then each labelled box has a
    // row of its own, so no text is cut.
    m_grid->addWidget(m_add, 0, 0);
    // Continue spans columns 1 and 2, over the filter box and the refresh column below it.
    m_grid->addWidget(m_continue, 0, 1, 1, 2);
    int row = 1;
    for (int which = 0; which < (two ? 2 : 1); ++which, ++row) {
        m_grid->addWidget(m_filters[static_cast<size_t>(which)].label, row, 0);
        m_grid->addWidget(m_filters[static_cast<size_t>(which)].box, row, 1);
        if (which == 0 && m_refresh)
            m_grid->addWidget(m_refresh, row, 2);
    }
    m_grid->addWidget(m_search_label, row, 0);
    m_grid->addWidget(m_search, row, 1, 1, 2);
    m_grid->setColumnStretch(3, 1);
}

void ControlBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    measure();
    // m_wide_width is the wide arrangement's minimum width; anything less means narrow. arrange
    // runs only when the mode actually changes.
    const bool narrow = width() < m_wide_width;
    if (narrow != m_narrow)
        arrange(narrow);
}

void ControlBar::measure() const
{
    // A nonzero width means the cache is still valid; event() resets it to zero.
    if (m_wide_width > 0)
        return;
    // Measured once the look is applied (a style sheet pads the buttons), and again when the
    // text changes size: the width of one band, and of the boxes on rows of their own.
    auto* self = const_cast<ControlBar*>(this);
    // The current mode is saved because the loop ends in the wide arrangement, and a narrow bar
    // must be put back.
    const bool narrow = m_narrow;
    for (bool each : {true, false}) {
        self->arrange(each);
        // invalidate makes the layout recompute minimumSize for the new placement instead of
        // returning the cached value from the previous one.
        m_grid->invalidate();
        (each ? self->m_narrow_width : self->m_wide_width) = m_grid->minimumSize().width();
    }
    if (narrow)
        self->arrange(true);
}

QSize ControlBar::minimumSizeHint() const
{
    // The band may be given as little as its boxes need on rows of their own.
    measure();
    // Reporting the narrow minimum lets parents shrink the bar until the boxes stack; the height
    // comes from QWidget.
    return {m_narrow_width, QWidget::minimumSizeHint().height()};
}

bool ControlBar::event(QEvent* event)
{
    // These events can change padding or text size, so zeroing the width makes the next measure
    // redo both widths.
    if (event->type() == QEvent::Polish || event->type() == QEvent::FontChange ||
        event->type() == QEvent::StyleChange)
        m_wide_width = 0;
    return QWidget::event(event);
}

void ControlBar::set_filter_choices(const QStringList& labels, const QStringList& keys, int which)
{
    Filter& filter = m_filters[static_cast<size_t>(which)];
    // The key is read before the list is replaced. Example: with keys {"", "a", "b"}, "b" current
    // and new keys {"", "b"}, indexOf gives 1 and "b" stays chosen; if "b" is gone, indexOf gives
    // -1 and std::max turns it into 0.
    const QString current = filter_key(which);
    const int position = std::max(0, static_cast<int>(keys.indexOf(current)));
    {
        // Signals are blocked while items and index change, so filter_changed is emitted at most
        // once below, and only if the chosen key differs.
        const QSignalBlocker quiet(filter.box);
        filter.keys = keys;
        filter.box->set_values(labels);
        filter.box->setCurrentIndex(position);
        filter.box->value()->set(filter.box->currentText());
    }
    if (current != filter_key(which))
        Q_EMIT filter_changed();
}

QString ControlBar::filter_key(int which) const
{
    const Filter& filter = m_filters[static_cast<size_t>(which)];
    if (!filter.box)
        return {};
    const int position = filter.box->currentIndex();
    // Returns empty when nothing is chosen (index -1) or when there are more labels than keys.
    return position >= 0 && position < filter.keys.size() ? filter.keys[position] : QString();
}

int ControlBar::filter_position(int which) const
{
    // filter_box returns null for filter 1 when there is no second filter, so which must name an
    // existing filter.
    return filter_box(which)->currentIndex();
}

void ControlBar::choose_filter(int position, int which)
{
    ChoiceCombobox* box = filter_box(which);
    // Signals are not blocked here, so a change of index emits filter_changed through the
    // connection made in the constructor.
    box->setCurrentIndex(position);
    box->value()->set(box->currentText());
}

QString ControlBar::search_text() const
{
    return m_search->text();
}
