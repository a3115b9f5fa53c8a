/*
 * Streams a FHIR collection Bundle. write_bundle writes the bundle header by hand and opens its
 * entry array. write_member then emits each chosen member's resources in a fixed order: Patient,
 * Practitioner and RelatedPerson, AllergyIntolerance, Condition, MedicationStatement,
 * MedicationAdministration, Appointment, Observation and DocumentReference. Each entry goes
 * through Writer, which places the commas between entries and passes bytes to
 * export_file::write_all. Resource ids are name-based UUIDs built from paths such as
 * member/<id>/contact/<n>, so unchanged records keep their ids from one export to the next.
 * References between resources point at urn:uuid: fullUrls. Document files are base64-encoded in
 * chunks, so only one file's bytes are held in memory at a time.
 */
#include "exports/fhir_bundle.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QTimeZone>
#include <QUuid>

#include "common/dates.h"
#include "common/decimal.h"
#include "common/text.h"
#include "exports/export_file.h"
#include "medications/dose_log.h"
#include "records/medical_records_store.h"

namespace fhir {

namespace {

const char* const LOINC = "http://loinc.org";
const char* const UCUM = "http://unitsofmeasure.org";
const char* const CATEGORY = "http://terminology.hl7.org/CodeSystem/observation-category";

// Ids stable within a bundle and across exports of the same records: name-based UUIDs.
const QUuid NAMESPACE = QUuid::fromString(QStringLiteral("{5b0e1d2c-8a41-4f0e-9d55-6c2f7a3e9b10}"));

// A version-5 UUID from the fixed namespace and the name. The same name always gives the same id,
// and different paths give different ids.
QString uuid_for(const QString& name)
{
    return QUuid::createUuidV5(NAMESPACE, name).toString(QUuid::WithoutBraces);
}

std::string s(const QString& text)
{
    return u8(text);
}

Json text_concept(const QString& text)
{
    return Json{{"text", s(text)}};
}

// Points at another entry of the same bundle through its urn:uuid fullUrl. The display text is
// left out when empty.
Json reference(const QString& url, const QString& display = {})
{
    Json ref{{"reference", s(QStringLiteral("urn:uuid:") + url)}};
    if (!display.isEmpty())
        ref["display"] = s(display);
    return ref;
}

// Labelled parts of a record joined into one note, blanks left out.
Json notes(std::initializer_list<std::pair<const char*, QString>> parts)
{
    QStringList lines;
    for (const auto& [label, value] : parts) {
        if (!value.trimmed().isEmpty())
            lines << (label ? QStringLiteral("%1: %2").arg(QLatin1String(label), value) : value);
    }
    if (lines.isEmpty())
        return nullptr;
    return Json::array({Json{{"text", s(lines.join(u'\n'))}}});
}

// Blank or whitespace-only text leaves the key absent. Other text is stored trimmed.
void put(Json& object, const char* key, const QString& value)
{
    if (!value.trimmed().isEmpty())
        object[key] = s(value.trimmed());
}

void put(Json& object, const char* key, Json value)
{
    // A null Json, as returned by notes, address and telecom when there is nothing to say, leaves
    // the key absent.
    if (!value.is_null())
        object[key] = std::move(value);
}

Json address(const Json& record, const char* line, const char* city, const char* state,
             const char* postal)
{
    // The street line becomes a one-element array. If none of the four fields has text, the result
    // is null and the caller's put() drops "address".
    Json a = Json::object();
    if (!text_field(record, line).isEmpty())
        a["line"] = Json::array({s(text_field(record, line))});
    put(a, "city", text_field(record, city));
    put(a, "state", text_field(record, state));
    put(a, "postalCode", text_field(record, postal));
    if (a.empty())
        return nullptr;
    return Json::array({a});
}

Json telecom(const QString& phone, const QString& email = {})
{
    // Phone comes before email. With neither, the result is null, so put() drops "telecom".
    Json list = Json::array();
    if (!phone.isEmpty())
        list.push_back({{"system", "phone"}, {"value", s(phone)}});
    if (!email.isEmpty())
        list.push_back({{"system", "email"}, {"value", s(email)}});
    return list.empty() ? Json(nullptr) : list;
}

// A local day and time with the offset from UTC it had then. Through the zone's own rules, the
// zone found once per thread: the C library's local time, and finding the system's zone, look
// at the zone file again for every record (a fifth of a large export's time).
QString instant(const QDate& day, const QTime& at)
{
    // thread_local keeps one zone lookup per thread without sharing the object between threads.
    thread_local const QTimeZone zone = QTimeZone::systemTimeZone();
    const QDateTime moment(day, at, zone);
    // Converting to a fixed offset makes the ISO text end in the numeric offset in force at that
    // moment. For example, local 09:30 at five hours behind UTC becomes "...T09:30:00-05:00", and
    // a day in the other half of the year gets that half's offset.
    return moment.toOffsetFromUtc(moment.offsetFromUtc()).toString(Qt::ISODate);
}

// A local date and time as a FHIR dateTime with the offset of that moment; a date alone as
// a date.
QString date_time(const QString& date, const QString& time)
{
    const auto day = parse_date(date);
    const auto at = parse_time_hhmm(time);
    // An unreadable date gives an empty string, which put() then omits. A readable date with an
    // unreadable or blank time is written as the date alone.
    if (!day)
        return {};
    if (!at)
        return format_date(*day);
    return instant(*day, *at);
}

QString instant(const QDateTime& moment)
{
    // The same offset conversion for a moment that already carries its own zone, such as a parsed
    // added_at stamp or the export's timestamp.
    return moment.toOffsetFromUtc(moment.offsetFromUtc()).toString(Qt::ISODate);
}

// A FHIR decimal written as typed (98.6 stays 98.6); nothing for text that is not a number.
std::optional<Json> json_number(const QString& text)
{
    // Accepts an optional minus sign, an integer part of up to 15 digits with no leading zero, and
    // up to 9 decimals. "98.6" and "-0.5" pass, while "098", "1e3", ".5" and "1." do not.
    // parse_decimal must accept the text as well before it becomes a JSON number.
    static const QRegularExpression plain(
        QStringLiteral("^-?(0|[1-9][0-9]{0,14})(\\.[0-9]{1,9})?$"));
    const QString trimmed = text.trimmed();
    if (!plain.match(trimmed).hasMatch() || !parse_decimal(trimmed))
        return std::nullopt;
    return Json::parse(u8(trimmed));
}

Json quantity(const Json& value, const QString& unit, const char* ucum)
{
    return Json{{"value", value}, {"unit", s(unit)}, {"system", UCUM}, {"code", ucum}};
}

// Chooses the type from the file name's ending, ignoring case, so "SCAN.JPEG" is image/jpeg.
// Anything unrecognised is application/octet-stream.
QString content_type(const QString& filename)
{
    const QString lower = filename.toLower();
    if (lower.endsWith(u".pdf"))
        return QStringLiteral("application/pdf");
    if (lower.endsWith(u".png"))
        return QStringLiteral("image/png");
    if (lower.endsWith(u".jpg") || lower.endsWith(u".jpeg"))
        return QStringLiteral("image/jpeg");
    if (lower.endsWith(u".txt"))
        return QStringLiteral("text/plain");
    return QStringLiteral("application/octet-stream");
}

// Writes the items of the bundle's "entry" array after write_bundle has opened it. m_first leaves
// the comma off the first entry only, so both entry methods must go through this one object.
class Writer
{
public:
    explicit Writer(QIODevice& out) : m_out(out) {}
    void raw(const QByteArray& bytes) { export_file::write_all(m_out, bytes); }
    void entry(const QString& id, const Json& resource)
    {
        QByteArray text = m_first ? QByteArray() : QByteArrayLiteral(",");
        m_first = false;
        text += "{\"fullUrl\":";
        text += QByteArray::fromStdString(Json(s(QStringLiteral("urn:uuid:") + id)).dump());
        text += ",\"resource\":";
        // The replace handler substitutes bytes that are not valid UTF-8 instead of throwing, so a
        // damaged text field does not stop the export.
        text += QByteArray::fromStdString(
            resource.dump(-1, ' ', false, Json::error_handler_t::replace));
        text += '}';
        raw(text);
    }

