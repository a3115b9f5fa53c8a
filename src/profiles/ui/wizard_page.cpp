/*
 * Shared base of the wizard's pages. WizardPage only tracks whether it is on show: enter marks it
 * active and then runs the subclass's refresh, and leave clears the flag. ProfilePage builds the
 * profile column with its save status line, form cards, styled buttons and rail actions taken from
 * the step table. It also attaches leave-field formatters that act only while the page is active.
 * PageStack reports the shown page's size alone, so hidden pages do not stretch the scrolled body.
 */
#include "profiles/ui/wizard_page.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "common/observed_text.h"
#include "profiles/profile_draft.h"
#include "widgets/accessibility.h"
#include "widgets/form_fields.h"
#include "widgets/style.h"
#include "widgets/wrap_button.h"

void write_formatted(ObservedText* value, QString (*format)(const QString&))
{
    // Formatting an already formatted value gives the same text, so nothing is written back and
    // the value sees no change.
    const QString formatted = format(value->value());
    if (formatted != value->value())
        value->set(formatted);
}

// ---- Every page --------------------------------------------------------------------------

WizardPage::WizardPage(Page page, QWidget* parent) : QWidget(parent), m_page(page)
{
    setObjectName(QStringLiteral("wizardContent"));
    style::set_role(this, style::role::PAGE);
}

void WizardPage::fit_width(int width)
{
    Q_UNUSED(width);
}

void WizardPage::enter()
{
    // The flag is set before refresh, so formatters fired while refresh moves the focus between
    // fields already see the page as on show.
    m_active = true;
    refresh();
}

QVBoxLayout* WizardPage::page_column()
{
    // Passing `this` installs the column as the page's own layout, so a page builds it once.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 16, 24);
    column->setSpacing(12);
    return column;
}

// ---- Pages of a profile ------------------------------------------------------------------

ProfilePage::ProfilePage(Page page, wizard_pages::Host& host, QWidget* parent)
    : WizardPage(page, parent), m_host(host)
{}

std::vector<WizardPage::RailAction> ProfilePage::rail_actions()
{
    std::vector<RailAction> actions;
    for (const wizard_pages::Step& step : wizard_pages::steps(page())) {
        // The target is copied into the lambda because the step vector is a temporary that is gone
        // by the time the action runs.
        const Page target = step.target;
        actions.push_back({QString::fromUtf8(step.text),
                           [this, target] { host().open_page(target); },
                           step.secondary ? style::role::WIZARD_SECONDARY : nullptr});
    }
    return actions;
}

QVBoxLayout* ProfilePage::profile_column()
{
    QVBoxLayout* column = page_column();
    // A smaller top margin than page_column's 20, since the status line now sits above the page's
    // content.
    column->setContentsMargins(24, 14, 16, 24);
    ObservedText* status = host().save_status_line();
    auto* line = new QLabel(this);
    line->setObjectName(QStringLiteral("statusLine"));
    style::style_label(line, 11, false, style::BODY_TEXT);
    accessibility::status_line(line, QStringLiteral("Save status"), status);
    column->addWidget(line);
    return column;
}

QGroupBox* ProfilePage::form_card(QWidget* parent, const QString& caption, double points)
{
    auto* card = new QGroupBox(style::button_text(caption), parent);
    card->setFont(style::font(points, true));
    style::set_role(card, style::role::FORM_CARD);
    return card;
}

WrapButton* ProfilePage::button(QWidget* parent, const QString& text, std::function<void()> command,
                                const char* role)
{
    auto* made = new WrapButton(text, parent);
    style::style_wizard_button(made, role);
    // With `this` as context, the connection ends when the page is destroyed.
    connect(made, &QPushButton::clicked, this, std::move(command));
    return made;
}

void ProfilePage::format_on_leaving(QLineEdit* field, ObservedText* value,
                                    QString (*format)(const QString&))
{
    // Leaving also happens when the page is hidden or the profile closes: only the page on
    // show may format.
    QPointer<ObservedText> held = value;
    form::on_leaving(field, [this, held, format] {
        if (active() && held)
            write_formatted(held, format);
    });
}

// ---- The stack -----------------------------------------------------------------------------

QSize PageStack::sizeHint() const
{
    return currentWidget() ? currentWidget()->sizeHint() : QSize();
}

QSize PageStack::minimumSizeHint() const
{
    return currentWidget() ? currentWidget()->minimumSizeHint() : QSize();
}

bool PageStack::hasHeightForWidth() const
{
    return currentWidget() && currentWidget()->hasHeightForWidth();
}

int PageStack::heightForWidth(int width) const
{
    // -1 is Qt's value for a height that does not depend on the width.
    return currentWidget() ? currentWidget()->heightForWidth(width) : -1;
}
