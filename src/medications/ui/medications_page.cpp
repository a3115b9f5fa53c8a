/*
 * Builds the medications list page: it gathers every medication row and the stored unfinished
 * edits from the family store, shows them in a table filtered by member and search text, and keeps
 * four counters over the rows currently shown. refresh fills m_rows and m_positions, and row_of,
 * details_for, the counters and the editor all look rows up through them, so a row pointer or key
 * lookup holds only until the next refresh. Opening the editor builds a Setup from the store,
 * resuming any edit stored under the entry key, and ties the editor's signals back to the search
 * field, filter, status line and selection. When the store cannot be opened, the page shows itself
 * unavailable and connects none of its buttons.
 */
#include "medications/ui/medications_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/text.h"
#include "medications/dose_log.h"
#include "medications/ui/dose_history_window.h"
#include "medications/ui/medication_editor.h"
#include "store/preferences_store.h"
#include "widgets/accessibility.h"
#include "widgets/choice_combobox.h"
#include "widgets/message_boxes.h"
#include "widgets/style.h"

namespace {

// Key, heading and width of each table column, in the same order as the cells refresh builds for
// each row; the medication name column takes whatever width is left.
constexpr RecordColumn MEDICATION_COLUMNS[]{
    {"member", "Family Member", 150},
    {"name", "Medication", 185, ColumnFit::Rest},
    {"dose", "Strength / Dose", 125},
    {"schedule", "Frequency", 145},
    {"refill", "Next refill due", 140, ColumnFit::Whole},
};

// First filter choice; rebuild_member_filter pairs it with an empty key.
const QString ALL_MEMBERS = QStringLiteral("All Family Members");
const QString TIMES_MOVED = QStringLiteral(
    "Saved. The medicine's dose times moved with it, so its reminders and dose history go on.");

// One counter card: its label, the colour name its background is filled with, and its object name.
struct Counter
{
    const char* name;
    const char* colour;
    const char* object_name;
};
// The order here must match the values array in shown_rows_changed: current, due soon, overdue,
// dates set.
constexpr std::array<Counter, 4> COUNTERS{{
    {"Current / As needed", style::COUNTER_CURRENT, "currentCounter"},
    {"Due within 7 days", style::COUNTER_DUE_SOON, "dueSoonCounter"},
    {"Overdue", style::COUNTER_OVERDUE, "overdueCounter"},
    {"Refill dates set", style::COUNTER_DATES_SET, "datesSetCounter"},
}};

RecordPageTexts medication_page_texts()
{
    RecordPageTexts t;
    t.title = QStringLiteral("Medications");
    t.description = QStringLiteral("Review medications across all family members.");
    t.controls.add_text = QStringLiteral("+ Add medication");
    t.controls.continue_text = QStringLiteral("Continue unfinished medication");
    t.controls.filter_label = QStringLiteral("Family member");
    t.controls.filter_chars = 24;
    t.controls.search_chars = 24;
    t.controls.refresh = true;
    t.hint =
        QStringLiteral("Select a medication for details. Double-click or press Enter to edit.");
    t.columns.assign(std::begin(MEDICATION_COLUMNS), std::end(MEDICATION_COLUMNS));
    t.row_height = 30;
    t.details_title = QStringLiteral("Medication Details");
    t.details_button = QStringLiteral("Edit medication");
    // The details pane text with nothing selected comes from medication_details given a null row.
    t.no_selection = medication_details(nullptr);
    t.count_one = QStringLiteral(" medication shown");
    t.count_many = QStringLiteral(" medications shown");
    return t;
}

// The name as the list shows it; a row holding unsaved changes says so, as its details explain.
QString shown_name(const MedicationRow& row)
{
    QString name = text_field(row.medication, "name");
    // A row with an empty name still gets a visible label, and the unfinished mark is added after
    // the fallback too.
    if (name.isEmpty())
        name = QStringLiteral("Not named yet");
    return row.unfinished ? name + QStringLiteral(" (unfinished)") : name;
}

// The filter key of a row's member: its id, or "new" for the unfinished new member.
QString member_key(const MedicationRow& row)
{
    return row.member_id ? QString::number(*row.member_id) : QStringLiteral("new");
}

} // namespace