    // An entry whose resource text is `before`, the base64 form of `bytes`, then `after`.
    void entry_split(const QString& id, const QByteArray& before, const QByteArray& bytes,
                     const QByteArray& after)
    {
        QByteArray text = m_first ? QByteArray() : QByteArrayLiteral(",");
        m_first = false;
        // The prefix goes out first, then the encoded file in pieces, then the suffix and the
        // entry's closing brace. The entry never exists whole in memory.
        raw(text + "{\"fullUrl\":" +
            QByteArray::fromStdString(Json(s(QStringLiteral("urn:uuid:") + id)).dump()) +
            ",\"resource\":" + before);
        constexpr qsizetype CHUNK = 3 * 262144; // whole groups of three: pieces join cleanly
        // Base64 of a multiple of three bytes has no padding, so the pieces join into the same
        // text as encoding the file at once. A 1,000,000-byte file goes out as 786,432 bytes
        // (1,048,576 characters) and then 213,568 bytes, and only this last piece may end in
        // padding.
        for (qsizetype at = 0; at < bytes.size(); at += CHUNK)
            raw(QByteArray::fromRawData(bytes.constData() + at, std::min(CHUNK, bytes.size() - at))
                    .toBase64());
        raw(after + '}');
    }

private:
    QIODevice& m_out;
    bool m_first = true;
};

} // namespace

QString medication_status(const QString& status)
{
    // The status is trimmed and case-folded before the table lookup, so "As needed" maps to active
    // and "Past" to completed. Blank or unlisted text gives "unknown".
    const QString key = fold_case(status.trimmed());
    static const std::pair<const char*, const char*> TABLE[] = {
        {"current", "active"},  {"as needed", "active"},  {"active", "active"},
        {"on hold", "on-hold"}, {"stopped", "stopped"},   {"completed", "completed"},
        {"past", "completed"},  {"finished", "completed"}};
    for (const auto& [from, to] : TABLE) {
        if (key == QLatin1String(from))
            return QLatin1String(to);
    }
    return QStringLiteral("unknown");
}

QString criticality(const QString& severity)
{
    // "Severe" gives high, "Mild" or "Moderate" gives low, and "Unknown" gives unable-to-assess.
    // Other text gives an empty string, which put() leaves out.
    const QString key = fold_case(severity.trimmed());
    if (key == u"severe")
        return QStringLiteral("high");
    if (key == u"mild" || key == u"moderate")
        return QStringLiteral("low");
    if (key == u"unknown")
        return QStringLiteral("unable-to-assess");
    return {};
}

QString reaction_severity(const QString& severity)
{
    const QString key = fold_case(severity.trimmed());
    // Only the three folded words pass through, already in lower case. Anything else is empty and
    // omitted from the reaction.
    return key == u"mild" || key == u"moderate" || key == u"severe" ? key : QString();
}

QString appointment_status(const QString& status)
{
    // The comparison is exact and case-sensitive after trimming. Any other status, blank included,
    // becomes booked.
    const QString key = status.trimmed();
    if (key == u"Completed")
        return QStringLiteral("fulfilled");
    if (key == u"Cancelled")
        return QStringLiteral("cancelled");
    if (key == u"Missed")
        return QStringLiteral("noshow");
    return QStringLiteral("booked");
}

QString gender(const QString& sex)
{
    // Exact matches only. Other text, blank included, gives an empty string, and put() leaves
    // "gender" out.
    if (sex == u"Female")
        return QStringLiteral("female");
    if (sex == u"Male")
        return QStringLiteral("male");
    if (sex == u"Intersex")
        return QStringLiteral("other");
    if (sex == u"Unknown" || sex == u"Prefer not to say")
        return QStringLiteral("unknown");
    return {};
}

VitalCoding vital_coding(const QString& type, const QString& unit)
{
    struct Row
    {
        const char* type;
        const char* unit;
        VitalCoding coding;
    };
    // A row matches on the exact type and the trimmed unit. For example, "Temperature" with "°F"
    // gets UCUM [degF]. A type recorded in a unit not listed here gets the empty coding, and
    // observation then keeps its text code and a valueString.
    static const Row TABLE[] = {
        {"Blood Pressure",
         "mmHg",
         {{{"85354-9", "Blood pressure panel with all children optional"}}, "mm[Hg]"}},
        {"Heart Rate", "bpm", {{{"8867-4", "Heart rate"}}, "/min"}},
        {"Temperature", "°C", {{{"8310-5", "Body temperature"}}, "Cel"}},
        {"Temperature", "°F", {{{"8310-5", "Body temperature"}}, "[degF]"}},
        {"Weight", "kg", {{{"29463-7", "Body weight"}}, "kg"}},
        {"Weight", "lb", {{{"29463-7", "Body weight"}}, "[lb_av]"}},
        {"Oxygen Saturation",
         "%",
         {{{"59408-5", "Oxygen saturation in Arterial blood by Pulse oximetry"},
           {"2708-6", "Oxygen saturation in Arterial blood"}},
          "%"}},
        {"Blood Sugar", "mg/dL", {{{"2339-0", "Glucose [Mass/volume] in Blood"}}, "mg/dL"}},
        {"Blood Sugar", "mmol/L", {{{"15074-8", "Glucose [Moles/volume] in Blood"}}, "mmol/L"}},
    };
    for (const Row& row : TABLE) {
        // The unit is trimmed but the type is not, so a type with stray spaces finds no row.
        if (type == QString::fromUtf8(row.type) && unit.trimmed() == QString::fromUtf8(row.unit))
            return row.coding;
    }
    return {};
}

Json observation(const Json& reading, const QString& patient_url, const QString& id)
{
    const QString type = text_field(reading, "type");
    const QString unit = text_field(reading, "unit");
    const QString value = text_field(reading, "reading").trimmed();
    const VitalCoding coding = vital_coding(type, unit);
    Json code = text_concept(type);
    // A coded type gets every LOINC coding from its row plus the original text. The Oxygen
    // Saturation row gives two codings. An uncoded type keeps the text alone.
    if (!coding.codes.empty()) {
        Json codings = Json::array();
        for (const auto& [loinc, display] : coding.codes)
            codings.push_back({{"system", LOINC}, {"code", loinc}, {"display", display}});
        code = Json{{"coding", codings}, {"text", s(type)}};
    }
    // Every reading goes into the vital-signs category with status final and a reference to the
    // member's Patient entry.
    Json o{
        {"resourceType", "Observation"},
        {"id", s(id)},
        {"status", "final"},
        {"category", Json::array({Json{{"coding", Json::array({Json{{"system", CATEGORY},
                                                                    {"code", "vital-signs"},
                                                                    {"display", "Vital Signs"}}})},
                                       {"text", "Vital Signs"}}})},
        {"code", code},
        {"subject", reference(patient_url)}};
    put(o, "effectiveDateTime",
        date_time(text_field(reading, "date"), text_field(reading, "time")));
    bool coded = false;
    // Blood pressure needs exactly "systolic/diastolic" with both parts numeric. For example,
    // "120/80" gives two components in mm[Hg]. "120", "120/80/70" and "120/high" fall through to
    // valueString.
    if (coding.ucum && type == u"Blood Pressure") {
        const QStringList parts = value.split(u'/');
        const auto systolic = parts.size() == 2 ? json_number(parts[0]) : std::nullopt;
        const auto diastolic = parts.size() == 2 ? json_number(parts[1]) : std::nullopt;
        if (systolic && diastolic) {
            auto component = [&](const char* loinc, const char* display, const Json& v) {
                return Json{
                    {"code",
                     {{"coding", Json::array({Json{
                                     {"system", LOINC}, {"code", loinc}, {"display", display}}})}}},
                    {"valueQuantity", quantity(v, unit, coding.ucum)}};
            };
            o["component"] =
                Json::array({component("8480-6", "Systolic blood pressure", *systolic),
                             component("8462-4", "Diastolic blood pressure", *diastolic)});
            coded = true;
        }
    } else if (coding.ucum) {
        // Other coded types need the whole reading to be a plain number, so "72" becomes a
        // quantity while "about 72" stays as text.
        if (const auto v = json_number(value)) {
            o["valueQuantity"] = quantity(*v, unit, coding.ucum);
            coded = true;
        }
    }
    // Anything else is kept as the person wrote it, never dropped.
    if (!coded)
        o["valueString"] = s(unit.isEmpty() ? value : value + u' ' + unit);
    // Context and notes become one labelled note, or none when both are blank.
    put(o, "note",
        notes({{"Context", text_field(reading, "context")},
               {"Notes", text_field(reading, "notes")}}));
    return o;
}

namespace {

// Everything of one member, in the bundle's order.
void write_member(Writer& w, const Json& member, const ExportScope& scope, const ExportData& data,
                  const FamilyStore& family)
{
    // The member's id in text form is part of every id path below, so ids stay apart between
    // members.
    const QString mid = QString::number(member["id"].get<qint64>());
    const QString patient = uuid_for(QStringLiteral("member/") + mid);
    const QString name = text_field(member, "name");
    // Collects a name and id pair for each Practitioner written for this member, so a medication's
    // prescriber can reference one by exact name. It is filled only when Contacts is chosen, so
    // without Contacts no informationSource is written.
    std::vector<std::pair<QString, QString>> practitioners; // name -> id, for prescribers

    Json p{{"resourceType", "Patient"}, {"id", s(patient)}};
    // The name is always written. Without the Profile section, the Patient keeps only its name and
    // a readable birth date.
    p["name"] = Json::array({Json{{"text", s(name)}}});
    if (scope.has(ExportSection::Profile)) {
        if (!text_field(member, "health_insurance").isEmpty()) {
            Json identifier{{"type", text_concept(QStringLiteral("Health insurance number"))},
                            {"value", s(text_field(member, "health_insurance"))}};
            // The insurance expiry becomes the identifier's period end only when it parses as a
            // date.
            if (const auto end = parse_date(text_field(member, "insurance_expiry")))
                identifier["period"] = {{"end", s(format_date(*end))}};
            p["identifier"] = Json::array({identifier});
        }
        put(p, "telecom", telecom(text_field(member, "phone_number")));
        put(p, "gender", gender(text_field(member, "sex")));
        // The birth date is copied as stored, and only when it parses.
        if (parse_date(text_field(member, "birth_date")))
            p["birthDate"] = s(text_field(member, "birth_date"));
        put(p, "address", address(member, "address", "city", "province_state", "postal_code"));
    } else if (parse_date(text_field(member, "birth_date"))) {
        p["birthDate"] = s(text_field(member, "birth_date"));
    }
    const QString doctor = text_field(member, "doctor_name");
    // The doctor's id is fixed by the member's id. The generalPractitioner reference and the
    // Practitioner entry written below therefore name the same resource.
    const QString doctor_id = uuid_for(QStringLiteral("member/%1/doctor").arg(mid));
    if (scope.has(ExportSection::Contacts) && !doctor.isEmpty())
        p["generalPractitioner"] = Json::array({reference(doctor_id, doctor)});
    w.entry(patient, p);

    if (scope.has(ExportSection::Contacts)) {
        // Writes a Practitioner entry and records its name and id for prescriber lookups. The
        // address arrives as already-built Json, which may be null.
        auto practitioner = [&](const QString& id, const QString& who, const QString& phone,
                                Json where, const QString& qualification) {
            Json r{{"resourceType", "Practitioner"}, {"id", s(id)}};
            r["name"] = Json::array({Json{{"text", s(who)}}});
            put(r, "telecom", telecom(phone));
            put(r, "address", std::move(where));
            if (!qualification.isEmpty())
                r["qualification"] = Json::array({Json{{"code", text_concept(qualification)}}});
            w.entry(id, r);
            practitioners.emplace_back(who, id);
        };
        if (!doctor.isEmpty())
            practitioner(doctor_id, doctor, text_field(member, "doctor_phone"),
                         address(member, "doctor_address", "doctor_city", "doctor_province_state",
                                 "doctor_postal_code"),
                         QStringLiteral("Family doctor") +
                             (text_field(member, "doctor_clinic").isEmpty()
                                  ? QString()
                                  : QStringLiteral(", ") + text_field(member, "doctor_clinic")));
        // n counts every specialist, unnamed ones included. A skipped blank entry therefore does
        // not shift later ids: the third specialist stays /specialist/3.
        int n = 0;
        for (const Json& sp : list_of(member, "specialists")) {
            ++n;
            if (text_field(sp, "name").isEmpty())
                continue;
            QStringList what{text_field(sp, "specialty"), text_field(sp, "clinic")};
            what.removeAll(QString());
            practitioner(uuid_for(QStringLiteral("member/%1/specialist/%2").arg(mid).arg(n)),
                         text_field(sp, "name"), text_field(sp, "phone"),
                         address(sp, "address", "city", "province_state", "postal_code"),
                         what.join(QStringLiteral(", ")));
        }
        n = 0;
        for (const Json& c : list_of(member, "contacts")) {
            ++n;
            const QString category = text_field(c, "category");
            if (text_field(c, "name").isEmpty())
                continue;
            const QString id = uuid_for(QStringLiteral("member/%1/contact/%2").arg(mid).arg(n));
            const Json where = address(c, "address", "city", "province_state", "postal_code");
            // Contacts filed as Doctor or Specialist become Practitioners, qualified by their
            // relationship or, failing that, the category. They can then also match a prescriber.
            // Every other category becomes a RelatedPerson.
            if (category == u"Doctor" || category == u"Specialist") {
                practitioner(id, text_field(c, "name"), text_field(c, "phone"), where,
                             text_field(c, "relationship").isEmpty()
                                 ? category
                                 : text_field(c, "relationship"));
                continue;
            }
            Json r{{"resourceType", "RelatedPerson"},
                   {"id", s(id)},
                   {"patient", reference(patient, name)}};
            Json relationship = Json::array();
            // An emergency contact gets the v2-0131 code C as well as text. Other non-blank
            // categories become text only. A non-blank relationship is added as a further concept.
            if (category == u"Emergency contact")
                relationship.push_back(
                    {{"coding",
                      Json::array({Json{{"system", "http://terminology.hl7.org/CodeSystem/v2-0131"},
                                        {"code", "C"},
                                        {"display", "Emergency Contact"}}})},
                     {"text", "Emergency contact"}});
            else if (!category.isEmpty())
                relationship.push_back(text_concept(category));
            if (!text_field(c, "relationship").isEmpty())
                relationship.push_back(text_concept(text_field(c, "relationship")));
            put(r, "relationship", relationship.empty() ? Json(nullptr) : relationship);
            r["name"] = Json::array({Json{{"text", s(text_field(c, "name"))}}});
            put(r, "telecom", telecom(text_field(c, "phone"), text_field(c, "email")));
            put(r, "address", where);
            w.entry(id, r);
        }
    }

    // Handles the list sections the same way: it skips the section when not chosen and skips
    // nameless items. It numbers items by their place in the whole list and builds ids as
    // member/<mid>/<resource type>/<n>. make fills in the type-specific fields.
    auto listed = [&](ExportSection section, const char* key, const char* kind, auto&& make) {
        if (!scope.has(section))
            return;
        int n = 0;
        for (const Json& item : list_of(member, key)) {
            ++n;
            if (text_field(item, "name").isEmpty())
                continue;
            const QString id =
                uuid_for(QStringLiteral("member/%1/%2/%3").arg(mid, QLatin1String(kind)).arg(n));
            Json r{{"resourceType", kind}, {"id", s(id)}};
            make(r, item);
            w.entry(id, r);
        }
    };
    listed(ExportSection::Allergies, "allergies", "AllergyIntolerance",
           [&](Json& r, const Json& a) {
               r["code"] = text_concept(text_field(a, "name"));
               r["patient"] = reference(patient, name);
               // Both fields come from the same severity text. "Severe" gives criticality high and
               // reaction severity severe. "Unknown" gives unable-to-assess and no reaction
               // severity. A reaction is written only when the reaction field has text.
               put(r, "criticality", criticality(text_field(a, "severity")));
               if (!text_field(a, "reaction").isEmpty()) {
                   Json reaction{
                       {"manifestation", Json::array({text_concept(text_field(a, "reaction"))})},
                       {"description", s(text_field(a, "reaction"))}};
                   put(reaction, "severity", reaction_severity(text_field(a, "severity")));
                   r["reaction"] = Json::array({reaction});
               }
               put(r, "note",
                   notes({{"Severity", text_field(a, "severity")},
                          {"Treatment", text_field(a, "treatment")},
                          {"Dosage", text_field(a, "dosage")},
                          {"Notes", text_field(a, "notes")}}));
           });
    // The condition's reaction field is written under the label "Symptoms".
    listed(ExportSection::Conditions, "conditions", "Condition", [&](Json& r, const Json& c) {
        r["code"] = text_concept(text_field(c, "name"));
        r["subject"] = reference(patient, name);
        if (!text_field(c, "severity").isEmpty())
            r["severity"] = text_concept(text_field(c, "severity"));
        put(r, "note",
            notes({{"Symptoms", text_field(c, "reaction")},
                   {"Treatment", text_field(c, "treatment")},
                   {"Dosage", text_field(c, "dosage")},
                   {"Notes", text_field(c, "notes")}}));
    });
    if (scope.has(ExportSection::Medications)) {
        int n = 0;
        // n counts positions in the full list, so an id follows the medication's place in it.
        // Entries missing from kept (out of range or nameless) are skipped by comparing values.
        const Json all = list_of(member, "medications");
        const Json kept = medications_in_scope(member, scope);
        for (const Json& m : all) {
            ++n;
            if (std::find(kept.begin(), kept.end(), m) == kept.end())
                continue;
            const QString id = uuid_for(QStringLiteral("member/%1/medication/%2").arg(mid).arg(n));
            Json r{{"resourceType", "MedicationStatement"}, {"id", s(id)}};
            r["status"] = s(medication_status(text_field(m, "status")));
            r["medicationCodeableConcept"] = text_concept(text_field(m, "name"));
            r["subject"] = reference(patient, name);
            Json period = Json::object();
            // Each period bound is copied only when it parses, and effectivePeriod is left out
            // when neither does.
            if (parse_date(text_field(m, "start_date")))
                period["start"] = s(text_field(m, "start_date"));
            if (parse_date(text_field(m, "end_date")))
                period["end"] = s(text_field(m, "end_date"));
            if (!period.empty())
                r["effectivePeriod"] = period;
            const QString prescriber = text_field(m, "prescriber");
            // The prescriber must equal a practitioner's name exactly. The first match wins.
            for (const auto& [who, pid] : practitioners) {
                if (!prescriber.isEmpty() && who == prescriber) {
                    r["informationSource"] = reference(pid, who);
                    break;
                }
            }
            // Dose and schedule are joined with a comma into a single dosage text, for example "10
            // mg, twice daily".
            QStringList dosage{text_field(m, "dose"), text_field(m, "schedule")};
            dosage.removeAll(QString());
            if (!dosage.isEmpty())
                r["dosage"] = Json::array({Json{{"text", s(dosage.join(QStringLiteral(", ")))}}});
            put(r, "note",
                notes({{"Status", text_field(m, "status")},
                       {"Prescribing doctor", prescriber},
                       {"Quantity supplied", text_field(m, "quantity")},
                       {"Refills remaining", text_field(m, "refills")},
                       {"Date filled", text_field(m, "filled_date")},
                       {"Next refill due", text_field(m, "refill_date")},
                       {"Instructions", text_field(m, "notes")}}));
            w.entry(id, r);
        }
    }
    const qint64 member_id = member["id"].get<qint64>();
    // Answered doses; a dose nobody answered was never given, so it is no administration.
    int dose_number = 0;
    // dose_number counts every dose line of the member, unanswered ones included. A dose's id
    // therefore follows its place in this member's log.
    for (const Json& d : records_of(data.doses, member_id)) {
        const QString answer = text_field(d, "answer");
        ++dose_number;
        if (answer == QLatin1String(DOSE_NO_ANSWER))
            continue;
        const QString id = uuid_for(QStringLiteral("member/%1/dose/%2").arg(mid).arg(dose_number));
        // A skipped dose becomes not-done, with the answer as its reason. Any other answer becomes
        // completed.
        const bool skipped = answer == QLatin1String(DOSE_SKIPPED);
        Json r{{"resourceType", "MedicationAdministration"},
               {"id", s(id)},
               {"status", skipped ? "not-done" : "completed"}};
        if (skipped)
            r["statusReason"] = Json::array({text_concept(answer)});
        r["medicationCodeableConcept"] = text_concept(text_field(d, "medicine"));
        r["subject"] = reference(patient, name);
        r["effectiveDateTime"] = s(date_time(text_field(d, "date"), text_field(d, "time")));
        put(r, "note",
            notes({{"Answer", answer},
                   {"Answered at", text_field(d, "answered_at")},
                   {"Note", text_field(d, "note")}}));
        if (!text_field(d, "dose").isEmpty())
            r["dosage"] = {{"text", s(text_field(d, "dose"))}};
        w.entry(id, r);
    }
    for (const Json& a : records_of(data.appointments, member_id)) {
        // Appointments, readings and documents take their ids from their own database ids rather
        // than from their place in a list.
        const QString id = uuid_for(QStringLiteral("appointment/%1").arg(a["id"].get<qint64>()));
        Json r{{"resourceType", "Appointment"}, {"id", s(id)}};
        r["status"] = s(appointment_status(text_field(a, "status")));
        if (!text_field(a, "reason").isEmpty())
            r["reasonCode"] = Json::array({text_concept(text_field(a, "reason"))});
        put(r, "description", text_field(a, "reason"));
        // The record holds a day and maybe a time, no length: a timed appointment starts and
        // ends at its time, an untimed one spans its day.
        const auto day = parse_date(text_field(a, "date"));
        if (day) {
            const auto at = parse_time_hhmm(text_field(a, "time"));
            // A dose at 14:30 gives a start and end that are both that day's 14:30 with its
            // offset. An untimed appointment starts at midnight and ends at the next day's
            // midnight. With an unreadable date there is no start or end.
            const QString start = instant(*day, at.value_or(QTime(0, 0)));
            r["start"] = s(start);
            r["end"] = s(at ? start : instant(day->addDays(1), QTime(0, 0)));
        }
        QStringList comment;
        for (const auto& [label, key] :
             {std::pair{"Provider", "provider"}, std::pair{"Location", "location"},
              std::pair{"Notes", "notes"}}) {
            if (!text_field(a, key).isEmpty())
                comment << QStringLiteral("%1: %2").arg(QLatin1String(label), text_field(a, key));
        }
        put(r, "comment", comment.join(u'\n'));
        // The patient is always a participant. Provider and location are added as display-only
        // actors when present.
        Json participants =
            Json::array({Json{{"actor", reference(patient, name)}, {"status", "accepted"}}});
        if (!text_field(a, "provider").isEmpty())
            participants.push_back(
                {{"actor", {{"display", s(text_field(a, "provider"))}}}, {"status", "accepted"}});
        if (!text_field(a, "location").isEmpty())
            participants.push_back(
                {{"actor", {{"display", s(text_field(a, "location"))}}}, {"status", "accepted"}});
        r["participant"] = participants;
        w.entry(id, r);
    }
    for (const Json& reading : records_of(data.readings, member_id)) {
        const QString id = uuid_for(QStringLiteral("reading/%1").arg(reading["id"].get<qint64>()));
        w.entry(id, observation(reading, patient, id));
    }
    // Choosing DocumentFiles writes document entries even when DocumentList is not chosen, and
    // adds each file's data.
    const bool contents = scope.has(ExportSection::DocumentFiles);
    if (scope.has(ExportSection::DocumentList) || contents) {
        const MedicalRecordsStore records(family);
        for (const Json& d : records_of(data.documents, member_id)) {
            const qint64 doc = d["id"].get<qint64>();
            const QString id = uuid_for(QStringLiteral("document/%1").arg(doc));
            Json r{{"resourceType", "DocumentReference"}, {"id", s(id)}, {"status", "current"}};
            r["type"] = text_concept(text_field(d, "title"));
            r["subject"] = reference(patient, name);
            // added_at must be an ISO stamp. If it is not, the entry has no date.
            const QDateTime added = QDateTime::fromString(text_field(d, "added_at"), Qt::ISODate);
            if (added.isValid())
                r["date"] = s(instant(added));
            if (!text_field(d, "provider").isEmpty())
                r["author"] = Json::array({Json{{"display", s(text_field(d, "provider"))}}});
            put(r, "description", text_field(d, "title"));
            Json attachment{{"contentType", s(content_type(text_field(d, "filename")))},
                            {"title", s(text_field(d, "filename"))}};
            if (const auto day = parse_date(text_field(d, "record_date")))
                attachment["creation"] = s(format_date(*day));
            // The record date becomes both ends of the context period, marking a single day.
            if (parse_date(text_field(d, "record_date")))
                r["context"] = {{"period",
                                 {{"start", s(text_field(d, "record_date"))},
                                  {"end", s(text_field(d, "record_date"))}}}};
            if (!contents) {
                r["content"] = Json::array({Json{{"attachment", attachment}}});
                w.entry(id, r);
                continue;
            }
            // One document in memory at a time: its base64 text is written straight out.
            const QByteArray bytes = records.attachment(doc).second;
            // Size and SHA-1 hash, the hash base64-encoded, are computed from the raw file bytes
            // before the file is encoded.
            attachment["size"] = bytes.size();
            attachment["hash"] =
                QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toBase64().toStdString();
            attachment["data"] = "\x01";
            r["content"] = Json::array({Json{{"attachment", attachment}}});
            const std::string text = Json(r).dump(-1, ' ', false, Json::error_handler_t::replace);
            const size_t mark = text.rfind("\"\\u0001\"");
            w.entry_split(id, QByteArray::fromStdString(text.substr(0, mark + 1)), bytes,
                          QByteArray::fromStdString(text.substr(mark + 7)));
        }
    }
}

} // namespace

void write_bundle(QIODevice& out, const FamilyStore& family, const ExportScope& scope,
                  const ExportData& data, const QDateTime& stamp)
{
    // The header is dumped, its closing brace removed and ,"entry":[ appended. Entries can then
    // stream one at a time before "]}" closes the bundle.
    Writer w(out);
    // The bundle id is random for each export, unlike the name-based resource ids. lastUpdated and
    // timestamp both carry the export moment.
    Json head{{"resourceType", "Bundle"},
              {"id", s(QUuid::createUuid().toString(QUuid::WithoutBraces))},
              {"meta", {{"lastUpdated", s(instant(stamp))}}},
              {"type", "collection"},
              {"timestamp", s(instant(stamp))}};
    std::string text = head.dump();
    text.pop_back();
    w.raw(QByteArray::fromStdString(text) + ",\"entry\":[");
    // Members appear in the order gathered, each with all of their resources before the next
    // member starts.
    for (const Json& member : data.members)
        write_member(w, member, scope, data, family);
    w.raw("]}\n");
}

} // namespace fhir
