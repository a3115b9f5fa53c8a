/*
 * Stores the single preferences record as JSON in row 1 of app_preferences, and reports counts and
 * damage over the whole family file. Reads overlay the stored record on DEFAULTS. save validates
 * against the members' medicines, then carries over and restamps the save moments of dose times in
 * one write transaction. update gives writers that already hold a transaction the same read,
 * change, restamp and write.
 */
#include "store/preferences_store.h"

#include "common/dates.h"
#include "common/errors.h"
#include "common/text.h"
#include "store/greeting.h"
#include "store/medicine_key.h"
#include "store/schema.h"

// Load and validation overlay stored or given values on these keys. A key missing from a saved
// record therefore reads as its default, and unlisted keys are kept as they are.
const Json DEFAULTS = {
    {"display_name", ""},
    {"welcome_setup_done", false},
    {"theme", "Soft Rose"},
    {"font_size", "Standard"},
    {"weather_location", ""},
    {"weather_unit", "C"},
    {"startup_reminders", true},
    {"windows_startup", false},
    {"appointment_enabled", false},
    {"appointment_repeat", "Once per day"},
    {"appointment_start", "1 day before"},
    {"refill_enabled", false},
    {"refill_repeat", "Once per day"},
    {"refill_start", "7 days before"},
    {"medication_enabled", false},
    {"medication_repeat", "Once only"},
    {"medication_times", Json::object()},
};

namespace {

// Member columns checked by the integrity report, in report order.
constexpr std::array<const char*, 6> CHECKED_MEMBER_COLUMNS{
    "contacts", "specialists", "medications", "allergies", "conditions", "care_support"};

bool is_choice(const Json& value, const auto& choices)
{
    // A non-string never counts as a choice, so a number or null fails validation.
    return value.is_string() && is_one_of(qs(value.get_ref<const std::string&>()), choices);
}

// Stored text of a free-text value: strings as they are, other values as their JSON text.
QString text_form(const Json& value)
{
    if (value.is_null())
        return {};
    if (value.is_string())
        return qs(value.get_ref<const std::string&>());
    // Any other value becomes its JSON text: the number 12 becomes "12", and true becomes "true".
    return qs(value.dump());
}

bool is_time_hhmm(const Json& value)
{
    return value.is_string() && parse_time_hhmm(qs(value.get_ref<const std::string&>()));
}

qint64 row_count(SQLite::Database& db, const char* table)
{
    SQLite::Statement query(db, std::string("SELECT COUNT(*) FROM ") + table);
    query.executeStep();
    // COUNT(*) always yields one row, so the step's result is not checked.
    return query.getColumn(0).getInt64();
}

bool not_empty(const Json& record, const char* a, const char* b)
{
    // A record counts when either field has text; a doctor with a phone but no name still adds one
    // contact.
    return !text_field(record, a).isEmpty() || !text_field(record, b).isEmpty();
}

// Decodes a stored JSON column; nothing for NULL or text that is not JSON.
std::optional<Json> decode(const SQLite::Column& column)
{
    if (column.isNull())
        return std::nullopt;
    try {
        return parse_json(column.getString());
    } catch (const Json::exception&) {
        return std::nullopt;
    }
}

bool is_list_of_maps(const Json& value)
{
    if (!value.is_array())
        return false;
    for (const auto& item : value) {
        if (!item.is_object())
            return false;
    }
    return true;
}

// The stored record as it is; a record that is not a JSON object fails as damaged.
Json stored_record(const std::string& text)
{
    // Unparsable text and non-object JSON both raise this one sentence. load therefore fails, and
    // update throws before changing or writing anything.
    static const char* const DAMAGED = "The saved preferences are damaged and could not be read.";
    Json stored;
    try {
        stored = parse_json(text);
    } catch (const Json::exception&) {
        throw std::runtime_error(DAMAGED);
    }
    if (!stored.is_object())
        throw std::runtime_error(DAMAGED);
    return stored;
}

// "Zinc 5 mg": the medicine of `members` whose key is `key`.
QString medicine_named_by(const Json& members, const std::string& key)
{
    // Each medicine's key is recomputed from its member record and position in the given list, so
    // the name comes from the list as passed in.
    for (const Json& member : members.is_array() ? members : Json::array()) {
        const auto list = member.is_object() ? member.find("medications") : member.end();
        if (list == member.end() || !list->is_array())
            continue;
        for (size_t position = 0; position < list->size(); ++position) {
            const Json& medication = (*list)[position];
            if (u8(medicine_key(member, qsizetype(position), medication)) != key)
                continue;
            // Name and dose are joined by one space and trimmed: Zinc with dose 5 mg gives "Zinc 5
            // mg", and with no dose just "Zinc".
            return QStringList{text_field(medication, "name").trimmed(),
                               text_field(medication, "dose").trimmed()}
                .join(u' ')
                .trimmed();
        }
    }
    return QStringLiteral("this medicine");
}

QString spaced(const char* name)
{
    return QString::fromLatin1(name).replace(u'_', u' ');
}

} // namespace

