#pragma once

#include "common/json.h"
#include "store/preferences_store.h"

class QWidget;

// The first-run question for the name of the welcome greeting, asked once: either answer
// stores `welcome_setup_done`. Returns the preferences to use from then on (those given when
// nothing was stored). Asks nothing when the question was answered before.
Json setup_welcome(QWidget* owner, const PreferencesStore& store, const Json& preferences);
