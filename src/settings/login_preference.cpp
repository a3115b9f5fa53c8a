/*
 * Passes the preferences' "windows_startup" switch to the login-entry callback.
 */
#include "settings/login_preference.h"

#include "store/preferences_store.h"

void follow_login_preference(const Json& preferences, const LoginStart& login_start)
{
    login_start(preference_on(preferences, "windows_startup"));
}
