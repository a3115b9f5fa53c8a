/*
 * Shows the household's saved readings in a filterable table, with a details pane and a trend
 * chart below it. The constructor loads the store and the members, fills the member filter, and
 * wires up the buttons, the row actions and the pane's link. refresh then reloads records and
 * drafts in the background, rebuilds the type filter and the rows, and redraws the chart. The
 * details text and the chart both look members up in m_members, and every action reads records and
 * drafts from m_entries. Saving a reading sets m_saved_key, which the next refresh selects and
 * then clears.
 */
#include "vitals/ui/vitals_page.h"

#include <QChartView>
#include <QDesktopServices>
#include <QPushButton>
#include <QUrl>

#include "common/text.h"
#include "store/entry_tables.h"
#include "vitals/ui/reading_editor.h"
#include "vitals/ui/trend_chart.h"
#include "vitals/vitals_view.h"
#include "widgets/message_boxes.h"
#include "widgets/style.h"

namespace {

// Four columns in the same order as the four cells each row built in refresh carries: date, member
// name, type and reading text.
constexpr RecordColumn VITAL_COLUMNS[]{
    {"date", "Date", 105, ColumnFit::Whole},
    {"member", "Family Member", 160},
    {"type", "Tracking Type", 145},
    {"reading", "Reading", 130, ColumnFit::Rest},
};

// Every fixed text and size the list page shows. Filter 0 is the family member and filter 1 is the
// type, matching the two filter keys each row carries.
RecordPageTexts vital_page_texts()
{
    RecordPageTexts t;
    t.title = QStringLiteral("Vitals & Tracking");
    t.description = QStringLiteral("Record and review health readings for each family member.");
    t.controls.add_text = QStringLiteral("+ Add Reading");
    t.controls.continue_text = QStringLiteral("Continue unfinished reading");
    t.controls.filter_label = QStringLiteral("Family member");
    t.controls.second_filter_label = QStringLiteral("Type");
    t.controls.filter_chars = 23;
    t.controls.search_chars = 18;
    t.controls.add_role = style::role::WARM_BUTTON;
    t.hint = QStringLiteral("Select a reading for details. Double-click or press Enter to edit.");
    t.columns.assign(std::begin(VITAL_COLUMNS), std::end(VITAL_COLUMNS));
    t.row_height = 32;
    t.details_title = QStringLiteral("Vitals Details");
    t.no_selection = QStringLiteral("Choose a reading from the list.");
    t.no_members = QStringLiteral("Please save a family member first.");
    t.count_one = QStringLiteral(" reading shown");
    t.count_many = QStringLiteral(" readings shown");
    return t;
}

} // namespace

VitalsPage::VitalsPage(const SectionContext& context, QWidget* parent)
    : RecordListPage(vital_page_texts(), parent)
{
    setObjectName(QStringLiteral("vitalsPage"));
    // Both pane buttons are kept so that their clicks can be connected below, once the store has
    // loaded.
    auto* edit = details()->add_button(QStringLiteral("Edit reading"),
                                       QStringLiteral("editReading"), style::role::ROSE_BUTTON);
    auto* remove = details()->add_button(QStringLiteral("Delete reading"),
                                         QStringLiteral("deleteReading"), style::role::ROSE_BUTTON);
    // The chart is created before the store loads, so it exists even when the page ends up
    // unavailable.
    m_chart = new TrendChart;
    add_below_table(m_chart, 3);
    // The chart sits under the table: it is the next stop after it.
    setTabOrder(table(), m_chart->view());
    show_details();

    // The store and the member list load together. A missing family, or any error report_errors
    // catches, leaves the page with no store, so refresh and open_editor later do nothing.
    if (!context.family || !boxes::report_errors(this, QStringLiteral("Cannot load readings"), [&] {
            m_store.emplace(*context.family);
            m_members = m_store->family().members();
        })) {
        m_store.reset();
        show_unavailable();
        return;
    }
    // The first choice has an empty key, which show_chart reads as no single member; each further
    // choice pairs a member's name with its id.
    QStringList labels{QStringLiteral("All Family Members")};
    QStringList keys{QString()};
    for (const Json& member : m_members) {
        labels << text_field(member, "name");
        keys << text_field(member, "id");
    }
    controls()->set_filter_choices(labels, keys, 0);

    // The lambda calls open_editor with its defaults, so no id and no draft key are passed and a
    // new reading is opened.
    connect(controls()->add_button(), &QPushButton::clicked, this, [this] { open_editor(); });
    connect(controls()->continue_button(), &QPushButton::clicked, this,
            &VitalsPage::continue_unfinished);
    connect(edit, &QPushButton::clicked, this, &VitalsPage::edit_selected);
    connect(remove, &QPushButton::clicked, this, &VitalsPage::delete_selected);
    // Activating a row does the same as the Edit reading button.
    connect(table(), &RecordTable::row_activated, this, &VitalsPage::edit_selected);
    table()->add_row_action(QStringLiteral("Edit…"), QStringLiteral("editRowAction"),
                            [this] { edit_selected(); });
    table()->add_row_action(QStringLiteral("Delete…"), QStringLiteral("deleteRowAction"),
                            [this] { delete_selected(); });
    connect(details(), &DetailsPane::link_activated, this, &VitalsPage::open_source);
    // Changing either filter redraws the chart, since the chart needs one member and one type.
    connect(controls(), &ControlBar::filter_changed, this, &VitalsPage::show_chart);
    refresh();
}

