#include "widgets/confirm_dialog.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>

#include "widgets/header_band.h"
#include "widgets/style.h"
#include "widgets/window_placement.h"

namespace {

constexpr int MIN_WIDTH = 360;
constexpr int MIN_HEIGHT = 280;
// Keeps the dialog's bottom clear of a task bar at the screen's foot.
constexpr int BOTTOM_RESERVE = 50;

QTextEdit* make_body(const QString& message, QWidget* parent)
{
    auto* body = new QTextEdit(parent);
    body->setObjectName(QStringLiteral("confirmBody"));
    body->setReadOnly(true);
    body->setFrameShape(QFrame::NoFrame);
    body->setLineWrapMode(QTextEdit::WidgetWidth);
    body->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    body->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    body->setFont(style::font(12));
    style::set_role(body, style::role::READING_PANE);
    body->setPlainText(message);

    // A little air after every line keeps paragraphs easy to read.
    QTextBlockFormat spaced;
    spaced.setBottomMargin(6);
    QTextCursor cursor(body->document());
    cursor.select(QTextCursor::Document);
    cursor.mergeBlockFormat(spaced);
    body->moveCursor(QTextCursor::Start);
    return body;
}

} // namespace

QSize confirm_dialog_size(const QRect& screen)
{
    return {std::min(580, screen.width() - 40), std::min(430, screen.height() - 80)};
}

bool confirm_action(QWidget* parent, const QString& title, const QString& message,
                    const QString& action)
{
    QWidget* owner = parent ? parent->window() : nullptr;
    const QPointer<QWidget> previous_focus(owner ? owner->focusWidget()
                                                 : QApplication::focusWidget());
    const QPointer<QWidget> previous_modal(QApplication::activeModalWidget());

    QDialog dialog(owner);
    dialog.setObjectName(QStringLiteral("confirmDialog"));
    dialog.setWindowTitle(title);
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
    QWidget::setTabOrder(confirm, body);

    dialog.resize(confirm_dialog_size(screen_rect_for(owner)).expandedTo(dialog.minimumSize()));
    place_over_owner(&dialog, owner, BOTTOM_RESERVE);
    cancel->setFocus(Qt::OtherFocusReason);
    const bool confirmed = dialog.exec() == QDialog::Accepted;

    if (previous_modal && previous_modal->isVisible())
        previous_modal->activateWindow();
    if (previous_focus)
        previous_focus->setFocus(Qt::OtherFocusReason);
    return confirmed;
}
