#include "app/routes.h"

#include "widgets/placeholder_page.h"

namespace {

// For sections whose page is still to come.
SectionPage* placeholder(SectionContext& context, QWidget* parent)
{
    return new PlaceholderPage(context.heading, parent);
}

} // namespace

const std::vector<Route>& routes()
{
    static const std::vector<Route> table{
        {"Family Members", nullptr, true, placeholder},
        {"Contacts", nullptr, true, placeholder},
        {"Doctors & Providers", nullptr, true, placeholder},
        {"Appointments", nullptr, true, placeholder},
        {"Medications", nullptr, true, placeholder},
        {"Vitals & Tracking", nullptr, true, placeholder},
        {"Medical Records & Reports", nullptr, true, placeholder},
        {"Emergency Mode", nullptr, true, placeholder},
        {"Backup & Restore", nullptr, true, placeholder},
        {"Settings", nullptr, true, placeholder},
        {"Weather", "Settings", true, placeholder},
        {"Help & Support", nullptr, false, placeholder},
    };
    return table;
}

const Route& route_for(const QString& title)
{
    for (const Route& route : routes()) {
        if (title == QString::fromUtf8(route.title))
            return route;
    }
    static const Route unknown{nullptr, nullptr, false, placeholder};
    return unknown;
}
