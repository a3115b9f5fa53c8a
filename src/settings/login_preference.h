#pragma once

#include <functional>

#include "common/json.h"
#include "platform/login_start.h"

// Writes or removes the system's login entry; throws with the user's sentence.
using LoginStart = std::function<void(bool enabled)>;

// The login entry follows the "start when I sign in" switch of `preferences`: this is the one
// place that says so, for the settings page and for a restore alike.
void follow_login_preference(const Json& preferences,
                             const LoginStart& login_start = set_startup_enabled);
