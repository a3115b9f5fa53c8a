#include "support/sample_household.h"

#include <QDate>
#include <QTime>
#include <SQLiteCpp/SQLiteCpp.h>

namespace {

struct Person
{
    const char* name;
    const char* relationship;
    const char* doctor;
    const char* clinic;
    const char* city;
};

constexpr Person PEOPLE[]{
    {"Margaret Ellis", "Self", "Dr. Priya Natarajan", "Harbourview Family Practice", "Halifax"},
    {"Thomas Ellis", "Spouse", "Dr. Priya Natarajan", "Harbourview Family Practice", "Halifax"},
    {"Olivia Ellis", "Daughter", "Dr. Samuel Okafor", "Northside Pediatrics", "Dartmouth"},
    {"Noah Ellis", "Son", "Dr. Samuel Okafor", "Northside Pediatrics", "Dartmouth"},
    {"Ruth Ellis", "Mother", "Dr. Helen Brooks", "Bedford Seniors Clinic", "Bedford"},
    {"Arthur Ellis", "Father", "Dr. Helen Brooks", "Bedford Seniors Clinic", "Bedford"},
    {"Lily Ellis", "Daughter", "", "", ""},
};

} // namespace

std::vector<qint64> save_sample_household(FamilyStore& family)
{
    std::vector<qint64> ids;
    int n = 0;
    for (const Person& p : PEOPLE) {
        ++n;
        Json member = {{"name", p.name},
                       {"doctor_name", p.doctor},
                       {"doctor_clinic", p.clinic},
                       {"doctor_phone", *p.doctor ? "(902) 555-01" + std::to_string(10 + n) : ""},
                       {"doctor_city", p.city},
                       {"pharmacy", n % 3 == 0 ? "" : "Seaside Pharmacy"},
                       {"pharmacy_location", "Spring Garden Rd"},
                       {"pharmacy_phone", "(902) 555-0199"}};
        Json contacts = Json::array();
        contacts.push_back({{"name", "Grace Whitfield"},
                            {"category", "Emergency contact"},
                            {"relationship", "Neighbour"},
                            {"phone", "(902) 555-0142"},
                            {"city", "Halifax"}});
        if (n % 2 == 1)
            contacts.push_back({{"name", "Daniel Mercer"},
                                {"category", "Caregiver"},
                                {"relationship", "Friend"},
                                {"phone", ""},
                                {"email", "dan.mercer@example.org"}});
        member["contacts"] = contacts;
        Json specialists = Json::array();
        if (n <= 5)
            specialists.push_back({{"name", n % 2 ? "Dr. Aisha Rahman" : "Dr. Lucas Moreau"},
                                   {"specialty", n % 2 ? "Cardiology" : "Dermatology"},
                                   {"clinic", "QEII Health Sciences Centre"},
                                   {"phone", "(902) 555-0177"},
                                   {"city", "Halifax"}});
        member["specialists"] = specialists;
        ids.push_back(family.save(member));
    }
    return ids;
}

void save_sample_appointments(const FamilyStore& family, const std::vector<qint64>& members,
                              int count)
{
    static const char* const REASONS[]{"Annual check-up", "Blood work follow-up",
                                       "Dental cleaning", "Allergy review",
                                       "Vaccination",     "Physiotherapy session"};
    static const char* const STATUSES[]{"Scheduled", "Completed", "Cancelled", "Missed"};
    auto db = family.connect();
    SQLite::Transaction transaction(db);
    SQLite::Statement insert(db, "INSERT INTO appointments (member_id, date, time, reason, "
                                 "provider, location, status, notes) VALUES (?,?,?,?,?,?,?,?)");
    const QDate first(2026, 1, 5);
    for (int i = 0; i < count; ++i) {
        insert.bind(1, static_cast<int64_t>(members[static_cast<size_t>(i) % members.size()]));
        insert.bind(2, first.addDays(i / 2).toString(Qt::ISODate).toStdString());
        const int minutes = 8 * 60 + (i * 45) % (9 * 60);
        insert.bind(3, i % 9 == 0 ? std::string()
                                  : QTime(minutes / 60, minutes % 60 / 15 * 15)
                                        .toString(QStringLiteral("HH:mm"))
                                        .toStdString());
        insert.bind(4, REASONS[i % 6]);
        insert.bind(5, i % 2 ? "Dr. Priya Natarajan" : "Dr. Samuel Okafor");
        insert.bind(6, i % 3 ? "Harbourview Family Practice, Halifax" : "Northside Pediatrics");
        insert.bind(7, STATUSES[i % 4]);
        insert.bind(8, i % 5 ? "" : "Bring the list of current medications.");
        insert.exec();
        insert.reset();
    }
    transaction.commit();
}
