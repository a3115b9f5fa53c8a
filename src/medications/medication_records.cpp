#include "medications/medication_records.h"

#include <algorithm>

#include "common/text.h"
#include "medications/medication_editor_store.h"
#include "medications/medication_refills.h"
#include "store/member_fields.h"

namespace {

const QString UNFINISHED_MEMBER = QStringLiteral("Unfinished family member");

Json medication_of(const Json& values)
{
    Json medication = Json::object();
    for (const auto& field : MEDICATION_FIELDS)
        medication[field.key] = u8(text_field(values, field.key));
    return medication;
}

bool all_blank(const Json& values)
{
    if (!values.is_object())
        return true;
    for (const auto& [key, value] : values.items())
        if (!text_field(values, key).trimmed().isEmpty())
            return false;
    return true;
}

QString member_name(const Json& profile)
{
    const QString name = text_field(profile, "name").trimmed();
    return name.isEmpty() ? UNFINISHED_MEMBER : name;
}

void add_profile(std::vector<MedicationRow>& rows, const Json& profile,
                 std::optional<qint64> member_id, bool unfinished)
{
    const auto it = profile.find("medications");
    if (it == profile.end() || !it->is_array())
        return;
    for (size_t position = 0; position < it->size(); ++position) {
        const Json& entry = (*it)[position];
        if (all_blank(entry))
            continue;
        rows.push_back({member_id,
                        member_name(profile),
                        static_cast<qint64>(position),
                        entry,
                        unfinished,
                        {},
                        text_field(profile, "pharmacy"),
                        text_field(profile, "pharmacy_location"),
                        text_field(profile, "pharmacy_phone")});
    }
}

} // namespace

std::vector<MedicationProfile> medication_profiles(const Json& members,
                                                   const std::map<QString, Json>& drafts)
{
    std::vector<MedicationProfile> profiles;
    profiles.reserve(members.size() + 1);
    for (const Json& member : members) {
        const qint64 id = member["id"].get<qint64>();
        MedicationProfile profile{id, member};
        const auto draft = drafts.find(QStringLiteral("member:%1").arg(id));
        if (draft != drafts.end() && draft->second.is_object()) {
            profile.unfinished = true;
            for (const auto& [key, value] : draft->second.items())
                profile.fields[key] = value;
        }
        profiles.push_back(std::move(profile));
    }
    const auto new_member = drafts.find(QStringLiteral("new"));
    if (new_member != drafts.end() && new_member->second.is_object())
        profiles.push_back({std::nullopt, new_member->second, true});
    return profiles;
}

QString profile_name(const Json& profile)
{
    return member_name(profile);
}

QStringList prescriber_choices(const std::vector<MedicationProfile>& profiles)
{
    QStringList doctors;
    for (const MedicationProfile& profile : profiles) {
        doctors << text_field(profile.fields, "doctor_name");
        const auto specialists = profile.fields.find("specialists");
        if (specialists != profile.fields.end() && specialists->is_array())
            for (const Json& specialist : *specialists)
                doctors << text_field(specialist, "name");
    }
    doctors.removeIf([](const QString& name) { return name.trimmed().isEmpty(); });
    // Plain text order, as the names were typed: no case folding.
    std::sort(doctors.begin(), doctors.end());
    return doctors;
}

std::vector<MedicationRow> medication_records(const FamilyStore& family)
{
    const std::vector<MedicationProfile> profiles =
        medication_profiles(family.members(), family.drafts());
    std::vector<MedicationRow> rows;
    std::map<qint64, QString> names;
    const Json* new_member = nullptr;
    for (const MedicationProfile& profile : profiles) {
        if (profile.id)
            names[*profile.id] = member_name(profile.fields);
        else
            new_member = &profile.fields;
        add_profile(rows, profile.fields, profile.id, profile.unfinished);
    }

    const Json edits = MedicationEditorStore(family).drafts();
    for (const auto& [key, payload] : edits.items()) {
        const Json member_id = payload.contains("member_id") ? payload["member_id"] : Json();
        if (member_id.is_string() && member_id.get<std::string>().empty())
            continue;
        const Json values = payload.contains("values") && payload["values"].is_object()
                                ? payload["values"]
                                : Json::object();
        const Json medication = medication_of(values);
        if (all_blank(medication))
            continue;
        std::optional<qint64> id;
        if (!member_id.is_null())
            id = text_field(payload, "member_id").toLongLong();
        MedicationRow row{id,
                          id && names.count(*id) ? names[*id]
                          : new_member           ? member_name(*new_member)
                                                 : UNFINISHED_MEMBER,
                          std::nullopt,
                          medication,
                          true,
                          QString::fromStdString(key),
                          text_field(values, "pharmacy"),
                          text_field(values, "pharmacy_location"),
                          text_field(values, "pharmacy_phone")};
        const Json index = payload.contains("index") ? payload["index"] : Json();
        if (index.is_null()) {
            rows.push_back(row);
            continue;
        }
        const Json original = payload.contains("original") ? payload["original"] : Json();
        for (MedicationRow& listed : rows) {
            if (listed.member_id == id && listed.index && index.is_number_integer() &&
                *listed.index == index.get<qint64>() && listed.pending_key.isEmpty()) {
                // A stale edit (the entry changed since it began) is not shown.
                if (same_medication(listed.medication, original)) {
                    row.index = listed.index;
                    listed = row;
                }
                break;
            }
        }
    }
    return rows;
}

