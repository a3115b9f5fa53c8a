/*
 * Lists the household's appointments on RecordListPage. The constructor opens the store and the
 * member list, fills the member filter and connects the add, continue and edit actions. refresh
 * loads the records and unfinished entries in the background and builds the table rows there; back
 * on the page it keeps them in m_entries and shows the rows. open_editor lays any unfinished entry
 * over the saved record and opens one AppointmentEditor. If the store cannot be opened, m_store
 * stays empty and refresh and open_editor return at once.
 */
#include "appointments/ui/appointments_page.h"

#include <QPushButton>

#include "appointments/appointment_view.h"
#include "appointments/ui/appointment_editor.h"
#include "common/dates.h"
#include "common/text.h"
#include "store/entry_tables.h"
#include "widgets/message_boxes.h"

namespace {

constexpr RecordColumn APPOINTMENT_COLUMNS[]{
    {"date", "Date", 100, ColumnFit::Whole},
    {"time", "Time", 85, ColumnFit::Whole},
    {"member", "Family Member", 140},
    {"reason", "Appointment / Reason", 190, ColumnFit::Rest},
};

RecordPageTexts appointment_page_texts()
{
    RecordPageTexts t;
    t.title = QStringLiteral("Appointments");
    t.description =
        QStringLiteral("Keep family appointments, visits, and follow-up details together.");
    t.controls.add_text = QStringLiteral("+ Add Appointment");
    t.controls.continue_text = QStringLiteral("Continue unfinished appointment");
    t.controls.filter_label = QStringLiteral("Family member");
    t.controls.filter_chars = 23;
    t.controls.search_chars = 26;
    t.hint = QStringLiteral(
        "Select an appointment to see its details. Double-click or press Enter to edit.");
    t.columns.assign(std::begin(APPOINTMENT_COLUMNS), std::end(APPOINTMENT_COLUMNS));
    t.row_height = 32;
    t.details_title = QStringLiteral("Appointment Details");
    t.details_button = QStringLiteral("Edit selected appointment");
    // Reusing the details function's prompt keeps the no-selection text the same in both places.
    t.no_selection = appointment_details(nullptr);
    t.no_members = QStringLiteral("Please save a family member in Family Members first.");
    return t;
}

} // namespace

AppointmentsPage::AppointmentsPage(const SectionContext& context, QWidget* parent)
    : RecordListPage(appointment_page_texts(), parent)
{
    setObjectName(QStringLiteral("appointmentsPage"));
    // When there is no family store, report_errors is never called. If opening the store or
    // loading the members fails, the store is reset, so a store whose members could not be read is
    // not kept.
    if (!context.family ||
        !boxes::report_errors(this, QStringLiteral("Cannot open appointments"), [&] {
            m_store.emplace(*context.family);
            m_members = m_store->family().members();
        })) {
        m_store.reset();
        show_unavailable();
        return;
    }
    // The first choice carries an empty key and stands for all members. Each member after it uses
    // its id as the key, the same text that each row carries as its member_id.
    QStringList labels{QStringLiteral("All Family Members")};
    QStringList keys{QString()};
    for (const Json& member : m_members) {
        labels << text_field(member, "name");
        keys << text_field(member, "id");
    }
    controls()->set_filter_choices(labels, keys);

    // The lambda calls open_editor with no arguments, so the signal's checked flag never reaches
    // it as an id.
    connect(controls()->add_button(), &QPushButton::clicked, this, [this] { open_editor(); });
    connect(controls()->continue_button(), &QPushButton::clicked, this,
            &AppointmentsPage::continue_unfinished);
    connect(details()->button(), &QPushButton::clicked, this, &AppointmentsPage::edit_selected);
    connect(table(), &RecordTable::row_activated, this, &AppointmentsPage::edit_selected);
    table()->add_row_action(QStringLiteral("Edit…"), QStringLiteral("editRowAction"),
                            [this] { edit_selected(); });
    refresh();
}

void AppointmentsPage::refresh()
{
    if (!m_store)
        return;
    struct Loaded
    {
        Json records;
        Json drafts;
        std::vector<RecordRow> rows;
    };
    load_in_background(
        QStringLiteral("Cannot load appointments"),
        [store = *m_store] {
            // Each row is built here, off the page's thread: the id as its key, the cells in
            // column order (an empty time reads "Not set"), the member id for the filter, and the
            // search text.
            Loaded loaded{store.records(), store.drafts(), {}};
            loaded.rows.reserve(loaded.records.size());
            for (const Json& record : loaded.records) {
                const QString time = text_field(record, "time");
                loaded.rows.push_back(
                    {text_field(record, "id"),
                     {text_field(record, "date"),
                      time.isEmpty() ? QStringLiteral("Not set") : shown_time(time),
                      text_field(record, "member_name"), text_field(record, "reason")},
                     text_field(record, "member_id"),
                     appointment_search_text(record)});
            }
            return loaded;
        },
        [this](Loaded loaded) {
            // Continue is enabled only while at least one unfinished entry exists.
            m_entries.assign(std::move(loaded.records), std::move(loaded.drafts));
            controls()->continue_button()->setEnabled(!m_entries.drafts().empty());
            show_rows(std::move(loaded.rows));
        });
}

QString AppointmentsPage::details_for(const QString& key) const
{
    // The key is the row's id text. An id that is no longer listed gives null, which shows the
    // prompt.
    return appointment_details(m_entries.record_of(key));
}

void AppointmentsPage::edit_selected()
{
    const QString key = table()->selected_key();
    // An empty key means no row is selected.
    if (!key.isEmpty())
        open_editor(key.toLongLong());
}

void AppointmentsPage::continue_unfinished()
{
    if (const auto target = m_entries.continue_target())
        open_editor(target->id, target->draft_key);
}

void AppointmentsPage::open_editor(std::optional<qint64> id, const QString& draft_key)
{
    // While an editor is already open, raise_editor handles it and no second editor opens.
    if (raise_editor() || !m_store)
        return;
    if (asks_for_a_member_first(m_members.empty()))
        return;
    const QString key = editor_key(id, draft_key);
    // When the id is no longer among the loaded records, `record` is null, record_id becomes
    // nullopt below, and saving inserts the appointment as a new one.
    const Json* record = id ? m_entries.record_of(QString::number(*id)) : nullptr;
    Json unfinished;
    Json drafts;
    // The unfinished entries are read again from the store rather than from m_entries, so an entry
    // saved since the last refresh is found. If reading fails, the error is reported and no editor
    // opens.
    if (!boxes::report_errors(this, QStringLiteral("Cannot open appointment"), [&] {
            drafts = m_store->drafts();
            auto it = drafts.find(u8(key));
            if (it != drafts.end())
                unfinished = *it;
        }))
        return;
    const Json values =
        appointment_start_values(record, unfinished.is_null() ? nullptr : &unfinished);
    AppointmentEditor::Setup setup{*m_store,
                                   key,
                                   record ? id : std::nullopt,
                                   values,
                                   m_members,
                                   provider_suggestions(m_members),
                                   location_suggestions(m_members, m_entries.records(), drafts,
                                                        text_field(values, "location"))};
    show_editor(new AppointmentEditor(this, setup));
}
