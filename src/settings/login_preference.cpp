#include "settings/login_preference.h"

#include "reminders/due_reminders.h"

void follow_login_preference(const Json& preferences, const LoginStart& login_start)
{
    login_start(preference_on(preferences, "windows_startup"));
}