void VitalsPage::refresh()
{
    if (!m_store)
        return;
    // Everything the worker produces, handed whole to the finishing lambda.
    struct Loaded
    {
        Json records;
        Json drafts;
        std::vector<RecordRow> rows;
        QStringList types;
    };
    // The worker captures its own copy of the store and touches no page member; only the second
    // lambda writes to the page.
    load_in_background(
        QStringLiteral("Cannot load readings"),
        [store = *m_store] {
            Loaded loaded{store.records(), store.drafts(), {}, {}};
            loaded.rows.reserve(loaded.records.size());
            // One row per record, keyed by its id, with the four cells of VITAL_COLUMNS, the
            // member id and the type for the two filters, and the folded search text.
            for (const Json& record : loaded.records)
                loaded.rows.push_back(
                    {text_field(record, "id"),
                     {text_field(record, "date"), text_field(record, "member_name"),
                      text_field(record, "type"), reading_text(record)},
                     text_field(record, "member_id"),
                     vital_search_text(record),
                     text_field(record, "type")});
            loaded.types = type_choices(loaded.records);
            return loaded;
        },
        [this](Loaded loaded) {
            // The keys are copied before the label is prepended, so both lists gain one leading
            // entry and stay aligned: an empty key for "All Types".
            QStringList keys = loaded.types;
            loaded.types.prepend(QStringLiteral("All Types"));
            keys.prepend(QString());
            m_entries.assign(std::move(loaded.records), std::move(loaded.drafts));
            controls()->set_filter_choices(loaded.types, keys, 1);
            // Continue is enabled only while an unfinished entry exists.
            controls()->continue_button()->setEnabled(!m_entries.drafts().empty());
            // std::exchange passes the saved id and clears it, so only the first refresh after a
            // save selects that reading.
            show_rows(std::move(loaded.rows), std::exchange(m_saved_key, QString()));
            show_chart();
        });
}

// Linear search by id. An unknown id gives an empty object, which has no birth date or age group
// for the guidance to use.
Json VitalsPage::member_of(const QString& member_id) const
{
    for (const Json& member : m_members)
        if (text_field(member, "id") == member_id)
            return member;
    return Json::object();
}

// The plain-text form of the same pieces that fill_details shows with colours. A key with no
// record gives the no-selection message.
QString VitalsPage::details_for(const QString& key) const
{
    const Json* record = m_entries.record_of(key);
    if (!record)
        return QStringLiteral("Choose a reading from the list.");
    return details_text(vital_details(*record, member_of(text_field(*record, "member_id"))));
}

// Each piece's style picks its colours through level_look. The piece styled "source" is marked as
// the link, and activating it calls open_source.
void VitalsPage::fill_details(const QString& key)
{
    const Json* record = m_entries.record_of(key);
    if (!record) {
        details()->set_text(details_for(key));
        return;
    }
    std::vector<DetailsSpan> spans;
    for (const DetailsPiece& piece :
         vital_details(*record, member_of(text_field(*record, "member_id")))) {
        const style::LevelLook look = style::level_look(piece.style);
        spans.push_back({piece.text, look.background, look.foreground, piece.style == u"source"});
    }
    details()->set_spans(spans);
}

