#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "common/json.h"
#include "vitals/vitals_guidance.h"

// What the readings page shows, worked out from stored records.

// The 96 quarter-hours of a day in 24-hour form, from 00:00 to 23:45.
QStringList quarter_hours_24();

// The text a search looks in: every stored value of the reading, joined and case-folded.
QString vital_search_text(const Json& record);

// The reading and its unit, as the list shows them: "120/80 mmHg".
QString reading_text(const Json& record);

// The type filter's types: the known types in their order, then every other type found in
// the readings, once each, in order of first appearance.
QStringList type_choices(const Json& records);

// A piece of the details text and its look: "" (plain), a guidance level ("caution",
// "urgent", "within", "info") or "source" (the link to the guidance page).
struct DetailsPiece
{
    QString text;
    QString style;
};

// The details of a reading for this member record (empty when the member is unknown): the
// reference sentence, the guidance in its level's look, the note, the source link for a type
// that has one, then the reading itself.
std::vector<DetailsPiece> vital_details(const Json& record, const Json& member);
QString details_text(const std::vector<DetailsPiece>& pieces);

// A member's readings of one type over time, ready to draw.
struct TrendPoint
{
    QDateTime when;
    double value;
};

struct TrendSeries
{
    QString name;
    std::vector<TrendPoint> points; // oldest first
};

struct Trend
{
    QString unit;
    std::vector<TrendSeries> series;               // two for blood pressure
    std::vector<vitals_guidance::ChartBand> bands; // in `unit`; none for a child
};

// The member's numeric readings of the type (records newest first, as stored), in the unit of
// the newest reading that has a known unit (readings in the type's other unit converted;
// readings that are not numbers, or in a unit that cannot be converted, left out). Nothing
// when no reading can be drawn.
std::optional<Trend> trend_of(const Json& records, const QString& member_id, const QString& type,
                              const Json& member);

// What a chart `buckets` points wide can show of a long series: in each of that many equal
// spans of time its lowest and its highest reading, in time order, with the first and the
// last. A series of at most twice that many points comes back whole.
std::vector<TrendPoint> thinned(const std::vector<TrendPoint>& points, int buckets);

// A value of a trend as the chart shows it: whole numbers whole and from 100 up, else one
// decimal.
QString trend_number(double value);

// The label of the band a value of the first series falls in (bands run from their low value
// up to, not including, their high one; the top of a band counts when no band starts there),
// or empty when it falls in none.
QString band_of(const Trend& trend, double value);

// The reading at `index` of the first series, as a screen reader says it: "150/95 mmHg on
// 2026-12-14 07:55 AM, Above the usual range".
QString trend_reading_text(const Trend& trend, size_t index);

// What the chart shows, for those who cannot see it: the member, the type, the span of dates,
// the latest reading and its band, the lowest and highest readings, and how many readings fall
// in each band.
QString trend_summary(const Trend& trend, const QString& type, const QString& member);
