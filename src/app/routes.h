#pragma once

#include <functional>
#include <vector>

#include "widgets/section_page.h"

class QWidget;

using SectionFactory = std::function<SectionPage*(SectionContext& context, QWidget* parent)>;

struct Route
{
    const char* title;
    // The section's own title when it differs from the route's ("Weather" opens Settings).
    const char* heading;
    // Whether the section needs the family records opened first.
    bool needs_records;
    SectionFactory make;
};

// Every section the dashboard, the header and other sections can open. The window builds
// pages only through these factories, so a new section is a page class and one line here.
const std::vector<Route>& routes();

// The route of this exact title; titles without a route get a stand-in page.
const Route& route_for(const QString& title);

// For tests only: while it lives, its route comes before the table's.
class ScopedRoute
{
public:
    explicit ScopedRoute(Route route);
    ~ScopedRoute();
    ScopedRoute(const ScopedRoute&) = delete;
    ScopedRoute& operator=(const ScopedRoute&) = delete;
};

// Builds a page class taking (const SectionContext&, QWidget* parent).
template <typename Page> SectionPage* make_section(SectionContext& context, QWidget* parent)
{
    return new Page(context, parent);
}
