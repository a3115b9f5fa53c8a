/*
 * Holds the fixed table that maps section titles to page factories, plus a list for tests that
 * route_for searches first. Lookup goes by exact title: test routes first, then the table, then a
 * shared route with no title whose factory builds a placeholder from the context's heading.
 * ScopedRoute puts its route at the front of the test list when created and erases the front when
 * destroyed, so nested scopes must end in reverse order of creation.
 */
#include "app/routes.h"

#include "appointments/ui/appointments_page.h"
#include "backup/ui/backup_page.h"
#include "contacts/ui/contacts_page.h"
#include "help/ui/help_page.h"
#include "medications/ui/medications_page.h"
#include "profiles/ui/family_wizard.h"
#include "records/ui/medical_records_page.h"
#include "settings/ui/settings_page.h"
#include "vitals/ui/vitals_page.h"
#include "widgets/placeholder_page.h"

namespace {

// For sections whose page is still to come.
SectionPage* placeholder(SectionContext& context, QWidget* parent)
{
    return new PlaceholderPage(context.heading, parent);
}

std::vector<Route> g_test_routes;

} // namespace

ScopedRoute::ScopedRoute(Route route)
{
    // Putting it at the front makes the newest scoped route win when two share a title.
    g_test_routes.insert(g_test_routes.begin(), std::move(route));
}

ScopedRoute::~ScopedRoute()
{
    g_test_routes.erase(g_test_routes.begin());
}

const std::vector<Route>& routes()
{
    // Built once, on the first call. Some titles share a page class and differ only by heading;
    // for example, "Weather" builds SettingsPage with the heading "Settings".
    static const std::vector<Route> table{
        {"Family Members", nullptr, true, make_section<FamilyWizard>},
        {"Contacts", nullptr, true, make_section<ContactsPage>},
        {"Doctors & Providers", "Contacts", true, make_section<ContactsPage>},
        {"Appointments", nullptr, true, make_section<AppointmentsPage>},
        {"Medications", nullptr, true, make_section<MedicationsPage>},
        {"Vitals & Tracking", nullptr, true, make_section<VitalsPage>},
        {"Medical Records & Reports", nullptr, true, make_section<MedicalRecordsPage>},
        {"Emergency Mode", "Medical Records & Reports", true, make_section<MedicalRecordsPage>},
        {"Backup & Restore", nullptr, true, make_section<BackupPage>},
        {"Settings", nullptr, true, make_section<SettingsPage>},
        {"Weather", "Settings", true, make_section<SettingsPage>},
        {"Help & Support", nullptr, false, make_section<HelpPage>},
    };
    return table;
}

const Route& route_for(const QString& title)
{
    for (const Route& route : g_test_routes) {
        if (title == QString::fromUtf8(route.title))
            return route;
    }
    for (const Route& route : routes()) {
        if (title == QString::fromUtf8(route.title))
            return route;
    }
    // Its title is null and needs_records is false, so an unknown title opens without the family
    // records.
    static const Route unknown{nullptr, nullptr, false, placeholder};
    return unknown;
}
