/*
 * Keeps the family member records: members and drafts read rows back, save_draft upserts an
 * editor's draft, and save writes one member. save calls validate_member before opening a
 * connection, so bad input throws first; then, in one transaction, it passes the stored and new
 * medication lists to follow_medications, inserts or updates the row, and removes the given draft.
 * List and object fields are written as compact JSON text, and read_member_row parses back the
 * columns is_member_json_column names. member_named finds one member in a list by number or by
 * name.
 */
#include "store/family_store.h"

#include <algorithm>
#include <vector>

#include <sqlite3.h>

#include "common/dates.h"
#include "common/text.h"
#include "store/contact_format.h"
#include "store/medication_moves.h"
#include "store/schema.h"

Json read_member_row(SQLite::Statement& row)
{
    Json member = Json::object();
    for (int i = 0; i < row.getColumnCount(); ++i) {
        const std::string name = row.getColumnName(i);
        const auto column = row.getColumn(i);
        // id stays an integer; the other columns are either JSON text to parse or plain text.
        if (name == "id") {
            member[name] = column.getInt64();
        } else if (is_member_json_column(name)) {
            member[name] = parse_json(column.getString());
        } else {
            member[name] = column.getString();
        }
    }
    return member;
}

Json FamilyStore::members() const
{
    auto db = connect();
    SQLite::Statement query(db, "SELECT * FROM family_members ORDER BY id");
    Json list = Json::array();
    while (query.executeStep())
        list.push_back(read_member_row(query));
    return list;
}

std::map<QString, Json> FamilyStore::drafts() const
{
    auto db = connect();
    // The std::map orders the drafts by key, not by the order they were stored.
    SQLite::Statement query(db, "SELECT draft_key, fields FROM family_drafts");
    std::map<QString, Json> result;
    while (query.executeStep())
        result[qs(query.getColumn("draft_key").getString())] =
            parse_json(query.getColumn("fields").getString());
    return result;
}

void FamilyStore::save_draft(const QString& key, const Json& fields) const
{
    auto db = connect();
    static const std::array<const char*, 2> columns{"draft_key", "fields"};
    SQLite::Statement upsert(db, sql::upsert("family_drafts", columns, "draft_key"));
    upsert.bind(1, u8(key));
    upsert.bind(2, to_compact_json(fields));
    upsert.exec();
}

qint64 FamilyStore::save(const Json& values, std::optional<qint64> member_id,
                         const std::optional<QString>& draft_key, int* moved_times) const
{
    // Validation runs before connect, so invalid values throw without touching the database.
    const Json clean = validate_member(values);

    auto db = connect();
    SQLite::Transaction transaction(db);
    try {
        if (member_id) {
            // Only an update reads the stored medications; when the row is gone, moved_times is
            // left as it was and the update below throws.
            SQLite::Statement read(db, "SELECT medications FROM family_members WHERE id = ?");
            read.bind(1, static_cast<int64_t>(*member_id));
            if (read.executeStep()) {
                const int moved = follow_medications(db, Json(*member_id),
                                                     parse_json(read.getColumn(0).getString()),
                                                     clean.at("medications"));
                if (moved_times)
                    *moved_times = moved;
            }
        }
        SQLite::Statement write(db, member_id ? sql::update("family_members", MEMBER_COLUMNS)
                                              : sql::insert("family_members", MEMBER_COLUMNS));
        int index = 1;
        for (const char* column : MEMBER_COLUMNS) {
            const Json& value = clean.at(column);
            // Strings are bound as they are; lists and objects such as medications and
            // care_support are stored as compact JSON text.
            write.bind(index++,
                       value.is_string() ? value.get<std::string>() : to_compact_json(value));
        }
        qint64 id = 0;
        if (!member_id) {
            write.exec();
            id = db.getLastInsertRowid();
        } else {
            write.bind(index, static_cast<int64_t>(*member_id));
            // No changed row means the member was deleted meanwhile; the throw leaves the
            // transaction uncommitted, so the medication changes above roll back too.
            if (write.exec() != 1)
                throw ValidationError(
                    "This family member could not be found. Please reopen Family Members.");
            id = *member_id;
        }
        // Without a draft_key, any draft stays in family_drafts.
        if (draft_key) {
            SQLite::Statement remove(db, "DELETE FROM family_drafts WHERE draft_key = ?");
            remove.bind(1, u8(*draft_key));
            remove.exec();
        }
        transaction.commit();
        return id;
    } catch (const SQLite::Exception& e) {
        // A refused write (member limit, empty name) reads as the database's own sentence.
        if ((e.getErrorCode() & 0xFF) == SQLITE_CONSTRAINT)
            throw ValidationError(std::string(e.what()));
        throw;
    }
}

