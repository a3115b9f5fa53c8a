/*
 * Builds the Medical Records & Reports page: two cards that open the document window and Emergency
 * Mode, a member filter with an export button, and the list of recent medical activity with a
 * description beside it. refresh reads the activity on a worker thread into rows plus a
 * key-to-position index. activity_of, both details methods and delete_selected look entries up in
 * that index. m_window tracks one records window at a time: pressing either card while it exists
 * only raises it. The window's window_closed signal clears m_window and then either refreshes the
 * list or runs the caller's callback. If the store cannot be opened, the page shows itself as
 * unavailable and connects nothing.
 */
#include "records/ui/medical_records_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "common/text.h"
#include "records/ui/document_editor.h"
#include "records/ui/document_window.h"
#include "records/ui/emergency_window.h"
#include "widgets/accessibility.h"
#include "widgets/choice_combobox.h"
#include "widgets/confirm_dialog.h"
#include "widgets/flow_layout.h"
#include "widgets/header_band.h"
#include "widgets/message_boxes.h"
#include "widgets/pressable_card.h"
#include "widgets/style.h"

namespace {

constexpr RecordColumn MEDICAL_RECORDS_COLUMNS[]{
    {"date", "Date", 105, ColumnFit::Whole},
    {"member", "Family Member", 155},
    {"activity", "Activity", 185, ColumnFit::Rest},
};

// Shown both when nothing is selected and when the selected key has no entry, for example after a
// refresh has dropped it.
const QString NOTHING_SELECTED = QStringLiteral("Select an activity to see its description here.");

RecordPageTexts medical_records_page_texts()
{
    RecordPageTexts t;
    t.title = QStringLiteral("Medical Records & Reports");
    t.description = QStringLiteral("Choose the section you want to open.");
    t.columns.assign(std::begin(MEDICAL_RECORDS_COLUMNS), std::end(MEDICAL_RECORDS_COLUMNS));
    t.row_height = 32;
    t.details_title = QStringLiteral("Activity Description");
    t.no_selection = NOTHING_SELECTED;
    t.count_one =
        QStringLiteral(" activity. Select a row to see a brief description beside the list.");
    t.count_many =
        QStringLiteral(" activities. Select a row to see a brief description beside the list.");
    return t;
}

} // namespace

