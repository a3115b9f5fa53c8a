/*
 * Builds the two passphrase widgets used by backups. PassphraseFields is the opt-in card on which
 * a new passphrase is typed twice, with a live strength hint. ask_backup_passphrase is a modal
 * prompt for the passphrase of an existing backup. Both use the masked entries and "Show" toggles
 * made by the helpers below. Both hand the text out only through emptied(), which clears the entry
 * as it reads it, and wrap the result in a shared, const encrypted_archive::Passphrase made by
 * Passphrase::take.
 */
#include "backup/ui/passphrase_widgets.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "widgets/header_band.h"
#include "widgets/style.h"
#include "widgets/window_placement.h"

namespace {

// Every passphrase entry starts masked and holds at most 1024 characters. The object name lets
// tests find the entry, and the accessible name is what a screen reader announces for it.
QLineEdit* masked_entry(const QString& name, const QString& accessible, QWidget* parent)
{
    auto* entry = new QLineEdit(parent);
    entry->setObjectName(name);
    entry->setAccessibleName(accessible);
    entry->setEchoMode(QLineEdit::Password);
    entry->setFont(style::font(11));
    entry->setMaxLength(1024);
    return entry;
}

// One toggle can unmask several entries at once: the lambda keeps its own list of the pointers and
// flips each entry between Normal and Password echo. The connection's context is `parent`, so it
// ends with the parent. In both uses here the entries are children of that same parent.
QCheckBox* show_toggle(const QString& name, QWidget* parent,
                       std::initializer_list<QLineEdit*> entries)
{
    auto* toggle = new QCheckBox(QStringLiteral("Show"), parent);
    toggle->setObjectName(name);
    toggle->setAccessibleName(QStringLiteral("Show the passphrase"));
    toggle->setFont(style::font(10));
    const QList<QLineEdit*> shown(entries);
    QObject::connect(toggle, &QCheckBox::toggled, parent, [shown](bool on) {
        for (QLineEdit* entry : shown)
            entry->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password);
    });
    return toggle;
}

// Empties an entry with its undo history: clear() is undoable and would keep the text.
void wipe(QLineEdit* entry)
{
    entry->setText(QString());
}

// The entry's text, then the entry emptied: the passphrase stays in the widget no longer
// than it is needed.
QString emptied(QLineEdit* entry)
{
    QString text = entry->text();
    wipe(entry);
    return text;
}

} // namespace

PassphraseFields::PassphraseFields(QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    m_protect = new QCheckBox(QStringLiteral("Protect this backup with a passphrase"), this);
    m_protect->setObjectName(QStringLiteral("protectBackup"));
    m_protect->setAccessibleName(m_protect->text());
    m_protect->setFont(style::font(10, true));
    column->addWidget(m_protect);

    // Every widget of the passphrase group sits inside m_details, so hiding that one widget hides
    // the whole group while the protect box stays visible.
    m_details = new QWidget(this);
    auto* details = new QVBoxLayout(m_details);
    details->setContentsMargins(0, 0, 0, 0);
    details->setSpacing(4);
    // Each label made here is also recorded in m_texts, so resizeEvent can rewrap all of them when
    // the width changes.
    auto add_text = [&](const QString& text, double points, bool bold = false) {
        auto* label = new QLabel(text, m_details);
        style::style_label(label, points, bold, bold ? style::INK : style::BODY_TEXT);
        label->setWordWrap(true);
        details->addWidget(label);
        m_texts << label;
        return label;
    };
    m_first =
        masked_entry(QStringLiteral("newPassphrase"), QStringLiteral("Passphrase"), m_details);
    m_repeat = masked_entry(QStringLiteral("repeatPassphrase"),
                            QStringLiteral("Repeat the passphrase"), m_details);
    // setBuddy ties each caption to its entry, so the caption's mnemonic and its accessible label
    // point at the field.
    add_text(QStringLiteral("Passphrase"), 10, true)->setBuddy(m_first);
    auto* first_row = new QHBoxLayout;
    first_row->addWidget(m_first, 1);
    // A single Show toggle unmasks the first entry and the repeated entry together.
    first_row->addWidget(
        show_toggle(QStringLiteral("showNewPassphrase"), m_details, {m_first, m_repeat}));
    details->addLayout(first_row);
    // The hint starts with the text strength_hint gives for an empty passphrase. Afterwards it
    // follows every edit of the first entry only; typing in the repeat entry does not change it.
    m_hint = add_text(encrypted_archive::strength_hint(QString()), 10);
    m_hint->setObjectName(QStringLiteral("passphraseStrength"));
    add_text(QStringLiteral("Repeat the passphrase"), 10, true)->setBuddy(m_repeat);
    details->addWidget(m_repeat);
    add_text(QStringLiteral("If you forget this passphrase, the backup cannot be opened by "
                            "anyone, Tillbrook included. Keep it somewhere safe."),
             10)
        ->setObjectName(QStringLiteral("cannotRecover"));
    column->addWidget(m_details);
    // The group is hidden at first to match the protect box, which starts unchecked.
    m_details->setVisible(false);

    connect(m_protect, &QCheckBox::toggled, this, [this](bool on) {
        m_details->setVisible(on);
        // Unchecking the box wipes both entries, so a passphrase typed and then abandoned is gone
        // when the box is checked again.
        if (!on) {
            wipe(m_first);
            wipe(m_repeat);
        }
    });
    connect(m_first, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_hint->setText(encrypted_archive::strength_hint(text));
        // Read out as it changes, like the program's other status lines.
        QAccessibleEvent event(m_hint, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    });
}