namespace {

template <size_t N> Json normalise_item(const Json& item, const std::array<FieldSpec, N>& fields)
{
    Json clean = Json::object();
    // Only the listed fields are kept, each trimmed; missing ones read as empty and extra keys are
    // dropped.
    for (const auto& field : fields)
        clean[field.key] = u8(text_field(item, field.key).trimmed());
    return clean;
}

template <size_t N>
Json normalise_list(const Json& values, const char* key, const std::array<FieldSpec, N>& fields)
{
    Json list = Json::array();
    auto it = values.find(key);
    // A missing key or a value that is not an array gives an empty list rather than an error.
    if (it == values.end() || !it->is_array())
        return list;
    for (const auto& item : *it)
        list.push_back(normalise_item(item, fields));
    return list;
}

QString trimmed_field(const Json& values, const char* key)
{
    return text_field(values, key).trimmed();
}

} // namespace

Json validate_member(const Json& values, const QDate& today)
{
    // Checks run in this order and the first failure throws, so only one message reaches the user
    // at a time.
    const QString name = trimmed_field(values, "name");
    const QString birth_date = trimmed_field(values, "birth_date");
    const QString relationship = trimmed_field(values, "relationship");
    if (name.isEmpty())
        throw ValidationError("Please enter the person's name.");
    // Lengths are counted in code points, so a name of 100 characters passes and 101 fails.
    if (code_points(name) > 100 || code_points(relationship) > 100)
        throw ValidationError("Please keep names and relationships under 101 characters.");

    const QString sex = trimmed_field(values, "sex");
    const QString age_group = trimmed_field(values, "age_group");
    const QString special_needs = trimmed_field(values, "special_needs");
    const QString blood_type = trimmed_field(values, "blood_type");
    if (!is_one_of(blood_type, BLOOD_TYPES))
        throw ValidationError(
            "Please choose a blood type from the list, or leave it blank if unknown.");

    const QString assistance_needed = trimmed_field(values, "assistance_needed");
    auto yes_or_empty = [](const QString& v) { return v.isEmpty() || v == u"Yes"; };
    if (!is_one_of(sex, SEX_OPTIONS) || !is_one_of(age_group, AGE_GROUP_OPTIONS) ||
        !yes_or_empty(special_needs) || !yes_or_empty(assistance_needed))
        throw ValidationError(
            "Please choose sex and age group from the lists and use the needs checkboxes.");

    if (!birth_date.isEmpty()) {
        const auto date = parse_date(birth_date);
        // today is passed in, so a birth date equal to it passes and the next day fails.
        if (!date || *date > today)
            throw ValidationError("Use YYYY-MM-DD for the birth date, with a date no later "
                                  "than today, or leave it blank.");
    }

    const QString insurance_expiry = trimmed_field(values, "insurance_expiry");
    // Only the form is checked; an expiry date in the past is accepted.
    if (!insurance_expiry.isEmpty() && !is_iso_date(insurance_expiry))
        throw ValidationError("Use YYYY-MM-DD for the insurance expiry date, or leave it blank.");

    // A care_support that is absent or not an object reads as empty, so every need becomes "".
    const Json care_in = values.contains("care_support") && values["care_support"].is_object()
                             ? values["care_support"]
                             : Json::object();
    Json care = Json::object();
    for (const auto& field : CARE_SUPPORT_FIELDS) {
        const QString value = text_field(care_in, field.key).trimmed();
        if (!yes_or_empty(value))
            throw ValidationError("Please use the care and support checkboxes to select needs.");
        care[field.key] = u8(value);
    }
    care["notes"] = u8(text_field(care_in, "notes").trimmed());

    const Json medications = normalise_list(values, "medications", MEDICATION_FIELDS);
    // Checked after normalising, so every value here is trimmed text.
    for (const auto& medication : medications) {
        const QString refills = text_field(medication, "refills");
        if (!refills.isEmpty() && !is_ascii_digits(refills))
            throw ValidationError("Refills remaining must be a whole number, such as 0, 1, or "
                                  "2, or left blank if unknown.");
        for (const char* key : {"start_date", "end_date", "filled_date", "refill_date"}) {
            const QString date = text_field(medication, key);
            if (!date.isEmpty() && !is_iso_date(date))
                throw ValidationError("Use YYYY-MM-DD for medication dates, or leave them blank.");
        }
        const auto start = parse_date(text_field(medication, "start_date"));
        const auto end = parse_date(text_field(medication, "end_date"));
        // Compared only when both dates are present; either blank skips the check.
        if (start && end && *end < *start)
            throw ValidationError("A medication's end date cannot be before its start date.");
    }

    auto with_contact_formats = [](Json list) {
        for (auto& item : list) {
            // Applied after normalising, so each specialist and contact stores its phone and
            // postal code in the formatted form.
            item["phone"] = u8(format_phone(text_field(item, "phone")));
            item["postal_code"] = u8(format_postal(text_field(item, "postal_code")));
        }
        return list;
    };
    auto plain = [&](const char* key) { return u8(trimmed_field(values, key)); };
    auto phone = [&](const char* key) { return u8(format_phone(text_field(values, key))); };
    auto postal = [&](const char* key) { return u8(format_postal(text_field(values, key))); };

    // The result holds exactly these keys; any other key in values is dropped.
    Json clean = Json::object();
    clean["name"] = u8(name);
    clean["birth_date"] = u8(birth_date);
    clean["relationship"] = u8(relationship);
    clean["sex"] = u8(sex);
    clean["age_group"] = u8(age_group);
    clean["special_needs"] = u8(special_needs);
    clean["assistance_needed"] = u8(assistance_needed);
    clean["blood_type"] = u8(blood_type);
    clean["pharmacy"] = plain("pharmacy");
    clean["pharmacy_location"] = plain("pharmacy_location");
    clean["pharmacy_phone"] = phone("pharmacy_phone");
    clean["address"] = plain("address");
    clean["city"] = plain("city");
    clean["province_state"] = plain("province_state");
    clean["postal_code"] = postal("postal_code");
    clean["phone_number"] = phone("phone_number");
    clean["health_insurance"] = plain("health_insurance");
    // The conversion code is stored upper-cased.
    clean["conversion_code"] = u8(trimmed_field(values, "conversion_code").toUpper());
    clean["insurance_expiry"] = u8(insurance_expiry);
    clean["doctor_name"] = plain("doctor_name");
    clean["doctor_clinic"] = plain("doctor_clinic");
    clean["doctor_phone"] = phone("doctor_phone");
    clean["doctor_address"] = plain("doctor_address");
    clean["doctor_city"] = plain("doctor_city");
    clean["doctor_province_state"] = plain("doctor_province_state");
    clean["doctor_postal_code"] = postal("doctor_postal_code");
    clean["specialists"] =
        with_contact_formats(normalise_list(values, "specialists", SPECIALIST_FIELDS));
    clean["contacts"] = with_contact_formats(normalise_list(values, "contacts", CONTACT_FIELDS));
    clean["allergies"] = normalise_list(values, "allergies", ALLERGY_FIELDS);
    clean["conditions"] = normalise_list(values, "conditions", CONDITION_FIELDS);
    clean["medications"] = medications;
    clean["care_support"] = care;
    return clean;
}

Json member_named(const Json& members, const QString& wanted)
{
    const QString name = wanted.trimmed();
    std::vector<const Json*> named;
    for (const Json& member : members) {
        // A number matching some member's id returns that member at once, even when an earlier
        // member is named with the same digits.
        if (is_ascii_digits(name) && text_field(member, "id") == name)
            return member;
        // Names compare trimmed and case-folded, so " ann " matches "Ann".
        if (fold_case(text_field(member, "name").trimmed()) == fold_case(name))
            named.push_back(&member);
    }
    // One name match is the answer; none or several throw, the latter asking for the number.
    if (named.size() == 1)
        return *named.front();
    if (named.empty())
        throw ValidationError(
            QStringLiteral("There is no family member named or numbered \"%1\".").arg(name));
    throw ValidationError(QStringLiteral("More than one family member is named \"%1\"; give the "
                                         "member's number instead.")
                              .arg(name));
}