Json validate_preferences(const Json& values, const Json& members)
{
    // A non-object throws invalid_argument rather than ValidationError, so it carries no sentence
    // for the user.
    if (!values.is_object())
        throw std::invalid_argument("preferences must be a JSON object");
    Json record = DEFAULTS;
    // Given values replace defaults key by key, and keys unknown to DEFAULTS pass through
    // unchecked.
    for (const auto& [key, value] : values.items())
        record[key] = value;

    for (const PreferenceChoice& choice : PREFERENCE_CHOICES) {
        if (!is_choice(record[choice.key], choice.choices))
            throw ValidationError("Please choose a value from each preference list.");
    }

    // A non-string name fails here with the one-line message; the cleaned name replaces the given
    // one.
    record["display_name"] = u8(clean_name(record["display_name"]));

    if (!record["welcome_setup_done"].is_boolean())
        throw ValidationError("Invalid welcome preference.");

    record["weather_location"] = u8(text_form(record["weather_location"]).trimmed());

    for (const char* key : {"appointment_enabled", "refill_enabled", "medication_enabled",
                            "startup_reminders", "windows_startup"}) {
        if (!record[key].is_boolean())
            throw ValidationError("Use the reminder checkboxes.");
    }

    const Json& times = record["medication_times"];
    if (!times.is_object())
        throw ValidationError("Medication times could not be saved.");
    for (const auto& [key, list] : times.items()) {
        if (!list.is_array())
            throw ValidationError("Enter medication times as HH:MM, separated by commas.");
        // Each time is searched for among those before it. In ["08:00", "20:00", "08:00"] the
        // third finds the first, and the save fails with e.g. "08:00 is already a dose time for
        // Zinc 5 mg." Equality is exact JSON, so only identical strings count.
        for (auto time = list.begin(); time != list.end(); ++time) {
            if (!is_time_hhmm(*time))
                throw ValidationError("Enter medication times such as 08:00, 20:00.");
            // Saved twice, every dose of that time would be counted and reminded twice.
            if (std::find(list.begin(), time, *time) != time)
                throw ValidationError(QStringLiteral("%1 is already a dose time for %2.")
                                          .arg(text_form(*time), medicine_named_by(members, key)));
        }
    }
    return record;
}

void stamp_dose_times(Json& record, const QDateTime& now)
{
    if (!record.is_object())
        return;
    const auto times = record.find("medication_times");
    const auto old = record.find(TIME_SINCE_KEY);
    const Json before = old != record.end() && old->is_object() ? *old : Json::object();
    // since is rebuilt from the current times, so a medicine or time no longer listed loses its
    // stamp, while a time already stamped keeps its string. Example: old {k: {"08:00": T1}} with
    // times {k: ["08:00", "20:00"]} gives {k: {"08:00": T1, "20:00": now}}.
    Json since = Json::object();
    const std::string stamp = u8(iso_timestamp(now));
    if (times != record.end() && times->is_object()) {
        for (const auto& [key, list] : times->items()) {
            if (!list.is_array())
                continue;
            const auto kept = before.find(key);
            for (const Json& time : list) {
                if (!time.is_string())
                    continue;
                const std::string& text = time.get_ref<const std::string&>();
                const bool known = kept != before.end() && kept->is_object() &&
                                   kept->contains(text) && (*kept)[text].is_string();
                since[key][text] = known ? (*kept)[text] : Json(stamp);
            }
        }
    }
    // With no stamped times the key is removed rather than stored empty.
    if (since.empty())
        record.erase(TIME_SINCE_KEY);
    else
        record[TIME_SINCE_KEY] = std::move(since);
}

