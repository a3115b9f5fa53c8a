#pragma once

#include <QDateTime>
#include <QIODevice>
#include <QString>

#include "common/json.h"
#include "exports/export_scope.h"
#include "store/family_store.h"

// The household's records as one FHIR R4 Bundle of type "collection", for other health
// programs. Record text the codes cannot hold travels as text; nothing is dropped.
namespace fhir {

// MedicationStatement.status for the record's status ("Current", "On hold", ...).
QString medication_status(const QString& status);
// AllergyIntolerance.criticality for a severity, or empty where none fits.
QString criticality(const QString& severity);
// AllergyIntolerance.reaction.severity (mild, moderate, severe), or empty.
QString reaction_severity(const QString& severity);
// Appointment.status for the record's status.
QString appointment_status(const QString& status);
// Patient.gender for the record's sex, or empty when none is recorded.
QString gender(const QString& sex);

// The LOINC codes and UCUM unit of a reading type in a unit; no codes for a type of the user's
// own (or a unit the type does not know): then the reading goes as text.
struct VitalCoding
{
    std::vector<std::pair<const char*, const char*>> codes; // LOINC code, display
    const char* ucum = nullptr;
};
VitalCoding vital_coding(const QString& type, const QString& unit);

// The Observation of one reading (subject: the patient's full URL).
Json observation(const Json& reading, const QString& patient_url, const QString& id);

// Writes the bundle of the scope to `out`, one entry at a time: with document contents, each
// document is read, encoded and written before the next, so memory stays flat. `stamp` is the
// bundle's timestamp (taken as a parameter so tests can fix it).
void write_bundle(QIODevice& out, const FamilyStore& family, const ExportScope& scope,
                  const ExportData& data, const QDateTime& stamp);

} // namespace fhir