MedicationsPage::MedicationsPage(const SectionContext& context, QWidget* parent)
    : RecordListPage(medication_page_texts(), parent)
{
    setObjectName(QStringLiteral("medicationsPage"));

    auto* counters = new QWidget;
    auto* counter_row = new QHBoxLayout(counters);
    counter_row->setContentsMargins(24, 16, 24, 4);
    counter_row->setSpacing(12);
    // Card i's number label and frame are kept at index i, which shown_rows_changed relies on to
    // pair them with COUNTERS[i].
    for (size_t i = 0; i < COUNTERS.size(); ++i) {
        auto* card = new QFrame(counters);
        card->setObjectName(QString::fromLatin1(COUNTERS[i].object_name));
        style::fill_colour(card, QColor(QString::fromLatin1(COUNTERS[i].colour)));
        auto* column = new QVBoxLayout(card);
        column->setContentsMargins(14, 10, 14, 10);
        column->setSpacing(2);
        auto* name = new QLabel(QString::fromUtf8(COUNTERS[i].name), card);
        style::style_label(name, 10, true);
        style::wrap_label(name, 140);
        auto* number = new QLabel(QStringLiteral("0"), card);
        style::style_label(number, 18, true);
        column->addWidget(name);
        column->addWidget(number);
        counter_row->addWidget(card, 1);
        m_counter_numbers[i] = number;
        m_counter_cards[i] = card;
    }
    add_above_controls(counters);
    // Says when a saved change took a medicine's dose times along, so nobody wonders whether
    // its reminders still come.
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("medicationsStatus"));
    style::style_label(m_status, 11, true);
    m_status->setWordWrap(true);
    m_status->setContentsMargins(24, 4, 24, 0);
    accessibility::status_line(m_status, QStringLiteral("Medication status"));
    m_status->hide();
    add_above_controls(m_status);

    // A missing family, or a store whose construction throws (reported in a box), leaves m_store
    // empty. Every other method checks that first, and returning here leaves the page's buttons
    // unconnected.
    if (!context.family || !boxes::report_errors(this, QStringLiteral("Cannot load medications"),
                                                 [&] { m_store.emplace(*context.family); })) {
        m_store.reset();
        show_unavailable();
        return;
    }
    connect(controls()->add_button(), &QPushButton::clicked, this, [this] { open_editor(); });
    connect(controls()->continue_button(), &QPushButton::clicked, this,
            &MedicationsPage::continue_unfinished);
    connect(controls()->refresh_button(), &QPushButton::clicked, this, &MedicationsPage::refresh);
    connect(details()->button(), &QPushButton::clicked, this, &MedicationsPage::edit_selected);
    connect(
        details()->add_button(QStringLiteral("Dose history"), QStringLiteral("doseHistoryButton")),
        &QPushButton::clicked, this, &MedicationsPage::open_dose_history);
    // Double-click or Enter on a row opens the editor the same way as the details button and the
    // row action.
    connect(table(), &RecordTable::row_activated, this, &MedicationsPage::edit_selected);
    table()->add_row_action(QStringLiteral("Edit…"), QStringLiteral("editRowAction"),
                            [this] { edit_selected(); });
    refresh();
}

void MedicationsPage::refresh()
{
    // With no store there is nothing to read.
    if (!m_store)
        return;
    // Any exception is reported in a box, and because the assignments below come after both reads,
    // a failed read keeps the previous rows.
    boxes::report_errors(this, QStringLiteral("Cannot load medications"), [&] {
        std::vector<MedicationRow> gathered = medication_records(m_store->family());
        const Json edits = m_store->drafts();
        // Nothing on show changes until everything was read.
        m_rows = std::move(gathered);
        // The Continue button resumes the first key in the drafts' own order; with no drafts the
        // key is empty and the button is disabled below.
        m_first_edit = edits.empty() ? QString() : QString::fromStdString(edits.begin().key());
        // Maps each entry key to its index in m_rows. QHash::insert replaces, so if two rows gave
        // the same key, the later row wins.
        m_positions.clear();
        const QDate today = QDate::currentDate();
        std::vector<RecordRow> rows;
        rows.reserve(m_rows.size());
        for (size_t i = 0; i < m_rows.size(); ++i) {
            const MedicationRow& row = m_rows[i];
            const QString key = medication_entry_key(row);
            m_positions.insert(key, i);
            rows.push_back({key,
                            {row.member, shown_name(row), text_field(row.medication, "dose"),
                             text_field(row.medication, "schedule"), refill_cell(row, today)},
                            member_key(row),
                            medication_search_text(row),
                            {},
                            row.unfinished});
        }
        controls()->continue_button()->setEnabled(!m_first_edit.isEmpty());
        // Rebuilt from the new rows, so a member who no longer has medications drops out of the
        // choices.
        rebuild_member_filter();
        show_rows(std::move(rows));
    });
}

void MedicationsPage::rebuild_member_filter()
{
    QStringList labels{ALL_MEMBERS};
    QStringList keys{QString()};
    // One choice per distinct member key, in order of first appearance, labelled from that
    // member's first row; rows for members 3, 5, 3 give keys "", "3", "5".
    for (const MedicationRow& row : m_rows) {
        const QString key = member_key(row);
        if (!keys.contains(key)) {
            labels << row.member;
            keys << key;
        }
    }
    controls()->set_filter_choices(labels, keys);
}

const MedicationRow* MedicationsPage::row_of(const QString& key) const
{
    // Points into m_rows, so the pointer is invalid after the next refresh replaces the rows.
    const auto it = m_positions.constFind(key);
    return it == m_positions.cend() ? nullptr : &m_rows[*it];
}