bool preference_on(const Json& settings, const char* key, bool fallback)
{
    if (!settings.is_object() || !settings.contains(key))
        return fallback;
    const Json& value = settings[key];
    // A present key that is not a boolean reads as false, not as the fallback.
    return value.is_boolean() && value.get<bool>();
}

PreferencesStore::PreferencesStore(FamilyStore family_store) : family(std::move(family_store))
{}

Json PreferencesStore::load() const
{
    Json record = DEFAULTS;
    auto db = family.connect();
    SQLite::Statement query(db, "SELECT fields FROM app_preferences WHERE id = 1");
    if (!query.executeStep())
        return record;
    // A damaged row throws rather than falling back to the defaults.
    const Json stored = stored_record(query.getColumn(0).getString());
    for (const auto& [key, value] : stored.items())
        record[key] = value;
    return record;
}

Json PreferencesStore::save(const Json& values) const
{
    // Validation runs before the transaction opens, against the members list that names medicines
    // in duplicate-time messages.
    Json record = validate_preferences(values, family.members());
    auto db = family.connect();
    // IMMEDIATE takes the write lock at once, so no other writer can change the stored save
    // moments between the read below and the upsert.
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    // The moments times were saved are the store's own: never taken from the caller.
    record.erase(TIME_SINCE_KEY);
    {
        SQLite::Statement query(db, "SELECT fields FROM app_preferences WHERE id = 1");
        if (query.executeStep()) {
            // Only the stored save moments are carried over. stamp_dose_times then keeps those
            // that still match a time and stamps new times with now.
            const Json stored = parse_json(query.getColumn(0).getString());
            if (stored.is_object() && stored.contains(TIME_SINCE_KEY))
                record[TIME_SINCE_KEY] = stored[TIME_SINCE_KEY];
        }
    }
    stamp_dose_times(record);
    static const std::array<const char*, 2> columns{"id", "fields"};
    SQLite::Statement upsert(db, sql::upsert("app_preferences", columns, "id"));
    upsert.bind(1, 1);
    upsert.bind(2, to_escaped_json(record));
    upsert.exec();
    // Without commit, the Transaction's destructor rolls back, so a throw above leaves the stored
    // record unchanged.
    transaction.commit();
    return record;
}

void PreferencesStore::update(SQLite::Database& db, const std::function<void(Json&)>& change)
{
    Json record;
    {
        SQLite::Statement query(db, "SELECT fields FROM app_preferences WHERE id = 1");
        // With no saved row there is nothing to change, and change is never called.
        if (!query.executeStep())
            return;
        record = stored_record(query.getColumn(0).getString());
    }
    change(record);
    // Restamping after change keeps the moments that change carried to new keys and drops those of
    // times it removed.
    stamp_dose_times(record);
    // A plain UPDATE on the caller's connection, so the caller's transaction decides whether it
    // commits.
    SQLite::Statement write(db, "UPDATE app_preferences SET fields = ? WHERE id = 1");
    write.bind(1, to_escaped_json(record));
    write.exec();
}

