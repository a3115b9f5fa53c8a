/*
 * Turns reading records into what the page and the chart show: search text, table cells, the type
 * filter's choices, the coloured details pieces, and a Trend of one member's readings of one type.
 * trend_of gathers the matching records, picks one unit, converts each drawable reading into it,
 * and adds the guidance bands when the member was an adult. thinned reduces many points to the
 * extremes of each time bucket for drawing. trend_reading_text and trend_summary describe a Trend
 * in words, using band_of to name the shaded range a value falls in.
 */
#include "vitals/vitals_view.h"

#include <QLocale>
#include <QSet>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "common/dates.h"
#include "common/text.h"
#include "vitals/vitals_store.h"

namespace {

// Every field a search matches against, including the joined member name.
const char* const VITAL_SEARCHED[]{"id",      "member_id", "date",    "time",  "type",
                                   "reading", "unit",      "context", "notes", "member_name"};

QString or_not_entered(const QString& value)
{
    return value.isEmpty() ? QStringLiteral("Not entered") : value;
}

// A reading's numbers: one, or two for blood pressure; nothing when any part is not a
// positive number.
std::optional<std::vector<double>> numbers_of(const QString& reading, bool pressure)
{
    std::vector<double> numbers;
    for (const QString& part : reading.split(u'/')) {
        bool ok = false;
        // Parts are trimmed, so "120 / 80" reads as two numbers.
        const double value = part.trimmed().toDouble(&ok);
        // toDouble reads "nan" and "inf" too; neither can be drawn.
        if (!ok || !std::isfinite(value) || value <= 0)
            return std::nullopt;
        numbers.push_back(value);
    }
    // The count must match the type: one number, or two for blood pressure.
    if (numbers.size() != (pressure ? 2u : 1u))
        return std::nullopt;
    return numbers;
}

// `value` in `from` as a value in `to`, for the types with two units.
std::optional<double> converted(double value, const QString& from, const QString& to)
{
    // Only the pairs below convert. Any other pair of different units gives nothing, and trend_of
    // then drops that value.
    if (from == to)
        return value;
    if (from == u"°F" && to == u"°C")
        return (value - 32) * 5 / 9;
    if (from == u"°C" && to == u"°F")
        return value * 9 / 5 + 32;
    if (from == u"mg/dL" && to == u"mmol/L")
        return value / 18;
    if (from == u"mmol/L" && to == u"mg/dL")
        return value * 18;
    if (from == u"lb" && to == u"kg")
        return value * 0.45359237;
    if (from == u"kg" && to == u"lb")
        return value / 0.45359237;
    return std::nullopt;
}

// A reading without a time is placed at noon. An unreadable date gives an invalid moment, which
// trend_of skips.
QDateTime moment_of(const Json& record)
{
    const auto date = parse_date(text_field(record, "date"));
    if (!date)
        return {};
    const auto time = parse_time_hhmm(text_field(record, "time"));
    return QDateTime(*date, time ? *time : QTime(12, 0));
}

} // namespace

// Times of day from midnight to 23:45 in steps of 15 minutes, 96 in all.
QStringList quarter_hours_24()
{
    QStringList times;
    for (int minutes = 0; minutes < 24 * 60; minutes += 15)
        times << format_time(QTime(minutes / 60, minutes % 60));
    return times;
}

// The fields are joined with spaces and case-folded as one string, so that a case-folded query can
// be matched against it.
QString vital_search_text(const Json& record)
{
    QStringList values;
    for (const char* key : VITAL_SEARCHED)
        values << text_field(record, key);
    return fold_case(values.join(u' '));
}

// Trimmed so that a reading without a unit has no trailing space.
QString reading_text(const Json& record)
{
    return (text_field(record, "reading") + u' ' + text_field(record, "unit")).trimmed();
}

// Built-in types come first in table order, then each other non-empty type in the order the
// records list it. Names are compared exactly, so case variants stay separate.
QStringList type_choices(const Json& records)
{
    QStringList types;
    QSet<QString> seen;
    for (const VitalType& type : VITAL_TYPES) {
        types << QString::fromUtf8(type.name);
        seen.insert(types.back());
    }
    for (const Json& record : records) {
        const QString type = text_field(record, "type");
        if (!type.isEmpty() && !seen.contains(type)) {
            seen.insert(type);
            types << type;
        }
    }
    return types;
}

