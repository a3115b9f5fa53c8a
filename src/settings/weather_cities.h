#pragma once

#include <array>
#include <vector>

#include <QString>
#include <QStringList>

// Suggested cities of one province or state, most likely first.
struct RegionCities
{
    const char* region;
    std::vector<const char*> cities;
};

// One row for each province and state of the address lists, in their order.
extern const std::array<RegionCities, 69> CITIES;

// The suggested cities of a region written exactly as in CITIES; none for any other text.
QStringList cities_of(const QString& region);
