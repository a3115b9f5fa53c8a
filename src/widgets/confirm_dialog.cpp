/*
 * Builds and runs the blocking confirmation dialog. make_body wraps the message in a scroll area
 * that takes no focus, and puts Page Up and Page Down shortcuts on the dialog. confirm_action
 * stacks a header band, that body and a Cancel/action footer in one vertical layout. It then sizes
 * the dialog with confirm_dialog_size against the owner's screen, places it and runs it modally.
 * Before running, it records the active modal window and the focused widget in guarded pointers,
 * and afterwards restores whichever of them still exist.
 */
#include "widgets/confirm_dialog.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

#include "widgets/header_band.h"
#include "widgets/style.h"
#include "widgets/window_placement.h"

namespace {

// Floor for the dialog's size: confirm_action expands the screen-derived size to at least 360 by
// 280, so on a very small screen the 40 and 80 pixel margins can be overrun.
constexpr int MIN_WIDTH = 360;
constexpr int MIN_HEIGHT = 280;
// Keeps the dialog's bottom clear of a task bar at the screen's foot.
constexpr int BOTTOM_RESERVE = 50;

// The message as a label, not a Tab stop, in a scroll area that is not one either: a long
// message scrolls (by the wheel, or Page Up and Page Down from anywhere in the dialog), and
// screen readers read it as the dialog's description.
QScrollArea* make_body(const QString& message, QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(QStringLiteral("confirmScroll"));
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* body = new QLabel(message, scroll);
    body->setObjectName(QStringLiteral("confirmBody"));
    style::style_label(body, 12);
    body->setWordWrap(true);
    body->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    body->setTextInteractionFlags(Qt::TextSelectableByMouse);
    body->setContentsMargins(0, 0, 8, 6);
    style::set_role(body, style::role::PAGE);
    scroll->setWidget(body);
    // The shortcuts are parented to the dialog, not the scroll area, so with QShortcut's default
    // window context they fire wherever the focus is inside the dialog; each one triggers a page
    // step on the vertical scroll bar.
    for (auto [key, action] : {std::pair{Qt::Key_PageDown, QAbstractSlider::SliderPageStepAdd},
                               std::pair{Qt::Key_PageUp, QAbstractSlider::SliderPageStepSub}}) {
        QObject::connect(new QShortcut(QKeySequence(key), parent), &QShortcut::activated, scroll,
                         [scroll, action] { scroll->verticalScrollBar()->triggerAction(action); });
    }
    return scroll;
}

} // namespace

QSize confirm_dialog_size(const QRect& screen)
{
    // Example: a 1366 by 768 screen gives min(580, 1326) = 580 by min(430, 688) = 430; a 500 by
    // 400 screen gives 460 by 320.
    return {std::min(580, screen.width() - 40), std::min(430, screen.height() - 80)};
}

bool confirm_action(QWidget* parent, const QString& title, const QString& message,
                    const QString& action)
{
    // Without a parent there is no owner, and the dialog becomes application-modal; with a parent
    // it is window-modal to the parent's top-level window.
    QWidget* owner = parent ? parent->window() : nullptr;
    // QPointer turns null if the widget is deleted while the dialog runs, so the restore at the
    // end never touches a destroyed widget.
    const QPointer<QWidget> previous_focus(owner ? owner->focusWidget()
                                                 : QApplication::focusWidget());
    const QPointer<QWidget> previous_modal(QApplication::activeModalWidget());

    QDialog dialog(owner);
    dialog.setObjectName(QStringLiteral("confirmDialog"));
    dialog.setWindowTitle(title);
    dialog.setAccessibleDescription(message);
    dialog.setWindowModality(owner ? Qt::WindowModal : Qt::ApplicationModal);
    style::set_role(&dialog, style::role::PAGE);
    dialog.setMinimumSize(MIN_WIDTH, MIN_HEIGHT);

    auto* root = new QVBoxLayout(&dialog);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* band = new HeaderBand(title, {}, &dialog);
    band->title_label()->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    root->addWidget(band);

    auto* body = make_body(message, &dialog);
    auto* body_frame = new QVBoxLayout;
    body_frame->setContentsMargins(24, 16, 16, 8);
    body_frame->addWidget(body);
    root->addLayout(body_frame, 1);

    // Both buttons answer Return when focused; neither is a default for the whole dialog,
    // so Return elsewhere (in the message) does nothing.
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), &dialog);
    cancel->setObjectName(QStringLiteral("confirmCancel"));
    style::style_secondary_button(cancel);
    auto* confirm = new QPushButton(action, &dialog);
    confirm->setObjectName(QStringLiteral("confirmAction"));
    style::style_accent_button(confirm);
    for (QPushButton* button : {cancel, confirm})
        button->setAutoDefault(true);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    QObject::connect(confirm, &QPushButton::clicked, &dialog, &QDialog::accept);

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(24, 12, 24, 20);
    footer->addWidget(cancel);
    footer->addStretch(1);
    footer->addWidget(confirm);
    root->addLayout(footer);

    QWidget::setTabOrder(cancel, confirm);

    // The dialog is resized before place_over_owner so that placement works with its final size.
    dialog.resize(confirm_dialog_size(screen_rect_for(owner)).expandedTo(dialog.minimumSize()));
    place_over_owner(&dialog, owner, BOTTOM_RESERVE);
    // Focus is set before exec so Cancel, not the action, holds it when the dialog appears; being
    // autoDefault, Cancel then answers Return.
    cancel->setFocus(Qt::OtherFocusReason);
    const bool confirmed = dialog.exec() == QDialog::Accepted;

    // The earlier modal window is reactivated only if it still exists and is shown.
    if (previous_modal && previous_modal->isVisible())
        previous_modal->activateWindow();
    if (previous_focus)
        previous_focus->setFocus(Qt::OtherFocusReason);
    return confirmed;
}