// Pieces in display order: the reference text, the guidance title styled with its level, the
// explanation with the general note, the source link when the type has one, and then the reading's
// own fields. An empty style leaves a piece plain.
std::vector<DetailsPiece> vital_details(const Json& record, const Json& member)
{
    using namespace vitals_guidance;
    const Guidance guide = guidance(record, member);
    std::vector<DetailsPiece> pieces;
    pieces.push_back({QString::fromUtf8(REFERENCE) + QStringLiteral("\n\n"), {}});
    pieces.push_back(
        {QStringLiteral("General range guide: ") + guide.title + QStringLiteral("\n\n"),
         guide.level});
    pieces.push_back({guide.explanation + QStringLiteral("\n\n") + QString::fromUtf8(NOTE) +
                          QStringLiteral("\n\n"),
                      {}});
    // The piece styled "source" is the one the page turns into a link.
    if (const GuidanceSource* source = guidance_source(text_field(record, "type"))) {
        pieces.push_back({QStringLiteral("Source: ") + QString::fromUtf8(source->organisation) +
                              QStringLiteral(" (open guidance)"),
                          QStringLiteral("source")});
        pieces.push_back({QStringLiteral("\n\n"), {}});
    }
    // An empty time shows as Not entered; otherwise shown_time formats it.
    const QString time = text_field(record, "time");
    QStringList blocks{
        text_field(record, "member_name"),
        text_field(record, "type"),
        QStringLiteral("Reading: ") + text_field(record, "reading") + u' ' +
            text_field(record, "unit"),
        QStringLiteral("Date: ") + text_field(record, "date") + QStringLiteral("\nTime: ") +
            (time.isEmpty() ? QStringLiteral("Not entered") : shown_time(time)),
        QStringLiteral("Context:\n") + or_not_entered(text_field(record, "context")),
        QStringLiteral("Notes:\n") + or_not_entered(text_field(record, "notes")),
    };
    pieces.push_back({blocks.join(QStringLiteral("\n\n")), {}});
    return pieces;
}

// Joins the texts and drops the styles, giving the plain-text details.
QString details_text(const std::vector<DetailsPiece>& pieces)
{
    QString text;
    for (const DetailsPiece& piece : pieces)
        text += piece.text;
    return text;
}

std::optional<Trend> trend_of(const Json& records, const QString& member_id, const QString& type,
                              const Json& member)
{
    const bool pressure = type == u"Blood Pressure";
    const VitalType* known = find_vital_type(type);
    std::vector<const Json*> readings;
    // With records in the store's order (newest first), readings keeps that order, and front() is
    // the newest match.
    for (const Json& record : records)
        if (text_field(record, "member_id") == member_id && text_field(record, "type") == type)
            readings.push_back(&record);
    if (readings.empty())
        return std::nullopt;

    // The newest reading's unit, when it is one of the type's own; else the readings' first.
    Trend trend;
    // For a known type, the unit starts as the type's first unit and becomes the unit of the
    // newest reading that uses one of the type's own units. A type without a unit list keeps the
    // newest reading's unit.
    trend.unit = text_field(*readings.front(), "unit");
    if (known && !known->units().empty()) {
        trend.unit = QString::fromUtf8(known->units()[0]);
        for (const Json* record : readings) {
            const QString unit = text_field(*record, "unit");
            if (is_one_of(unit, known->units())) {
                trend.unit = unit;
                break;
            }
        }
    }

    // Blood pressure gets two series, systolic at index 0 and diastolic at index 1, matching the
    // order of the numbers in the reading.
    trend.series.push_back({pressure ? QStringLiteral("Systolic") : type, {}});
    if (pressure)
        trend.series.push_back({QStringLiteral("Diastolic"), {}});
    QString latest_date;
    // Walks from oldest to newest. A reading with no valid date, or no drawable numbers, is
    // skipped whole.
    for (auto it = readings.rbegin(); it != readings.rend(); ++it) {
        const Json& record = **it;
        const QDateTime when = moment_of(record);
        const auto numbers = numbers_of(text_field(record, "reading"), pressure);
        if (!when.isValid() || !numbers)
            continue;
        for (size_t i = 0; i < numbers->size(); ++i) {
            const auto value = converted((*numbers)[i], text_field(record, "unit"), trend.unit);
            // A unit that cannot be converted stops this reading's remaining numbers.
            if (!value)
                break;
            trend.series[i].points.push_back({when, *value});
        }
        // Dates are compared as text, which orders YYYY-MM-DD dates correctly; the largest becomes
        // the date the adult test uses.
        latest_date = std::max(latest_date, text_field(record, "date"));
    }
    // stable_sort keeps readings at the same moment in the order the walk added them.
    for (TrendSeries& series : trend.series)
        std::stable_sort(series.points.begin(), series.points.end(),
                         [](const TrendPoint& a, const TrendPoint& b) { return a.when < b.when; });
    // Nothing drawable in the first series means no trend, which the page reports as no readings
    // with numbers.
    if (trend.series[0].points.empty())
        return std::nullopt;

    // Bands apply only when the member was an adult on the latest drawn reading and the type has
    // units. Each band is converted from the type's first unit, so the 38–43 °C fever band becomes
    // 100.4–109.4 when the trend is in °F.
    if (vitals_guidance::adult_at_reading(member, latest_date) && known &&
        !known->units().empty()) {
        const QString base = QString::fromUtf8(known->units()[0]);
        for (vitals_guidance::ChartBand band : vitals_guidance::chart_bands(type)) {
            const auto low = converted(band.low, base, trend.unit);
            const auto high = converted(band.high, base, trend.unit);
            if (low && high) {
                band.low = *low;
                band.high = *high;
                trend.bands.push_back(band);
            }
        }
    }
    return trend;
}

