#pragma once

#include <QDate>
#include <QString>
#include <vector>

#include "store/family_store.h"

// A realistic household of seven members, each with a family doctor, a pharmacy, a specialist
// or two and a few contacts. Returns the members' ids in order.
std::vector<qint64> save_sample_household(FamilyStore& family);

// `count` appointments spread over the members, two a day from 2026-01-05, with a mix of
// times (some without), providers, places and statuses.
void save_sample_appointments(const FamilyStore& family, const std::vector<qint64>& members,
                              int count);

// Readings of the sample household, newest on 2026-12-14: a year of blood pressure for the
// first member (weekly), a child's temperatures (the seventh member, born 2018), and one
// reading of every guidance level and of a type of the user's own. `weekly` sets how many
// blood-pressure readings there are.
void save_sample_readings(const FamilyStore& family, const std::vector<qint64>& members,
                          int weekly = 52);

// `per_member` medications for each member (a mix of statuses, refill dates around `today`
// and blank dates), an unfinished change of each member's first medication, and a new
// medication being added.
void save_sample_medications(FamilyStore& family, const std::vector<qint64>& members,
                             int per_member, const QDate& today = QDate::currentDate());

// Member records (not saved) with every part of a profile filled in, for the emergency report:
// allergies, contacts of several kinds, conditions, medications of every status, doctor,
// specialists, pharmacy and care needs with a note of several lines. `count` of at most seven.
Json sample_full_members(int count);
