/*
 * Builds the Backup & Restore page: a card to create a backup, optionally protected by a
 * passphrase from PassphraseFields, a card to restore one, and a read-only box with the latest
 * entries of the store's history. Each action hands its job to work() with a stage title, a lambda
 * that holds a copy of the store, and a callback for the result. A restore goes in order: choose a
 * file, check whether it needs a passphrase, ask for it, inspect the file, ask the user, then
 * restore and apply the restored sign-in preference. Without a family store both buttons are
 * disabled and the handlers return at once.
 */
#include "backup/ui/backup_page.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>

#include "common/errors.h"
#include "common/text.h"
#include "settings/login_preference.h"
#include "store/preferences_store.h"
#include "widgets/file_dialogs.h"
#include "widgets/header_band.h"
#include "widgets/message_boxes.h"
#include "widgets/style.h"

namespace {

// Stage titles, used both for the progress window and for messages about that stage.
const QString CREATING = QStringLiteral("Creating backup");
const QString CHECKING = QStringLiteral("Checking backup");
const QString RESTORING = QStringLiteral("Restoring backup");
// File dialog filters: saving offers the kind chosen, opening accepts both.
const QString FILE_TYPE = QStringLiteral("Tillbrook backup (*.zip)");
const QString ENCRYPTED_FILE_TYPE = QStringLiteral("Encrypted Tillbrook backup (*.tbackup)");
const QString ANY_BACKUP_TYPE = QStringLiteral("Tillbrook backup (*.zip *.tbackup)");
// HISTORY_SHOWN caps the entries listed; HISTORY_LINES sets the box's visible height in lines, and
// the rest scrolls.
constexpr int HISTORY_SHOWN = 6;
constexpr int HISTORY_LINES = 7;

// A white card with a title, a description, numbered steps, an optional note and a button
// at the bottom. Its texts wrap at the card's width less 40 pixels, never under 150.
class StepsCard : public QFrame
{
public:
    // The stretch is added last here, so widgets added later through column() sit at the bottom of
    // the card.
    StepsCard(const QString& title, const QString& description, const QStringList& steps,
              QWidget* parent)
        : QFrame(parent)
    {
        style::set_role(this, style::role::CARD);
        m_column = new QVBoxLayout(this);
        m_column->setContentsMargins(20, 18, 20, 18);
        m_column->setSpacing(10);
        add_text(title, 15, true);
        add_text(description, 11, false, style::BODY_TEXT);
        add_text(steps.join(QStringLiteral("\n\n")), 10);
        m_column->addStretch(1);
    }

    // Each label is kept in m_texts so resizeEvent rewraps it; the label is returned for further
    // styling, as the restore warning gets.
    QLabel* add_text(const QString& text, double points, bool bold = false,
                     const char* colour = style::INK)
    {
        auto* label = new QLabel(text, this);
        style::style_label(label, points, bold, colour);
        label->setWordWrap(true);
        m_column->addWidget(label);
        m_texts << label;
        return label;
    }

