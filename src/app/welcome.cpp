/*
 * Asks once, in a modal dialog, for the name to use in the welcome greeting, and returns the
 * preferences to use. The save button, Enter in the name box and the skip button all go through
 * store_answer. It stores a cleaned name (empty when skipped) together with welcome_setup_done,
 * then accepts the dialog. When saving fails, the dialog stays open and the status line announces
 * the error. Leaving without an accepted answer tries once more to store an empty name.
 */
#include "app/welcome.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

#include "common/text.h"
#include "store/greeting.h"
#include "widgets/accessibility.h"
#include "widgets/style.h"
#include "widgets/window_placement.h"

Json setup_welcome(QWidget* owner, const PreferencesStore& store, const Json& preferences)
{
    // Only a stored true skips the question; a missing key falls back to false.
    if (preferences.value("welcome_setup_done", false) == true)
        return preferences;

    QDialog dialog(owner);
    dialog.setObjectName(QStringLiteral("welcomeDialog"));
    dialog.setWindowTitle(QStringLiteral("Welcome to Tillbrook"));
    dialog.setFixedSize(540, 300);
    dialog.setModal(true);
    style::set_role(&dialog, style::role::PAGE);

    auto* column = new QVBoxLayout(&dialog);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(10);
    auto* heading = new QLabel(QStringLiteral("Make Tillbrook feel like yours"), &dialog);
    style::style_label(heading, 18, true);
    auto* question =
        new QLabel(QStringLiteral("What name would you like us to use in your welcome "
                                  "greeting?\nA first name or nickname is fine. It stays on "
                                  "this computer."),
                   &dialog);
    style::style_label(question, 11, false, style::BODY_TEXT);
    // Prefilled with any display_name already in the preferences.
    auto* name = new QLineEdit(text_field(preferences, "display_name"), &dialog);
    name->setObjectName(QStringLiteral("welcomeName"));
    name->setFont(style::font(12));
    name->setAccessibleName(QStringLiteral("Name for the welcome greeting"));
    auto* status = new QLabel(
        QStringLiteral("You can change this later in Settings → Personal welcome."), &dialog);
    status->setObjectName(QStringLiteral("welcomeStatus"));
    status->setWordWrap(true);
    status->setMaximumWidth(490);
    style::style_label(status, 10, false, style::BODY_TEXT);
    accessibility::status_line(status, QStringLiteral("Welcome status"));
    auto* skip = new QPushButton(QStringLiteral("Continue without a name"), &dialog);
    skip->setObjectName(QStringLiteral("welcomeSkip"));
    style::style_secondary_button(skip, 11);
    auto* save = new QPushButton(style::button_text(QStringLiteral("Save & Continue")), &dialog);
    save->setObjectName(QStringLiteral("welcomeSave"));
    style::style_accent_button(save, 11);
    // With neither button auto-default, Enter in the name box saves once through returnPressed
    // instead of also pressing a button.
    skip->setAutoDefault(false);
    save->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(skip);
    buttons->addStretch(1);
    buttons->addWidget(save);
    column->addWidget(heading);
    column->addWidget(question);
    column->addWidget(name);
    column->addWidget(status);
    column->addStretch(1);
    column->addLayout(buttons);

    Json stored = preferences;
    bool done = false;
    // Either answer is stored; when storing fails the window stays open with the reason.
    auto store_answer = [&](const QString& typed) {
        try {
            // Built from the given preferences on every try, so a retry after a failed save starts
            // from the same values; stored keeps what the store returned.
            Json values = preferences;
            values["display_name"] = u8(clean_name(typed));
            values["welcome_setup_done"] = true;
            stored = store.save(values);
            done = true;
            dialog.accept();
        } catch (const std::exception& error) {
            accessibility::announce(status, qs(error.what()));
        }
    };
    QObject::connect(save, &QPushButton::clicked, &dialog, [&] { store_answer(name->text()); });
    QObject::connect(name, &QLineEdit::returnPressed, &dialog, [&] { store_answer(name->text()); });
    QObject::connect(skip, &QPushButton::clicked, &dialog, [&] { store_answer({}); });
    name->setFocus();
    // Over the main window, or in the middle of the screen before the window shows.
    place_over_owner(&dialog, owner);
    // The close box and Escape mean "without a name". When even that cannot be stored the
    // window still closes, and the question comes back at the next start.
    if (dialog.exec() != QDialog::Accepted && !done)
        store_answer({});
    // When nothing could be stored, the given preferences come back unchanged with
    // welcome_setup_done still unset.
    return done ? stored : preferences;
}