MedicalRecordsPage::MedicalRecordsPage(const SectionContext& context, QWidget* parent)
    : RecordListPage(medical_records_page_texts(), parent)
{
    setObjectName(QStringLiteral("medicalRecordsPage"));
    header()->description_label()->setFont(style::font(11));
    auto* remove =
        details()->add_button(QStringLiteral("Delete activity"), QStringLiteral("deleteActivity"),
                              style::role::ROSE_BUTTON);

    auto* top = new QWidget;
    auto* top_column = new QVBoxLayout(top);
    top_column->setContentsMargins(24, 16, 24, 8);
    top_column->setSpacing(16);
    auto* cards = new QHBoxLayout;
    cards->setSpacing(16);
    auto* documents =
        new PressableCard({QStringLiteral("Add Medical Records"),
                           QStringLiteral("Import documents and open your saved medical records."),
                           QColor(QStringLiteral("#EEE5DF"))},
                          top);
    documents->setObjectName(QStringLiteral("documentsCard"));
    auto* emergency =
        new PressableCard({QStringLiteral("Emergency Mode"),
                           QStringLiteral("Quickly find important saved health information."),
                           QColor(QStringLiteral("#F0DDE3"))},
                          top);
    emergency->setObjectName(QStringLiteral("emergencyCard"));
    cards->addWidget(documents, 1);
    cards->addWidget(emergency, 1);
    top_column->addLayout(cards);

    // The heading, then the filter beside it while both fit and under it when they do not.
    auto* bar = new FlowLayout(nullptr, 24);
    auto* heading = new QLabel(QStringLiteral("Recent Medical Activity"), top);
    style::style_label(heading, 15, true);
    accessibility::mark_heading(heading);
    bar->addWidget(heading);
    auto* filter = new QWidget(top);
    auto* filter_row = new QHBoxLayout(filter);
    filter_row->setContentsMargins(0, 0, 0, 0);
    auto* member_label = new QLabel(QStringLiteral("Family member:"), filter);
    style::style_label(member_label, 11);
    // Starts empty; it is filled once the store has opened below.
    m_member = member_filter(filter, Json::array(), 25);
    member_label->setBuddy(m_member);
    filter_row->addWidget(member_label);
    filter_row->addWidget(m_member);
    // Exports start on the member the list shows.
    auto* export_button = new QPushButton(QStringLiteral("Export…"), filter);
    export_button->setObjectName(QStringLiteral("exportButton"));
    export_button->setAccessibleName(QStringLiteral("Export records"));
    style::style_secondary_button(export_button, 11);
    export_button->setAutoDefault(false);
    filter_row->addSpacing(12);
    filter_row->addWidget(export_button);
    bar->addWidget(filter);
    top_column->addLayout(bar);
    add_above_controls(top);
    // Tab follows the screen: the cards and the filter above the list come before it.
    QWidget* home = header()->findChild<QWidget*>(QStringLiteral("homeButton"));
    setTabOrder(home, documents);
    setTabOrder(documents, emergency);
    setTabOrder(emergency, m_member);
    setTabOrder(m_member, export_button);
    setTabOrder(export_button, table());
    // Called before the store is opened, so the details panel shows its starting state even when
    // the page turns out to be unavailable.
    show_details();

    // When the context has no family, or opening the store or reading the members throws, the
    // store is dropped, so refresh and both open actions do nothing.
    if (!context.family ||
        !boxes::report_errors(this, QStringLiteral("Cannot open medical records"), [&] {
            m_store.emplace(*context.family);
            m_members = m_store->family().members();
        })) {
        m_store.reset();
        show_unavailable();
        return;
    }
    fill_member_filter(m_member, m_members);

    connect(documents, &PressableCard::activated, this, &MedicalRecordsPage::open_documents);
    connect(emergency, &PressableCard::activated, this, [this] { open_report(); });
    connect(m_member, &QComboBox::currentIndexChanged, this, &MedicalRecordsPage::member_chosen);
    connect(remove, &QPushButton::clicked, this, &MedicalRecordsPage::delete_selected);
    connect(export_button, &QPushButton::clicked, this,
            [this] { Q_EMIT export_requested(chosen_member_id(m_member, m_members)); });
    table()->add_row_action(QStringLiteral("Delete…"), QStringLiteral("deleteRowAction"),
                            [this] { delete_selected(); });
    // The zero-delay timer opens the report only after the constructor has returned and the page
    // exists in full.
    if (context.title == QStringLiteral("Emergency Mode"))
        // Opened for Emergency Mode: the report comes up at once, and closing it leaves, so
        // the activity list behind it is never read.
        QTimer::singleShot(0, this, [this] { open_report([this] { Q_EMIT close_requested(); }); });
    else
        refresh();
}

MedicalRecordsPage::~MedicalRecordsPage()
{
    // The window belongs to the main window; nothing of it may outlive the page that it
    // calls back.
    if (m_window) {
        // Disconnecting first keeps the window_closed handler, which touches this page, from
        // running while the window is deleted.
        m_window->disconnect(this);
        delete m_window.data();
    }
}

void MedicalRecordsPage::refresh()
{
    if (!m_store)
        return;
    struct Loaded
    {
        std::vector<ActivityEntry> activity;
        std::vector<RecordRow> rows;
        QHash<QString, qsizetype> index;
    };
    load_in_background(
        QStringLiteral("Cannot open medical records"),
        [store = *m_store] {
            // Rows are appended in the same order as activity, so a row's position is also its
            // entry's position in activity; if a key repeats, the index points to the last entry
            // with it.
            Loaded loaded{store.activity_entries(), {}, {}};
            loaded.rows.reserve(loaded.activity.size());
            loaded.index.reserve(static_cast<qsizetype>(loaded.activity.size()));
            for (const ActivityEntry& entry : loaded.activity) {
                const QString key = qs(entry.activity_key);
                loaded.index.insert(key, static_cast<qsizetype>(loaded.rows.size()));
                loaded.rows.push_back(
                    {key,
                     {qs(entry.date), qs(entry.member_name), QString::fromUtf8(entry.activity)},
                     QString::number(entry.member_id),
                     {}});
            }
            return loaded;
        },
        [this](Loaded loaded) {
            m_activity = std::move(loaded.activity);
            m_activity_index = std::move(loaded.index);
            table()->clearSelection();
            show_rows(std::move(loaded.rows));
            member_chosen();
        });
}

void MedicalRecordsPage::member_chosen()
{
    filter_rows(chosen_member_id(m_member, m_members));
}

