/*
 * Shows a modal dialog that asks how to close the program and returns the answer. A header band,
 * four wrapped paragraphs and a footer of three buttons sit in a fixed-size layout. Each button
 * writes its choice into a local optional and then accepts the dialog. Any other way of closing
 * the dialog leaves that optional empty.
 */
#include "app/close_dialog.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/platform_words.h"
#include "widgets/header_band.h"
#include "widgets/style.h"
#include "widgets/window_placement.h"

namespace {

constexpr int WRAP_WIDTH = 500;

} // namespace

std::optional<QString> choose_close_action(QWidget* owner)
{
    // The dialog's parent is the owner's top-level window; with no owner it has no parent.
    QDialog dialog(owner ? owner->window() : nullptr);
    dialog.setObjectName(QStringLiteral("closeDialog"));
    dialog.setWindowTitle(QStringLiteral("Close Tillbrook"));
    dialog.setWindowModality(Qt::ApplicationModal);
    style::set_role(&dialog, style::role::PAGE);

    auto* root = new QVBoxLayout(&dialog);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    // Sized to its content and not resizable.
    root->setSizeConstraint(QLayout::SetFixedSize);
    auto* band = new HeaderBand(QStringLiteral("Close Tillbrook"), {}, &dialog);
    band->title_label()->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    root->addWidget(band);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(24, 18, 24, 8);
    body->setSpacing(10);
    const QString paragraphs[] = {
        QStringLiteral("Your entries are automatically saved."),
        QStringLiteral("Incomplete entries are kept as drafts so you can finish them later."),
        QStringLiteral("Run in system tray keeps Tillbrook and your enabled reminders running. "
                       "Look for the Tillbrook icon %1 to reopen it.")
            .arg(platform_words::tray_place()),
        QStringLiteral("Exit closes Tillbrook completely. Reminders stop until you open it again."),
    };
    // The flag passed to style_label is true only for the first paragraph.
    bool first = true;
    for (const QString& text : paragraphs) {
        auto* label = new QLabel(text, &dialog);
        label->setObjectName(QStringLiteral("closeParagraph"));
        style::style_label(label, 12, first);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // Each paragraph wraps at 500 pixels and is held at least that wide. With 24 pixels of
        // body margin on each side, the fixed-size dialog is at least 548 pixels wide.
        style::wrap_label(label, WRAP_WIDTH);
        label->setMinimumWidth(WRAP_WIDTH);
        body->addWidget(label);
        first = false;
    }
    root->addLayout(body);

    std::optional<QString> result;
    // dialog and result are captured by reference; this is sound because exec() returns before
    // either goes out of scope. choice is captured by value, so each button keeps its own answer.
    const auto button = [&](const QString& text, const char* name, std::optional<QString> choice,
                            bool accent) {
        auto* b = new QPushButton(text, &dialog);
        b->setObjectName(QLatin1String(name));
        // Return on the focused button presses it; nothing is pressed from elsewhere.
        b->setAutoDefault(true);
        if (accent)
            style::style_accent_button(b, 11);
        else
            style::style_secondary_button(b, 11);
        // Cancel carries no value, so pressing it leaves result empty, the same outcome as Escape
        // or the close box.
        QObject::connect(b, &QPushButton::clicked, &dialog, [&dialog, &result, choice] {
            result = choice;
            dialog.accept();
        });
        return b;
    };
    auto* cancel = button(QStringLiteral("Cancel"), "closeCancel", std::nullopt, false);
    auto* tray =
        button(QStringLiteral("Run in system tray"), "closeTray", QStringLiteral("tray"), true);
    auto* exit = button(QStringLiteral("Exit"), "closeExit", QStringLiteral("exit"), true);
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(24, 12, 24, 20);
    footer->setSpacing(10);
    footer->addWidget(cancel);
    footer->addStretch(1);
    footer->addWidget(tray);
    footer->addWidget(exit);
    root->addLayout(footer);
    // The tab order follows the footer from left to right: Cancel, then tray, then Exit.
    QWidget::setTabOrder(cancel, tray);
    QWidget::setTabOrder(tray, exit);

    dialog.adjustSize();
    // Centred on the screen rather than on the window, which may be hidden.
    dialog.move(centred_position(QRect(), dialog.size(), screen_rect_for(owner)));
    // The focus starts on Cancel, so with auto-default buttons a stray Return cancels rather than
    // closing anything.
    cancel->setFocus(Qt::OtherFocusReason);
    // exec() blocks until a button accepts or the dialog is rejected; result is read only after it
    // returns.
    dialog.exec();
    return result;
}
