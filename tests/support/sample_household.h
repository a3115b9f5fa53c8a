#pragma once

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
