#pragma once

#include "profiles/ui/form_page.h"

class DraftEntry;

// Page 2: the family doctor, and the specialists beside them, each opened in a small window.
class CareTeamPage : public FormPage
{
    Q_OBJECT
public:
    CareTeamPage(wizard_pages::Host& host, QWidget* parent);

    QString title() const override { return QStringLiteral("Doctors & Specialists"); }

    // Opens the first blank specialist, or a new one.
    void add_specialist();
    // The specialist's window; "Done" formats its phone and postal code and stores.
    void open_specialist(DraftEntry* entry);

protected:
    void render_side() override;
};