QString medication_entry_key(const MedicationRow& row)
{
    if (!row.pending_key.isEmpty())
        return row.pending_key;
    if (!row.index)
        return QStringLiteral("new");
    return (row.member_id ? QString::number(*row.member_id) : QStringLiteral("None")) + u':' +
           QString::number(*row.index);
}

Json medication_start_payload(const MedicationRow* row)
{
    if (!row)
        return {{"member_id", ""},
                {"index", nullptr},
                {"original", nullptr},
                {"values", Json::object()}};
    Json values = row->medication;
    values["pharmacy"] = u8(row->pharmacy);
    values["pharmacy_location"] = u8(row->pharmacy_location);
    values["pharmacy_phone"] = u8(row->pharmacy_phone);
    return {{"member_id", row->member_id ? Json(*row->member_id) : Json()},
            {"index", row->index ? Json(*row->index) : Json()},
            {"original", row->medication},
            {"values", values}};
}

QString medication_search_text(const MedicationRow& row)
{
    QStringList values{row.member, row.pharmacy};
    for (const auto& field : MEDICATION_FIELDS)
        values << text_field(row.medication, field.key);
    return fold_case(values.join(u' '));
}

QString refill_cell(const MedicationRow& row, const QDate& today)
{
    if (refill_state(row.medication, today).text == u"Inactive")
        return QStringLiteral("Inactive");
    const QString date = text_field(row.medication, "refill_date");
    return date.isEmpty() ? QStringLiteral("Not set") : date;
}

void MedicationCounters::add(const MedicationRow& row, const QDate& today)
{
    const QString status = text_field(row.medication, "status");
    if (status == u"Current" || status == u"As needed")
        ++current;
    const RefillState state = refill_state(row.medication, today);
    if (!state.days)
        return;
    ++dates_set;
    if (*state.days < 0)
        ++overdue;
    else if (*state.days <= 7)
        ++due_soon;
}

QString medication_details(const MedicationRow* row, const QDate& today)
{
    if (!row)
        return QStringLiteral("Choose a medication from the list.");
    auto block = [](const QString& label, const QString& value) {
        return label + QStringLiteral(":\n") +
               (value.isEmpty() ? QStringLiteral("Not entered") : value);
    };
    QStringList blocks{
        block(QStringLiteral("Family member"), row->member),
        block(QStringLiteral("Next refill due"), text_field(row->medication, "refill_date")),
        block(QStringLiteral("Refill status"), refill_state(row->medication, today).text)};
    for (const auto& field : MEDICATION_FIELDS) {
        if (std::string_view(field.key) == "refill_date")
            continue;
        blocks << block(QString::fromUtf8(field.label).remove(QStringLiteral(" (YYYY-MM-DD)")),
                        text_field(row->medication, field.key));
    }
    blocks << block(QStringLiteral("Pharmacy"), row->pharmacy)
           << block(QStringLiteral("Pharmacy location"), row->pharmacy_location)
           << block(QStringLiteral("Pharmacy phone"), row->pharmacy_phone);
    if (text_field(row->medication, "refills") == u"0")
        blocks << QStringLiteral(
            "No refills remaining — contact your pharmacy or prescriber about renewal.");
    if (row->unfinished)
        blocks << QStringLiteral("Includes unfinished changes. Open the medication and choose "
                                 "Save medication to finalize them.");
    return blocks.join(QStringLiteral("\n\n"));
}
