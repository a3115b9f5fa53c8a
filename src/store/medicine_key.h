#pragma once

#include <QString>

#include "common/json.h"

// Identity of one medicine of one member: SHA-256 (lower-case hex) of the one-line JSON array
// [member id, list position, name, dose, schedule]. Saved dose times and refill and dose
// receipts are keyed by it, so editing any of those five parts detaches them on purpose.
QString medicine_key(const Json& member, qsizetype position, const Json& medication);