const ActivityEntry* MedicalRecordsPage::activity_of(const QString& key) const
{
    const auto at = m_activity_index.constFind(key);
    // The pointer refers into m_activity and stays valid only until the next refresh replaces it.
    return at == m_activity_index.cend() ? nullptr : &m_activity[static_cast<size_t>(*at)];
}

QString MedicalRecordsPage::details_for(const QString& key) const
{
    const ActivityEntry* entry = activity_of(key);
    if (!entry)
        return NOTHING_SELECTED;
    // Plain-text form: the activity, the member and the date on three lines, then a blank line and
    // the details.
    return QString::fromUtf8(entry->activity) + u'\n' + qs(entry->member_name) + u'\n' +
           qs(entry->date) + QStringLiteral("\n\n") + qs(entry->details);
}

void MedicalRecordsPage::fill_details(const QString& key)
{
    const ActivityEntry* entry = activity_of(key);
    if (!entry) {
        details()->set_text(NOTHING_SELECTED);
        return;
    }
    // The activity name is shown as a 14-point bold heading; the member, date and details follow
    // in the default style.
    DetailsSpan heading{QString::fromUtf8(entry->activity) + u'\n'};
    heading.points = 14;
    heading.bold = true;
    details()->set_spans({heading,
                          {qs(entry->member_name) + u'\n' + qs(entry->date) +
                           QStringLiteral("\n\n") + qs(entry->details)}});
}

void MedicalRecordsPage::delete_selected()
{
    // Does nothing unless a selected entry is still in the list and the store is open.
    const ActivityEntry* entry = activity_of(table()->selected_key());
    if (!entry || !m_store)
        return;
    const QString message =
        QStringLiteral("Remove this entry from Recent Medical Activity?\n\n") +
        qs(entry->member_name) + u'\n' + QString::fromUtf8(entry->activity) +
        QStringLiteral(" — ") + qs(entry->date) + u'\n' + qs(entry->details) +
        QStringLiteral("\n\nThis removes only the activity entry. It will not delete saved "
                       "medical records, appointments, or any other health information you "
                       "entered.");
    if (!confirm_action(this, QStringLiteral("Delete activity?"), message))
        return;
    // The key is copied before the store call, because the refresh that follows a successful
    // delete replaces m_activity, and that leaves entry dangling.
    const QString key = qs(entry->activity_key);
    if (boxes::report_errors(this, QStringLiteral("Could not delete activity"),
                             [&] { m_store->delete_activity(key); }))
        refresh();
}

bool MedicalRecordsPage::raise_window()
{
    if (!m_window)
        return false;
    m_window->showMaximized();
    m_window->raise();
    m_window->activateWindow();
    return true;
}

void MedicalRecordsPage::show_window(RecordsWindow* window, std::function<void()> on_close)
{
    m_window = window;
    // on_close is captured by value so it outlives this call; when none is given, the list
    // refreshes after the window closes, which picks up anything the window changed.
    connect(window, &RecordsWindow::window_closed, this, [this, on_close] {
        m_window = nullptr;
        if (on_close)
            on_close();
        else
            refresh();
    });
    window->showMaximized();
    window->raise();
    window->activateWindow();
}

void MedicalRecordsPage::open_documents()
{
    // If either window is already open, it is raised instead, so no card press ever opens a second
    // window.
    if (raise_window() || !m_store)
        return;
    auto* window = new DocumentWindow(this->window(), *m_store, m_members);
    // Each change saved in the document window reloads the activity list at once.
    connect(window, &DocumentWindow::records_changed, this, &MedicalRecordsPage::refresh);
    show_window(window, {});
}

void MedicalRecordsPage::open_report(std::function<void()> on_close)
{
    if (raise_window() || !m_store)
        return;
    show_window(new EmergencyWindow(this->window(), m_store->family()), std::move(on_close));
}

bool MedicalRecordsPage::can_close()
{
    if (!m_window)
        return true;
    // Leaving the section closes its window too, storing what the add dialog holds.
    m_window->disconnect(this);
    // If the window refuses to close, the page stays, and a new handler restores the
    // clear-and-refresh for a later close.
    if (!m_window->close_storing_first()) {
        connect(m_window, &RecordsWindow::window_closed, this, [this] {
            m_window = nullptr;
            refresh();
        });
        return false;
    }
    return true;
}

bool MedicalRecordsPage::store_unfinished()
{
    auto* documents = qobject_cast<DocumentWindow*>(m_window.data());
    // True when no document window or editor is open; otherwise the editor's flush result decides.
    return !documents || !documents->editor() || documents->editor()->flush();
}