// Keeps the lowest and highest point of each equal time slice, plus the first and last point, in
// time order. With 10 buckets, 100 points are cut to at most 22, while 20 or fewer points are
// returned unchanged.
std::vector<TrendPoint> thinned(const std::vector<TrendPoint>& points, int buckets)
{
    if (buckets < 1 || points.size() <= 2 * static_cast<size_t>(buckets))
        return points;
    const qint64 start = points.front().when.toMSecsSinceEpoch();
    // At least 1 millisecond, so points all at one moment do not divide by zero.
    const qint64 span = std::max<qint64>(1, points.back().when.toMSecsSinceEpoch() - start);
    struct Extremes
    {
        size_t low = SIZE_MAX;
        size_t high = SIZE_MAX;
    };
    std::vector<Extremes> kept(static_cast<size_t>(buckets));
    for (size_t i = 0; i < points.size(); ++i) {
        const qint64 at = points[i].when.toMSecsSinceEpoch() - start;
        // The last point's offset equals span, which would give the index buckets, so the clamp
        // puts that point in the last bucket.
        const auto bucket =
            static_cast<size_t>(std::clamp<qint64>(at * buckets / span, 0, qint64(buckets) - 1));
        Extremes& extremes = kept[bucket];
        // Ties keep the earlier index, since only a strictly lower or higher value replaces it.
        if (extremes.low == SIZE_MAX || points[i].value < points[extremes.low].value)
            extremes.low = i;
        if (extremes.high == SIZE_MAX || points[i].value > points[extremes.high].value)
            extremes.high = i;
    }
    std::vector<size_t> chosen{0};
    for (const Extremes& extremes : kept) {
        // Buckets that received no point are skipped.
        if (extremes.low == SIZE_MAX)
            continue;
        chosen.push_back(std::min(extremes.low, extremes.high));
        chosen.push_back(std::max(extremes.low, extremes.high));
    }
    chosen.push_back(points.size() - 1);
    // Buckets follow time, so the indexes only need their repeats removed.
    std::sort(chosen.begin(), chosen.end());
    chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
    std::vector<TrendPoint> result;
    result.reserve(chosen.size());
    for (size_t i : chosen)
        result.push_back(points[i]);
    return result;
}

// No decimals from 100 up or for whole numbers, otherwise one: 98.6 stays 98.6, 37.0 shows as 37,
// and 100.4 shows as 100.
QString trend_number(double value)
{
    return QString::number(value, 'f', value >= 100 || value == std::round(value) ? 0 : 1);
}

