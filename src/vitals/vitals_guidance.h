#pragma once

#include <array>
#include <vector>

#include <QString>

#include "common/json.h"

// A general comparison of one saved reading with published adult ranges. It never changes
// the reading and makes no diagnosis.
namespace vitals_guidance {

struct Guidance
{
    QString level; // "urgent", "caution", "within" or "info"
    QString title;
    QString explanation;

    bool operator==(const Guidance&) const = default;
};

// A reading type that gets a comparison, the organisation whose ranges it follows, and the
// page the details pane links to.
struct GuidanceSource
{
    const char* type;
    const char* organisation;
    const char* url;
};

// The web addresses below are settings: they are the only place the links are kept, and can
// be changed here when an organisation moves its pages.
inline constexpr std::array<GuidanceSource, 5> SOURCES{{
    {"Blood Sugar", "Diabetes Canada",
     "https://www.diabetes.ca/resources/tools---resources/managing-your-blood-sugar"},
    {"Blood Pressure", "American Heart Association",
     "https://www.heart.org/en/health-topics/high-blood-pressure/"
     "understanding-blood-pressure-readings"},
    {"Heart Rate", "American Heart Association",
     "https://www.heart.org/en/healthy-living/fitness/fitness-basics/target-heart-rates"},
    {"Temperature", "NHS", "https://www.nhs.uk/conditions/fever-in-adults/"},
    {"Oxygen Saturation", "MedlinePlus", "https://medlineplus.gov/lab-tests/pulse-oximetry/"},
}};

// The source for a reading type (exact name), or nullptr when the type gets no comparison.
const GuidanceSource* guidance_source(const QString& type);

inline constexpr const char* REFERENCE =
    "For reference only. Results and healthy ranges can vary from person to person. Follow the "
    "targets and advice given by your healthcare provider.";

inline constexpr const char* NOTE =
    "General adult guide, not a diagnosis. Pregnancy and individual care plans may need "
    "different targets. A reading within a range does not rule out illness. If you currently "
    "have chest pain, severe trouble breathing, fainting or confusion, seek emergency help "
    "regardless of the reading.";

// A stretch of values a chart shades for adults, in the type's first unit (mmHg, mmol/L,
// bpm, °C, %), with the guidance level a reading inside it gets.
struct ChartBand
{
    double low;
    double high;
    const char* level;
    const char* label;
};

// The bands of a reading type (none for weight and types of the user's own). They follow the
// comparisons below; blood pressure bands are for the first number.
std::vector<ChartBand> chart_bands(const QString& type);

// Whether the member was 18 or older on the reading's date (the 18th birthday counts). Without
// two readable dates the age group decides: "Adult" or "Senior" in any case.
bool adult_at_reading(const Json& member, const QString& reading_date);

// The comparison of a reading record (type, unit, context, reading, date) for the member
// record (birth_date, age_group; may be empty).
Guidance guidance(const Json& reading, const Json& member);

} // namespace vitals_guidance