    QVBoxLayout* column() const { return m_column; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QFrame::resizeEvent(event);
        // A 300-pixel card wraps at 260; a 170-pixel card wraps at 150.
        const int wrap = std::max(150, width() - 40);
        for (QLabel* label : m_texts)
            style::wrap_label(label, wrap);
    }

private:
    QVBoxLayout* m_column;
    QList<QLabel*> m_texts;
};

QPushButton* card_button(const QString& text, const char* role, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    style::set_role(button, role);
    button->setFont(style::font(11, true));
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(38);
    // The button's text doubles as its accessible name.
    button->setAccessibleName(text);
    return button;
}

// Backup moments are stored as ISO local times; people read them with a space between date
// and time, in the history and in the restore question alike.
QString shown_moment(QString iso)
{
    // Works on the by-value copy, replacing every T.
    return iso.replace(u'T', u' ');
}

// Entries are taken in the order the store gives them.
QString history_text(const Json& entries)
{
    QStringList blocks;
    for (const Json& entry : entries) {
        // Checked before adding, so at most HISTORY_SHOWN blocks are built.
        if (blocks.size() == HISTORY_SHOWN)
            break;
        const QString path = text_field(entry, "path");
        QString block = shown_moment(text_field(entry, "date")) + QStringLiteral("   ") +
                        text_field(entry, "kind") +
                        (entry.value("encrypted", Json()) == true ? QStringLiteral(" (encrypted)")
                                                                  : QString()) +
                        u'\n' + QDir::toNativeSeparators(path);
        // Checked at each refresh, so a moved or deleted backup shows as not found.
        if (path.isEmpty() || !QFileInfo::exists(path))
            block += QStringLiteral(" — file not found");
        blocks << block;
    }
    if (blocks.isEmpty())
        return QStringLiteral("No backups created on this computer yet.");
    return blocks.join(QStringLiteral("\n\n"));
}

// What a restore gives back to the page: the safety copy, and the restored preferences (none
// when they could not be read).
struct Restored
{
    QString safety;
    std::optional<Json> preferences;
};

} // namespace

QString restore_question(const Json& manifest)
{
    // Static, so the pattern is built once.
    static const QRegularExpression SHAPE(
        QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}$"));
    // A manifest that is not an object, or a date of any other shape, is shown as "Unknown" rather
    // than as raw text.
    QString created = manifest.is_object() ? text_field(manifest, "created") : QString();
    created = SHAPE.match(created).hasMatch() ? shown_moment(created) : QStringLiteral("Unknown");
    return QStringLiteral("Backup created: %1\nFamily members: %2\nImported documents: %3\n\n"
                          "Replace the current Tillbrook information with this backup?\n"
                          "A safety copy will be saved first.")
        .arg(created, text_field(manifest, "members"), text_field(manifest, "documents"));
}