// Bands include their low end and exclude their high end. A value equal to a band's top still gets
// that band from the second loop, so 100 % lands in the usual oxygen range.
QString band_of(const Trend& trend, double value)
{
    for (const vitals_guidance::ChartBand& band : trend.bands)
        if (band.low <= value && value < band.high)
            return QString::fromUtf8(band.label);
    for (const vitals_guidance::ChartBand& band : trend.bands)
        if (value == band.high)
            return QString::fromUtf8(band.label);
    // An empty label means the value lies in no band.
    return {};
}

namespace {

const QString OUTSIDE_BANDS = QStringLiteral("outside the shaded ranges");

// "150/95 mmHg": every series' value at `index` (blood pressure has two) and the unit.
QString value_text(const Trend& trend, size_t index)
{
    // A series with no point at this index adds no number.
    QStringList numbers;
    for (const TrendSeries& series : trend.series)
        if (index < series.points.size())
            numbers << trend_number(series.points[index].value);
    return numbers.join(u'/') + u' ' + trend.unit;
}

QString moment_text(const QDateTime& when)
{
    // The C locale keeps AM/PM and the digits the same whatever the user's language.
    return QLocale::c().toString(when, QStringLiteral("yyyy-MM-dd hh:mm AP"));
}

QString band_words(const Trend& trend, double value)
{
    const QString band = band_of(trend, value);
    return band.isEmpty() ? OUTSIDE_BANDS : band;
}

} // namespace

// Describes one point of the first series. An index past its end gives empty text, and the band
// words are added only when the trend has bands.
QString trend_reading_text(const Trend& trend, size_t index)
{
    const std::vector<TrendPoint>& points = trend.series[0].points;
    if (index >= points.size())
        return {};
    QString text =
        value_text(trend, index) + QStringLiteral(" on ") + moment_text(points[index].when);
    if (!trend.bands.empty())
        text += QStringLiteral(", ") + band_words(trend, points[index].value);
    return text;
}

QString trend_summary(const Trend& trend, const QString& type, const QString& member)
{
    // Only the first series decides the dates, the count and the lowest and highest points; for
    // blood pressure that is the systolic number.
    const std::vector<TrendPoint>& points = trend.series[0].points;
    if (points.empty())
        return {};
    size_t lowest = 0;
    size_t highest = 0;
    // Lowest keeps the earliest of equal low values and highest keeps the latest of equal high
    // values, because only the highest test uses >=.
    for (size_t i = 1; i < points.size(); ++i) {
        if (points[i].value < points[lowest].value)
            lowest = i;
        if (points[i].value >= points[highest].value)
            highest = i;
    }
    // Joined rather than filled in: a type of the user's own may hold "%1".
    QString text = type + QStringLiteral(" readings of ") +
                   (member.isEmpty() ? QStringLiteral("this member") : member) +
                   QStringLiteral(" from ") + points.front().when.date().toString(Qt::ISODate) +
                   QStringLiteral(" to ") + points.back().when.date().toString(Qt::ISODate) +
                   QStringLiteral(": ") + QString::number(points.size()) +
                   QStringLiteral(" in all. Latest: ") +
                   trend_reading_text(trend, points.size() - 1) + QStringLiteral(". ");
    text += QStringLiteral("Lowest: %1 on %2. Highest: %3 on %4. ")
                .arg(value_text(trend, lowest), moment_text(points[lowest].when),
                     value_text(trend, highest), moment_text(points[highest].when));
    if (trend.bands.empty())
        return text + QStringLiteral("No adult ranges are shaded.");
    // Each band once, in the order of the bands, then the readings in none.
    QStringList order;
    // A label shared by several bands is listed once, so its readings are counted together.
    for (const vitals_guidance::ChartBand& band : trend.bands)
        if (!order.contains(QString::fromUtf8(band.label)))
            order << QString::fromUtf8(band.label);
    order << OUTSIDE_BANDS;
    QList<int> counts(order.size(), 0);
    for (const TrendPoint& point : points)
        ++counts[order.indexOf(band_words(trend, point.value))];
    QStringList parts;
    for (qsizetype i = 0; i < order.size(); ++i)
        parts << QStringLiteral("%1 %2").arg(counts[i]).arg(order[i]);
    return text + QStringLiteral("Readings by range: ") + parts.join(QStringLiteral(", ")) + u'.';
}