// A filter key is empty when its "All" entry is chosen, so a trend is built only for one member
// and one type. The message shown depends on which of these cases left no trend.
void VitalsPage::show_chart()
{
    const QString member = controls()->filter_key(0);
    const QString type = controls()->filter_key(1);
    std::optional<Trend> trend;
    if (!member.isEmpty() && !type.isEmpty())
        trend = trend_of(m_entries.records(), member, type, member_of(member));
    m_chart->show_trend(trend, type, text_field(member_of(member), "name"),
                        member.isEmpty() || type.isEmpty()
                            ? QStringLiteral("Choose one family member and one type to see "
                                             "their readings drawn over time.")
                            : QStringLiteral("There are no readings with numbers to draw for "
                                             "this member and type."));
}

void VitalsPage::open_source()
{
    const Json* record = m_entries.record_of(table()->selected_key());
    if (!record)
        return;
    // Only the program's own addresses are opened, never text from the records.
    if (const auto* source = vitals_guidance::guidance_source(text_field(*record, "type")))
        QDesktopServices::openUrl(QUrl(QString::fromUtf8(source->url)));
}

// Row keys are record ids as text, so the key converts back to the id open_editor expects.
void VitalsPage::edit_selected()
{
    const QString key = table()->selected_key();
    if (!key.isEmpty())
        open_editor(key.toLongLong());
}

// Asks first, naming the member, type and date, and refreshes only when the delete raised no
// error.
void VitalsPage::delete_selected()
{
    const Json* record = m_entries.record_of(table()->selected_key());
    if (!record)
        return;
    const qint64 id = text_field(*record, "id").toLongLong();
    const QString question = QStringLiteral("Delete %1's %2 reading from %3?")
                                 .arg(text_field(*record, "member_name"),
                                      text_field(*record, "type"), text_field(*record, "date"));
    if (!boxes::ask_yes_no(this, QStringLiteral("Delete reading?"), question))
        return;
    if (boxes::report_errors(this, QStringLiteral("Could not delete reading"),
                             [&] { m_store->delete_reading(id); }))
        refresh();
}

// Opens the entry m_entries picks from its drafts, passing that draft's key so the editor
// continues it.
void VitalsPage::continue_unfinished()
{
    if (const auto target = m_entries.continue_target())
        open_editor(target->id, target->draft_key);
}

// Builds the editor's starting values: the record's fields or empty strings, today's ISO date for
// a new reading, and then any draft stored under the editor key, which overrides them field by
// field.
void VitalsPage::open_editor(std::optional<qint64> id, const QString& draft_key)
{
    // Returns without opening when raise_editor returns true, or when the store did not load.
    if (raise_editor() || !m_store)
        return;
    if (asks_for_a_member_first(m_members.empty()))
        return;
    const QString key = editor_key(id, draft_key);
    // An id whose record is no longer in m_entries opens as a new reading, because the editor is
    // then given no id.
    const Json* record = id ? m_entries.record_of(QString::number(*id)) : nullptr;
    Json values = Json::object();
    for (const char* field : VITAL_FIELDS)
        values[field] = record ? u8(text_field(*record, field)) : std::string();
    if (!record)
        values["date"] = u8(QDate::currentDate().toString(Qt::ISODate));
    // A failure while reading drafts is reported and no editor opens.
    if (!boxes::report_errors(this, QStringLiteral("Cannot load readings"), [&] {
            const Json drafts = m_store->drafts();
            auto it = drafts.find(u8(key));
            if (it != drafts.end() && it->is_object())
                for (const char* field : VITAL_FIELDS)
                    if (it->contains(field))
                        values[field] = u8(text_field(*it, field));
        }))
        return;
    auto* editor =
        new ReadingEditor(this, {*m_store, key, record ? id : std::nullopt, values, m_members});
    // The saved id is kept so that the next refresh can select it.
    connect(editor, &ReadingEditor::reading_saved, this,
            [this](qint64 saved) { m_saved_key = QString::number(saved); });
    show_editor(editor);
}