BackupPage::BackupPage(const SectionContext& context, QWidget* parent)
    : SectionPage(parent), m_login_start(set_startup_enabled)
{
    setObjectName(QStringLiteral("backupPage"));
    style::set_role(this, style::role::PAGE);
    auto* page_column = new QVBoxLayout(this);
    page_column->setContentsMargins(0, 0, 0, 0);
    page_column->setSpacing(0);
    auto* band = new HeaderBand(
        QStringLiteral("Backup & Restore"),
        QStringLiteral("Protect your Tillbrook family information and restore it when needed."),
        this, 23);
    band->description_label()->setFont(style::font(11));
    band->trailing()->addWidget(make_home_button(band), 0, Qt::AlignVCenter);
    page_column->addWidget(band);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("backupScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // Not a Tab stop of its own: Tab goes from control to control.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    page_column->addWidget(scroll, 1);
    auto* content = new QWidget;
    style::set_role(content, style::role::PAGE);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 20, 24, 24);
    column->setSpacing(16);

    auto* cards = new QHBoxLayout;
    cards->setSpacing(16);
    auto* create_card = new StepsCard(
        QStringLiteral("Create a Backup"),
        QStringLiteral("Save your family health information and imported medical documents in "
                       "one backup file."),
        {QStringLiteral("1. Click Create Backup."),
         QStringLiteral("2. Choose where to save it, such as a USB drive or another safe folder."),
         QStringLiteral("3. Tillbrook creates a dated ZIP file."),
         QStringLiteral("4. Keep this file somewhere safe. There is no need to open or edit it.")},
        content);
    // The passphrase fields sit under the steps, above the button.
    m_passphrase_fields = new PassphraseFields(create_card);
    create_card->column()->addWidget(m_passphrase_fields);
    auto* create_button =
        card_button(QStringLiteral("Create Backup"), style::role::ADD_BUTTON, create_card);
    create_button->setObjectName(QStringLiteral("createBackup"));
    create_card->column()->addWidget(create_button);

    auto* restore_card = new StepsCard(
        QStringLiteral("Restore a Backup"),
        QStringLiteral("Return Tillbrook to the information stored in a previous backup."),
        {QStringLiteral("1. Choose a Tillbrook backup ZIP file."),
         QStringLiteral("2. Tillbrook checks it before making changes."),
         QStringLiteral("3. Confirm that you want to replace the current information."),
         QStringLiteral("4. Tillbrook saves a safety copy before restoring.")},
        content);
    QLabel* warning = restore_card->add_text(
        QStringLiteral("Restoring replaces the current saved information with the selected "
                       "backup."),
        10);
    warning->setObjectName(QStringLiteral("restoreWarning"));
    warning->setMargin(8);
    style::fill_colour(warning, QColor(QLatin1String(style::WARNING_BACKGROUND)));
    auto* restore_button =
        card_button(QStringLiteral("Restore Backup"), style::role::ROSE_BUTTON, restore_card);
    restore_button->setObjectName(QStringLiteral("restoreBackup"));
    restore_card->column()->addWidget(restore_button);
    cards->addWidget(create_card, 1);
    cards->addWidget(restore_card, 1);
    column->addLayout(cards);

    auto* heading = new QLabel(QStringLiteral("Latest Backups"), content);
    style::style_label(heading, 14, true);
    column->addWidget(heading);
    auto* box = new QFrame(content);
    style::set_role(box, style::role::DETAILS_BOX);
    auto* box_column = new QVBoxLayout(box);
    box_column->setContentsMargins(1, 1, 1, 1);
    m_history = new QTextEdit(box);
    m_history->setObjectName(QStringLiteral("backupHistory"));
    m_history->setAccessibleName(QStringLiteral("Latest backups"));
    m_history->setReadOnly(true);
    m_history->setAcceptRichText(false);
    m_history->setLineWrapMode(QTextEdit::WidgetWidth);
    m_history->setFont(style::font(10));
    // The height is HISTORY_LINES line spacings plus the document margin above and below, plus 4
    // pixels.
    m_history->setFixedHeight(m_history->fontMetrics().lineSpacing() * HISTORY_LINES +
                              2 * int(m_history->document()->documentMargin()) + 4);
    // Ties the heading to the history box as its label.
    heading->setBuddy(m_history);
    box_column->addWidget(m_history);
    column->addWidget(box);
    column->addStretch(1);
    scroll->setWidget(content);

    connect(create_button, &QPushButton::clicked, this, &BackupPage::create);
    connect(restore_button, &QPushButton::clicked, this, &BackupPage::choose_restore);

    // The store is made only when there is a family; report_errors shows any failure, and m_store
    // then stays empty.
    if (context.family) {
        boxes::report_errors(this, QStringLiteral("Backup & Restore"),
                             [&] { m_store.emplace(*context.family); });
    }
    if (!m_store) {
        create_button->setEnabled(false);
        restore_button->setEnabled(false);
    }
    // Runs with or without a store; without one the box shows the no-backups sentence.
    refresh();
}

BackupPage::~BackupPage()
{
    // The worker may still run; its result is no longer delivered, and the window goes now.
    delete m_progress.data();
}

void BackupPage::refresh()
{
    m_history->setPlainText(history_text(m_store ? m_store->history() : Json::array()));
}

// m_progress is cleared so a later call skips it; the history is refreshed either way.
void BackupPage::end_progress()
{
    if (m_progress) {
        m_progress->finish();
        m_progress->deleteLater();
        m_progress = nullptr;
    }
    refresh();
}

void BackupPage::show_failure(const QString& title, const QString& error)
{
    boxes::show_error(this, title, error);
}

