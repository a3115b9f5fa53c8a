#pragma once

#include <QString>

#include "common/json.h"
#include "store/family_store.h"

// Removes a member and every row that names them, in one write-locked transaction, after a
// safety backup in "safety_backups"; returns that backup's path. `member_id` may be a number
// or the text of one. It reaches into every section's tables, so it lives above the stores.
QString delete_member(const FamilyStore& family, const Json& member_id);