RecordCounts PreferencesStore::counts() const
{
    const Json members = family.members();
    qint64 contacts = 0;
    qint64 medications = 0;
    // Each member adds its named or phoned list contacts and specialists. It also adds one for a
    // doctor and one for a pharmacy when either the name or the phone is set.
    for (const auto& member : members) {
        for (const auto& contact : list_of(member, "contacts"))
            contacts += not_empty(contact, "name", "phone");
        for (const auto& specialist : list_of(member, "specialists"))
            contacts += not_empty(specialist, "name", "phone");
        contacts += not_empty(member, "doctor_name", "doctor_phone");
        contacts += not_empty(member, "pharmacy", "pharmacy_phone");
        for (const auto& medication : list_of(member, "medications"))
            medications += !text_field(medication, "name").isEmpty();
    }

    RecordCounts result{{QStringLiteral("Family Members"), qint64(members.size())},
                        {QStringLiteral("Contacts"), contacts},
                        {QStringLiteral("Medications"), medications}};
    auto db = family.connect();
    // Table counts follow in TABLES order, only for tables that have a count label.
    for (const TableInfo& table : TABLES) {
        if (table.count_label)
            result.emplace_back(QString::fromUtf8(table.count_label), row_count(db, table.name));
    }
    return result;
}

QStringList PreferencesStore::integrity() const
{
    QStringList problems;
    // Each sentence is reported once, however many rows raise it.
    auto report = [&](const QString& sentence) {
        if (!problems.contains(sentence))
            problems << sentence;
    };

    auto db = family.connect_read_only();
    const QStringList tables = table_names(db);
    const auto exists = [&](const char* table) { return tables.contains(QLatin1String(table)); };

    {
        SQLite::Statement check(db, "PRAGMA integrity_check");
        QStringList lines;
        while (check.executeStep())
            lines << qs(check.getColumn(0).getString());
        if (lines != QStringList{QStringLiteral("ok")})
            report(QStringLiteral("Database integrity check did not pass."));
    }

    // Opening the file creates every table, but a damaged or hand-edited file may lack some.
    bool have_required = true;
    for (const TableInfo& table : TABLES)
        have_required = have_required && (!table.required || exists(table.name));
    if (!have_required)
        report(QStringLiteral("Required family tables are missing."));
    const bool have_members = exists("family_members");

    if (have_members) {
        if (row_count(db, "family_members") > MAX_MEMBERS)
            report(QStringLiteral("More than seven family members are saved."));

        const QStringList columns = table_columns(db, "family_members");
        SQLite::Statement rows(db, "SELECT * FROM family_members ORDER BY id");
        while (rows.executeStep()) {
            // A column missing from the table counts as unreadable, just like NULL, bad JSON or
            // the wrong shape. care_support must be an object, and the five lists must be arrays
            // of objects.
            for (const char* column : CHECKED_MEMBER_COLUMNS) {
                bool readable = false;
                if (columns.contains(QLatin1String(column))) {
                    const auto value = decode(rows.getColumn(column));
                    readable = value && (std::string_view(column) == "care_support"
                                             ? value->is_object()
                                             : is_list_of_maps(*value));
                }
                if (!readable)
                    report(
                        QStringLiteral("A family profile has unreadable %1.").arg(spaced(column)));
            }
        }

        for (const TableInfo* linked : member_row_tables()) {
            const char* table = linked->name;
            if (!exists(table))
                continue;
            // Any row whose member_id matches no member is an orphan. LIMIT 1 stops at the first,
            // since one sentence per table is all that is reported.
            SQLite::Statement orphans(
                db, std::string("SELECT 1 FROM ") + table +
                        " AS t WHERE NOT EXISTS (SELECT 1 FROM family_members AS m"
                        " WHERE m.id = t.member_id) LIMIT 1");
            if (orphans.executeStep())
                report(
                    QStringLiteral("Some %1 have no matching family member.").arg(spaced(table)));
        }
    }

    for (const TableInfo& table : TABLES) {
        if (!table.json_fields || !exists(table.name) ||
            !table_columns(db, table.name).contains(QStringLiteral("fields")))
            continue;
        SQLite::Statement rows(db, std::string("SELECT fields FROM ") + table.name);
        while (rows.executeStep()) {
            const auto value = decode(rows.getColumn(0));
            if (!value || !value->is_object()) {
                report(QStringLiteral("An unfinished entry or preference cannot be read."));
                // One bad row is enough for the sentence, so the scan of that table stops there.
                break;
            }
        }
    }
    return problems;
}
