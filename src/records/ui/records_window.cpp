/*
 * Builds a top-level records window of a header band, a content column that subclasses fill
 * through content(), and a footer whose Close button is added on the first show. Escape and that
 * button both go through the virtual close_storing_first, and closeEvent emits window_closed only
 * for a close that was accepted. The free functions make a member filter whose index 0 is everyone
 * and whose index n is members[n-1], so chosen_member_id needs the same members array, in the same
 * order, that fill_member_filter was given.
 */
#include "records/ui/records_window.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "common/text.h"
#include "widgets/accessibility.h"
#include "widgets/choice_combobox.h"
#include "widgets/form_fields.h"
#include "widgets/header_band.h"
#include "widgets/style.h"

RecordsWindow::RecordsWindow(QWidget* main_window, const QString& title, const QString& heading,
                             const QString& description)
    : QWidget(main_window, Qt::Window)
{
    // The window is deleted after it closes, so a pointer kept elsewhere must be dropped, for
    // example on window_closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(title + QStringLiteral(" — Tillbrook PHR"));
    style::set_role(this, style::role::PAGE);
    resize(1000, 700);
    setMinimumSize(800, 580);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new HeaderBand(heading, description, this, 23);
    header->description_label()->setFont(style::font(11));
    column->addWidget(header);
    m_content = new QVBoxLayout;
    m_content->setContentsMargins(24, 16, 24, 20);
    m_content->setSpacing(12);
    // Stretch 1 gives the content all spare height, while the header and footer keep their natural
    // size.
    column->addLayout(m_content, 1);

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(24, 0, 24, 16);
    // This stretch pushes every button added later, the Close button included, to the right edge.
    footer->addStretch(1);
    column->addLayout(footer);
    m_footer = footer;
    // Escape goes through the virtual close_storing_first, so a subclass that keeps the window
    // open governs Escape as well as the Close button.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
            &RecordsWindow::close_storing_first);
    accessibility::mark_window(this);
}

QLabel* RecordsWindow::member_label(ChoiceCombobox* filter)
{
    QLabel* label = form::label(QStringLiteral("Family member"), filter, this);
    label->setMinimumWidth(label->sizeHint().width());
    return label;
}

void RecordsWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // showEvent also runs when a hidden window is shown again; the null check makes the button
    // only once.
    if (m_close)
        return;
    // Made once the subclass built its controls, so that Tab reaches it last.
    m_close = make_button(QStringLiteral("Close"), "closeWindow");
    connect(m_close, &QPushButton::clicked, this, &RecordsWindow::close_storing_first);
    m_footer->addWidget(m_close);
    m_close->show();
    accessibility::focus_first_control(this);
}

QPushButton* RecordsWindow::make_button(const QString& text, const char* object_name,
                                        const char* role)
{
    auto* button = new QPushButton(style::button_text(text), this);
    button->setObjectName(QLatin1String(object_name));
    style::style_secondary_button(button, 11);
    if (role)
        style::set_role(button, role);
    button->setAutoDefault(false);
    button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    return button;
}

bool RecordsWindow::close_storing_first()
{
    return close();
}

void RecordsWindow::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    // A close refused in a subclass's closeEvent emits nothing.
    if (event->isAccepted())
        Q_EMIT window_closed();
}

ChoiceCombobox* member_filter(QWidget* parent, const Json& members, int width_chars)
{
    ChoiceCombobox::Options options;
    options.read_only = true;
    options.width_chars = width_chars;
    auto* filter = new ChoiceCombobox(parent, nullptr, options);
    filter->setObjectName(QStringLiteral("memberFilter"));
    filter->setAccessibleName(QStringLiteral("Family member"));
    fill_member_filter(filter, members);
    return filter;
}

void fill_member_filter(ChoiceCombobox* filter, const Json& members)
{
    QStringList names{QStringLiteral("All Family Members")};
    for (const Json& member : members)
        names << text_field(member, "name");
    filter->set_values(names);
    filter->setCurrentIndex(0);
}

QString chosen_member_id(const ChoiceCombobox* filter, const Json& members)
{
    const int position = filter->currentIndex();
    // With three members, index 2 gives members[1]'s id; index 0, index -1 when nothing is chosen,
    // or an index past the list all give an empty id.
    return position > 0 && position <= static_cast<int>(members.size())
               ? text_field(members[static_cast<size_t>(position - 1)], "id")
               : QString();
}
