/*
 * A modal dialog with a header band, a form card that callers fill through form(), a status line
 * bound to the given text, and Remove and Done buttons; it deletes itself once closed. Every way
 * of closing goes through may_close, which first runs the done callback. Done closes only when
 * that callback succeeds. Escape and the window's close button also ask whether to close anyway
 * after a failure. m_closing marks a close already allowed, so the close event does not check
 * again, and closed is emitted once that close goes through.
 */
#include "profiles/ui/wizard_dialog.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "common/observed_text.h"
#include "widgets/accessibility.h"
#include "widgets/autosave_editor.h"
#include "widgets/header_band.h"
#include "widgets/message_boxes.h"
#include "widgets/style.h"
#include "widgets/window_placement.h"
#include "widgets/wrap_button.h"

WizardDialog::WizardDialog(QWidget* owner, const Texts& texts, ObservedText* status)
    : QDialog(owner), m_width(texts.width)
{
    setObjectName(QStringLiteral("wizardDialog"));
    // With WA_DeleteOnClose, any pointer to this dialog that a caller keeps, for example one
    // captured in a callback, is only good until the dialog closes.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(texts.title);
    setWindowModality(Qt::ApplicationModal);
    setSizeGripEnabled(true);
    style::set_role(this, style::role::PAGE);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new HeaderBand(texts.title, {}, this, 20));

    auto* sheet = new QWidget(this);
    style::set_role(sheet, style::role::PAGE);
    auto* sheet_column = new QVBoxLayout(sheet);
    sheet_column->setContentsMargins(20, 16, 20, 16);
    sheet_column->setSpacing(10);
    auto* form_card = new QFrame(sheet);
    form_card->setObjectName(QStringLiteral("dialogForm"));
    style::set_role(form_card, style::role::DETAILS_BOX);
    m_form = new QVBoxLayout(form_card);
    m_form->setContentsMargins(16, 14, 16, 16);
    m_form->setSpacing(6);
    sheet_column->addWidget(form_card);

    auto* status_line = new QLabel(sheet);
    status_line->setObjectName(QStringLiteral("statusLine"));
    style::style_label(status_line, 10, false, style::BODY_TEXT);
    accessibility::status_line(status_line, QStringLiteral("Save status"), status);
    sheet_column->addWidget(status_line);
    column->addWidget(sheet, 1);

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(20, 0, 20, 18);
    m_remove_button = new WrapButton(texts.remove, this);
    m_remove_button->setObjectName(QStringLiteral("removeButton"));
    style::style_wizard_button(m_remove_button, style::role::WIZARD_REMOVE);
    m_done_button = new WrapButton(QStringLiteral("Done"), this);
    m_done_button->setObjectName(QStringLiteral("doneButton"));
    style::style_wizard_button(m_done_button, style::role::WIZARD_PRIMARY);
    footer->addWidget(m_remove_button);
    footer->addStretch(1);
    footer->addWidget(m_done_button);
    column->addLayout(footer);
    connect(m_done_button, &QPushButton::clicked, this, &WizardDialog::finish);
}

void WizardDialog::set_remove(std::function<void()> remove)
{
    // Each call adds one more connection, so calling this twice makes Remove run both callbacks.
    connect(m_remove_button, &QPushButton::clicked, this, std::move(remove));
}

void WizardDialog::present(QWidget* first, bool natural_height_only)
{
    const QRect screen = screen_rect_for(parentWidget());
    const int natural = std::max(sizeHint().height(), minimumSizeHint().height());
    // The natural height is used unless it is capped at the screen height minus 80: a natural 900
    // on a 768 px screen gives 688.
    const int height = natural_height_only ? natural : std::min(natural, screen.height() - 80);
    resize(m_width, height);
    place_over_owner(this, parentWidget());
    show();
    raise();
    activateWindow();
    QPointer<QWidget> target = first;
    // Focus is set on the next turn of the event loop, after the window is shown and activated.
    // The QPointer skips the call if the widget was deleted or was null to begin with.
    QTimer::singleShot(0, this, [target] {
        if (target)
            target->setFocus(Qt::OtherFocusReason);
    });
}

bool WizardDialog::may_close(bool ask)
{
    // Without a done callback, nothing counts as stored, and closing depends on the question
    // alone.
    if (m_done && m_done())
        return true;
    // Storing failed (its box said why): leaving anyway is still the user's choice.
    return ask && boxes::ask_yes_no(this, windowTitle(), AutosaveEditor::CLOSE_QUESTION);
}

bool WizardDialog::finish()
{
    // Done never asks: a failed callback simply keeps the dialog open, and a repeat press while
    // closing does nothing.
    if (m_closing || !may_close(false))
        return false;
    close_now();
    return true;
}

void WizardDialog::close_now()
{
    m_closing = true;
    close();
}

void WizardDialog::reject()
{
    // Escape goes through the same check as the close button, and the user may close anyway after
    // a failed store.
    if (!m_closing && may_close(true))
        close_now();
}

void WizardDialog::closeEvent(QCloseEvent* event)
{
    // A close already allowed by close_now skips the check. Otherwise, for example from the
    // window's own close button, the done callback runs and the user may be asked.
    if (m_closing || may_close(true)) {
        m_closing = true;
        // Not QDialog's: that would reject() once more.
        QWidget::closeEvent(event);
        Q_EMIT closed();
        return;
    }
    // A refused close keeps the dialog open, and closed is not emitted.
    event->ignore();
}