QString MedicationsPage::details_for(const QString& key) const
{
    const MedicationRow* row = row_of(key);
    QString text = medication_details(row);
    // Dose details need a member id and an index, so a row of the unfinished new member, or one
    // without an index, gets only the basic text.
    if (!row || !row->member_id || !row->index || !m_store)
        return text;
    // A failure while reading preferences or the dose log adds a note rather than losing the rest
    // of the details.
    try {
        const FamilyStore& family = m_store->family();
        const QString doses =
            dose_details(family, *row->member_id, *row->index, row->medication,
                         PreferencesStore(family).load(), QDateTime::currentDateTime());
        if (!doses.isEmpty())
            text += QStringLiteral("\n\n") + doses;
    } catch (const std::exception&) {
        text += QStringLiteral("\n\nThe dose log cannot be read now.");
    }
    return text;
}

void MedicationsPage::open_dose_history()
{
    if (!m_store)
        return;
    // A single history window is kept; the QPointer clears itself if the window is destroyed, and
    // a new one is made next time.
    if (m_history) {
        m_history->raise();
        m_history->activateWindow();
        return;
    }
    // The selected medicine's member, else the member the filter shows.
    const MedicationRow* row = row_of(table()->selected_key());
    // With no selection, a numeric filter key is used, so filter "5" opens member 5; an empty
    // filter or "new" passes no member.
    std::optional<qint64> member = row ? row->member_id : std::nullopt;
    const QString filter = controls()->filter_key();
    if (!row && !filter.isEmpty() && filter != u"new")
        member = filter.toLongLong();
    m_history = new DoseHistoryWindow(m_store->family(), member,
                                      row ? text_field(row->medication, "name") : QString(), this);
    // Dose changes made in the history window redraw the details pane so its dose text stays
    // current.
    connect(m_history, &DoseHistoryWindow::doses_changed, this, &MedicationsPage::show_details);
    m_history->show();
}

void MedicationsPage::shown_rows_changed()
{
    // Guards against a call before the constructor has created the counter labels.
    if (!m_counter_numbers[0])
        return;
    // Counts only the keys the table currently shows, so filtering or searching changes the
    // numbers.
    m_counters = {};
    const QDate today = QDate::currentDate();
    for (const QString& key : table()->shown_keys())
        if (const MedicationRow* row = row_of(key))
            m_counters.add(*row, today);
    const std::array<int, 4> values{m_counters.current, m_counters.due_soon, m_counters.overdue,
                                    m_counters.dates_set};
    for (size_t i = 0; i < values.size(); ++i) {
        m_counter_numbers[i]->setText(QString::number(values[i]));
        // Gives each card a spoken name such as "Overdue: 2", since its number label alone carries
        // no context.
        m_counter_cards[i]->setAccessibleName(QStringLiteral("%1: %2").arg(
            QString::fromUtf8(COUNTERS[i].name), QString::number(values[i])));
    }
}

void MedicationsPage::edit_selected()
{
    if (const MedicationRow* row = row_of(table()->selected_key()))
        open_editor(row);
}

void MedicationsPage::continue_unfinished()
{
    if (!m_first_edit.isEmpty())
        open_editor(nullptr, m_first_edit);
}

void MedicationsPage::open_editor(const MedicationRow* row, const QString& resume_key)
{
    // If raise_editor returns true, no second editor is made; with no store nothing can be opened.
    if (raise_editor() || !m_store)
        return;
    MedicationEditor::Setup setup{*m_store, {}, {}, {}, {}};
    if (!boxes::report_errors(this, QStringLiteral("Cannot open medication"), [&] {
            const FamilyStore& family = m_store->family();
            setup.profiles = medication_profiles(family.members(), family.drafts());
            // A resume key wins over the row's entry key, and with neither the key is "new".
            // Continue passes m_first_edit, so its stored draft is found below.
            setup.key = !resume_key.isEmpty() ? resume_key
                        : row                 ? medication_entry_key(*row)
                                              : QStringLiteral("new");
            const Json edits = m_store->drafts();
            // Looked up by the UTF-8 key, so editing a row that already has a stored edit resumes
            // that edit instead of starting from the saved record.
            const auto stored = edits.find(u8(setup.key));
            // A stored edit is resumed as it was left, even one that can no longer be saved.
            setup.payload = stored != edits.end() ? *stored : medication_start_payload(row);
        }))
        return;
    // Profiles come from the members and the member drafts, so with none there is no one to give
    // the medication to, and no editor opens.
    if (setup.profiles.empty()) {
        boxes::show_info(this, QStringLiteral("Family member needed"),
                         QStringLiteral("Please add a family member first."));
        return;
    }
    setup.prescribers = prescriber_choices(setup.profiles);
    auto* editor = new MedicationEditor(this, setup);
    // After a save, the search is cleared and the filter set back to its first choice, All Family
    // Members, so the saved row is not hidden.
    connect(editor, &AutosaveEditor::record_saved, this, [this] {
        controls()->search_field()->clear();
        controls()->choose_filter(0);
    });
    connect(editor, &MedicationEditor::dose_times_moved, this, [this] {
        m_status->show();
        accessibility::announce(m_status, TIMES_MOVED);
    });
    // After a discard, the row under the discarded key is selected again.
    connect(editor, &MedicationEditor::edit_discarded, this,
            [this](const QString& key) { table()->select_key(key); });
    show_editor(editor);
}
