#pragma once

#include "profiles/ui/form_page.h"

class DraftEntry;

// Page 1: the person's details, and their contacts beside them.
class DetailsPage : public FormPage
{
    Q_OBJECT
public:
    DetailsPage(wizard_pages::Host& host, bool editing, QWidget* parent);

    QString title() const override;

    // A blank contact card at the end, its name field brought into view with the focus.
    void add_contact();
    // Removes a contact; one that holds anything is removed only when the user agrees.
    void remove_contact(DraftEntry* entry);

protected:
    void render_side() override;

private:
    bool m_editing;
};
