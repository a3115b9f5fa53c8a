#include "widgets/control_bar.h"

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
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(24, 14, 24, 6);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);

    m_add = new QPushButton(style::button_text(options.add_text), this);
    m_add->setObjectName(QStringLiteral("addButton"));
    style::style_accent_button(m_add, 11);
    style::set_role(m_add, style::role::ADD_BUTTON);

    m_continue = new QPushButton(style::button_text(options.continue_text), this);
    m_continue->setObjectName(QStringLiteral("continueButton"));
    style::style_secondary_button(m_continue, 11);

    ChoiceCombobox::Options filter_options;
    filter_options.read_only = true;
    filter_options.width_chars = options.filter_chars;
    m_filter = new ChoiceCombobox(this, nullptr, filter_options);
    m_filter->setObjectName(QStringLiteral("filterBox"));
    m_filter->setFont(style::font(11));
    connect(m_filter, &QComboBox::currentIndexChanged, this, &ControlBar::filter_changed);

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("searchField"));
    m_search->setFont(style::font(11));
    m_search->setClearButtonEnabled(true);
    m_search->setMinimumWidth(form::chars_wide(m_search, options.search_chars));
    connect(m_search, &QLineEdit::textChanged, this, &ControlBar::filter_changed);

    // Buttons on the left share a column so both rows line up.
    grid->addWidget(m_add, 0, 0);
    grid->addWidget(form::label(options.filter_label, m_filter, this), 0, 1);
    grid->addWidget(m_filter, 0, 2);
    grid->addWidget(m_continue, 1, 0);
    grid->addWidget(form::label(QStringLiteral("Search"), m_search, this), 1, 1);
    grid->addWidget(m_search, 1, 2);
    if (options.refresh) {
        m_refresh = new QPushButton(QStringLiteral("Refresh"), this);
        m_refresh->setObjectName(QStringLiteral("refreshButton"));
        style::style_secondary_button(m_refresh, 11);
        grid->addWidget(m_refresh, 0, 3);
    }
    grid->setColumnStretch(4, 1);
    setTabOrder(m_add, m_filter);
    if (m_refresh)
        setTabOrder(m_filter, m_refresh);
    setTabOrder(m_refresh ? static_cast<QWidget*>(m_refresh) : m_filter, m_continue);
    setTabOrder(m_continue, m_search);
}

void ControlBar::set_filter_choices(const QStringList& labels, const QStringList& keys)
{
    const QString current = filter_key();
    const int position = std::max(0, static_cast<int>(keys.indexOf(current)));
    {
        const QSignalBlocker quiet(m_filter);
        m_keys = keys;
        m_filter->set_values(labels);
        m_filter->setCurrentIndex(position);
        m_filter->value()->set(m_filter->currentText());
    }
    if (current != filter_key())
        Q_EMIT filter_changed();
}

QString ControlBar::filter_key() const
{
    const int position = m_filter->currentIndex();
    return position >= 0 && position < m_keys.size() ? m_keys[position] : QString();
}

int ControlBar::filter_position() const
{
    return m_filter->currentIndex();
}

void ControlBar::choose_filter(int position)
{
    m_filter->setCurrentIndex(position);
    m_filter->value()->set(m_filter->currentText());
}

QString ControlBar::search_text() const
{
    return m_search->text();
}