void BackupPage::create()
{
    if (!m_store)
        return;
    // The passphrase is checked before the save dialog, so a refused passphrase never leads to
    // choosing a path.
    const bool encrypted = m_passphrase_fields->protect();
    if (encrypted) {
        try {
            m_passphrase_fields->check();
        } catch (const ValidationError& refused) {
            boxes::show_warning(this, CREATING, qs(refused.what()));
            return;
        }
    }
    const QString suffix = encrypted ? QStringLiteral("tbackup") : QStringLiteral("zip");
    // The proposed name carries the current local time and the suffix that matches the choice.
    const QString proposed =
        QStringLiteral("Tillbrook_Backup_%1.%2")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")),
                 suffix);
    const QString path =
        files::choose_to_save(this, QStringLiteral("Save Tillbrook backup"), proposed,
                              encrypted ? ENCRYPTED_FILE_TYPE : FILE_TYPE, suffix);
    if (path.isEmpty())
        return;
    // Taken only once a path is chosen; for a plain backup it is null, and create gets a null
    // pointer.
    const SharedPassphrase passphrase = encrypted ? m_passphrase_fields->take() : nullptr;
    work(
        CREATING,
        [store = *m_store, path, passphrase] {
            return store.create(path, BackupStore::MANUAL_BACKUP, passphrase.get());
        },
        [this](const QString& saved) {
            boxes::show_info(this, QStringLiteral("Backup saved"),
                             QStringLiteral("Your backup is saved:\n") +
                                 QDir::toNativeSeparators(saved));
        });
}

void BackupPage::choose_restore()
{
    if (!m_store)
        return;
    const QString path =
        files::choose_to_open(this, QStringLiteral("Choose a Tillbrook backup"), ANY_BACKUP_TYPE);
    if (path.isEmpty())
        return;
    bool encrypted = false;
    // needs_passphrase throws for a name that claims the other kind; report_errors shows it and
    // returns false, ending the restore.
    if (!boxes::report_errors(this, CHECKING,
                              [&] { encrypted = encrypted_archive::needs_passphrase(path); }))
        return;
    // The key is derived on the worker, behind the progress window.
    const SharedPassphrase passphrase = encrypted ? ask_backup_passphrase(this) : nullptr;
    // A null passphrase from an encrypted file means the user cancelled.
    if (encrypted && !passphrase)
        return;
    work(
        CHECKING,
        [store = *m_store, path, passphrase] { return store.inspect(path, passphrase.get()); },
        [this, path, passphrase](const Json& manifest) {
            QString question = restore_question(manifest);
            // The line goes before the first blank line, as the last line of the summary.
            if (manifest.contains("encrypted"))
                question.insert(question.indexOf(QStringLiteral("\n\n")),
                                QStringLiteral("\nEncrypted: yes"));
            // The last argument makes No the default answer.
            if (boxes::ask_yes_no(this, QStringLiteral("Restore this backup?"), question, false))
                restore(path, passphrase);
        });
}

void BackupPage::restore(const QString& path, const SharedPassphrase& passphrase)
{
    work(
        RESTORING,
        [store = *m_store, path, passphrase] {
            // Preferences are read from the restored family only after the restore has returned.
            Restored restored{store.restore(path, passphrase.get()), std::nullopt};
            try {
                restored.preferences = PreferencesStore(store.family()).load();
            } catch (const std::exception&) {
                // Unreadable preferences leave the sign-in entry as it is.
            }
            return restored;
        },
        [this](const Restored& restored) {
            boxes::show_info(
                this, QStringLiteral("Backup restored"),
                QStringLiteral("Your information has been restored.\n\nSafety copy:\n") +
                    QDir::toNativeSeparators(restored.safety));
            // Without readable preferences the sign-in setting is left alone, after the success
            // message.
            if (!restored.preferences)
                return;
            // The sign-in entry follows the restored preference, so the setting shown on
            // screen and the system agree.
            try {
                // A failure here is reported separately, since the restore itself has already
                // succeeded.
                follow_login_preference(*restored.preferences, m_login_start);
            } catch (const std::exception& e) {
                boxes::show_error(this, RESTORING,
                                  QStringLiteral("Your information has been restored, but "
                                                 "Tillbrook could not change whether it starts "
                                                 "when you sign in: ") +
                                      qs(e.what()));
            }
        });
}