bool PassphraseFields::protect() const
{
    return m_protect->isChecked();
}

void PassphraseFields::check() const
{
    // Both entries are only read here. The rules live in encrypted_archive::check_new_passphrase,
    // which throws when the pair breaks one of them.
    encrypted_archive::check_new_passphrase(m_first->text(), m_repeat->text());
}

SharedPassphrase PassphraseFields::take()
{
    // check() runs first, so a pair that breaks a rule throws before either entry is emptied, and
    // the user keeps what they typed.
    check();
    QString text = emptied(m_first);
    // The repeat entry is wiped without being read; after check() has passed, its text is no
    // longer needed.
    wipe(m_repeat);
    return std::make_shared<const encrypted_archive::Passphrase>(
        encrypted_archive::Passphrase::take(text));
}

void PassphraseFields::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Labels wrap to the widget's width, but never to less than 150: at a width of 90 they still
    // wrap at 150.
    for (QLabel* label : m_texts)
        style::wrap_label(label, std::max(150, width()));
}

SharedPassphrase ask_backup_passphrase(QWidget* parent)
{
    // The dialog belongs to the parent's top-level window and blocks only that window. With no
    // parent it has no owner and blocks the whole application.
    QWidget* owner = parent ? parent->window() : nullptr;
    // The focused widget is held through a QPointer, so focus goes back to it after the dialog
    // only if that widget still exists.
    const QPointer<QWidget> previous_focus(owner ? owner->focusWidget()
                                                 : QApplication::focusWidget());
    // The dialog lives on the stack. exec() below runs a nested event loop until the dialog is
    // accepted or rejected.
    QDialog dialog(owner);
    dialog.setObjectName(QStringLiteral("passphrasePrompt"));
    const QString title = QStringLiteral("Encrypted backup");
    dialog.setWindowTitle(title);
    dialog.setWindowModality(owner ? Qt::WindowModal : Qt::ApplicationModal);
    style::set_role(&dialog, style::role::PAGE);

    auto* root = new QVBoxLayout(&dialog);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(new HeaderBand(title, {}, &dialog));
    auto* body = new QVBoxLayout;
    body->setContentsMargins(24, 16, 24, 8);
    body->setSpacing(8);
    auto* intro = new QLabel(QStringLiteral("This backup is protected with a passphrase. Enter "
                                            "it to check and restore the backup."),
                             &dialog);
    style::style_label(intro, 11, false, style::BODY_TEXT);
    intro->setWordWrap(true);
    body->addWidget(intro);
    auto* entry =
        masked_entry(QStringLiteral("backupPassphrase"), QStringLiteral("Passphrase"), &dialog);
    auto* caption = new QLabel(QStringLiteral("Passphrase"), &dialog);
    style::style_label(caption, 10, true);
    caption->setBuddy(entry);
    body->addWidget(caption);
    auto* row = new QHBoxLayout;
    row->addWidget(entry, 1);
    auto* toggle = show_toggle(QStringLiteral("showPassphrase"), &dialog, {entry});
    row->addWidget(toggle);
    body->addLayout(row);
    root->addLayout(body, 1);

    auto* cancel = new QPushButton(QStringLiteral("Cancel"), &dialog);
    cancel->setObjectName(QStringLiteral("passphraseCancel"));
    style::style_secondary_button(cancel);
    auto* open = new QPushButton(QStringLiteral("Open backup"), &dialog);
    open->setObjectName(QStringLiteral("passphraseOpen"));
    style::style_accent_button(open);
    open->setDefault(true); // Return in the entry opens
    // Open stays disabled until the entry has text, so the button cannot accept an empty entry.
    open->setEnabled(false);
    QObject::connect(entry, &QLineEdit::textChanged, open,
                     [open](const QString& text) { open->setEnabled(!text.isEmpty()); });
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    QObject::connect(open, &QPushButton::clicked, &dialog, &QDialog::accept);
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(24, 12, 24, 20);
    footer->addWidget(cancel);
    footer->addStretch(1);
    footer->addWidget(open);
    root->addLayout(footer);
    // The tab order runs entry, Show, Cancel, Open, matching the order in which the widgets appear
    // on screen.
    QWidget::setTabOrder(entry, toggle);
    QWidget::setTabOrder(toggle, cancel);
    QWidget::setTabOrder(cancel, open);

    // A height of 0 lets the size hint decide the height, and the width is at least 480. For
    // example, a hint of 420×190 gives 480×190.
    dialog.resize(QSize(480, 0).expandedTo(dialog.sizeHint()));
    place_over_owner(&dialog, owner);
    entry->setFocus(Qt::OtherFocusReason);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // The entry is emptied whatever the answer, before focus is restored and before the function
    // returns.
    QString text = emptied(entry);
    if (previous_focus)
        previous_focus->setFocus(Qt::OtherFocusReason);
    // Cancel, closing the dialog, or an empty text all give nullptr, which means no passphrase was
    // given.
    if (!accepted || text.isEmpty())
        return nullptr;
    return std::make_shared<const encrypted_archive::Passphrase>(
        encrypted_archive::Passphrase::take(text));
}
