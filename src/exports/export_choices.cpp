/*
 * Converts the export dialog's choices to and from the JSON kept in the preferences record, stores
 * them, and turns them into an ExportScope. export_choices_from reads leniently and keeps the
 * default for any missing or unrecognised value. export_choices_json writes sections, range and
 * format by their keys from the EXPORT_ tables, the same keys the reader looks up.
 * remember_export_choices writes inside an immediate transaction and starts a new record when none
 * was updated. scope_of checks the choices and turns the range into dates counted back from
 * `today`.
 */
#include "exports/export_choices.h"

#include <algorithm>

#include "common/dates.h"
#include "common/errors.h"
#include "common/text.h"
#include "store/preferences_store.h"

namespace {

// Compares each row's key with `key` and gives the table's end when none matches.
template <typename Table> auto find_key(const Table& table, const QString& key)
{
    return std::find_if(table.begin(), table.end(),
                        [&](const auto& row) { return key == QLatin1String(row.key); });
}

} // namespace

ExportChoices export_choices_from(const Json& preferences)
{
    ExportChoices choices;
    // A non-object record, or a missing or non-object entry, leaves every choice at its default.
    if (!preferences.is_object() || !preferences.contains(EXPORT_CHOICES_KEY) ||
        !preferences[EXPORT_CHOICES_KEY].is_object())
        return choices;
    const Json& stored = preferences[EXPORT_CHOICES_KEY];
    choices.member_id = text_field(stored, "member_id");
    if (const auto range = find_key(EXPORT_RANGES, text_field(stored, "range"));
        range != EXPORT_RANGES.end())
        choices.range = range->range;
    choices.from = text_field(stored, "from");
    choices.to = text_field(stored, "to");
    if (const auto format = find_key(EXPORT_FORMATS, text_field(stored, "format"));
        format != EXPORT_FORMATS.end())
        choices.format = format->format;
    // A sections array starts from none and skips non-strings and unknown names. If nothing in it
    // is recognised, no sections are chosen, which scope_of then refuses. A missing or non-array
    // value keeps the default sections.
    if (stored.contains("sections") && stored["sections"].is_array()) {
        ExportScope kept;
        kept.sections = 0;
        for (const Json& key : stored["sections"]) {
            if (!key.is_string())
                continue;
            const auto section = find_key(EXPORT_SECTIONS, qs(key.get<std::string>()));
            if (section != EXPORT_SECTIONS.end())
                kept.set(section->section, true);
        }
        choices.sections = kept.sections;
    }
    return choices;
}

Json export_choices_json(const ExportChoices& choices)
{
    Json sections = Json::array();
    ExportScope scope;
    scope.sections = choices.sections;
    // By name, so that a section added later does not shift what was chosen.
    for (const auto& section : EXPORT_SECTIONS) {
        if (scope.has(section.section))
            sections.push_back(section.key);
    }
    // Both lookups take for granted that choices.range and choices.format appear in their tables,
    // because the result is used without an end check.
    const auto range = std::find_if(EXPORT_RANGES.begin(), EXPORT_RANGES.end(),
                                    [&](const auto& r) { return r.range == choices.range; });
    const auto format = std::find_if(EXPORT_FORMATS.begin(), EXPORT_FORMATS.end(),
                                     [&](const auto& f) { return f.format == choices.format; });
    return Json{{"member_id", u8(choices.member_id)},
                {"range", range->key},
                {"from", u8(choices.from)},
                {"to", u8(choices.to)},
                {"sections", sections},
                {"format", format->key}};
}

void remember_export_choices(const FamilyStore& family, const ExportChoices& choices)
{
    const Json remembered = export_choices_json(choices);
    // Becomes true only if update ran the callback, meaning a preferences record already existed.
    bool stored = false;
    {
        auto db = family.connect();
        // IMMEDIATE takes the write lock at the start, so the read and write inside update cannot
        // be interleaved with another writer.
        SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
        PreferencesStore::update(db, [&](Json& record) {
            record[EXPORT_CHOICES_KEY] = remembered;
            stored = true;
        });
        transaction.commit();
    }
    // No preferences saved yet (the welcome question never answered): start the record.
    if (!stored) {
        // This load and save runs after the transaction has been committed, outside it.
        const PreferencesStore preferences(family);
        Json record = preferences.load();
        record[EXPORT_CHOICES_KEY] = remembered;
        preferences.save(record);
    }
}

ExportScope scope_of(const ExportChoices& choices, const QDate& today)
{
    ExportScope scope;
    // An empty member id means every member.
    if (!choices.member_id.isEmpty())
        scope.member_ids = {choices.member_id.toLongLong()};
    scope.sections = choices.sections;
    // At least one section known to EXPORT_SECTIONS must be set.
    bool any = false;
    for (const auto& section : EXPORT_SECTIONS)
        any = any || scope.has(section.section);
    if (!any)
        throw ValidationError("Please choose at least one part of the record to export.");
    switch (choices.range) {
    // addMonths moves to the same day of the month; a day that the target month lacks becomes that
    // month's last day.
    case ExportRange::ThreeMonths:
        scope.from = today.addMonths(-3);
        scope.to = today;
        break;
    case ExportRange::TwelveMonths:
        scope.from = today.addMonths(-12);
        scope.to = today;
        break;
    // from and to stay unset, so neither side is limited.
    case ExportRange::Everything:
        break;
    case ExportRange::Custom: {
        // A blank end leaves that side of the range open.
        auto day = [](const QString& text, const char* which) -> std::optional<QDate> {
            if (text.trimmed().isEmpty())
                return std::nullopt;
            const auto parsed = parse_date(text.trimmed());
            if (!parsed)
                throw ValidationError(u8(QStringLiteral("Please enter the %1 date as YYYY-MM-DD, "
                                                        "or leave it blank.")
                                             .arg(QLatin1String(which))));
            return parsed;
        };
        scope.from = day(choices.from, "start");
        scope.to = day(choices.to, "end");
        // Equal start and end dates are allowed; only a start that is later than the end is
        // refused.
        if (scope.from && scope.to && *scope.from > *scope.to)
            throw ValidationError("The start date is after the end date. Please swap them.");
        break;
    }
    }
    return scope;
}
