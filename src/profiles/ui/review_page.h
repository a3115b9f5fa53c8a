#pragma once

#include "profiles/ui/wizard_page.h"

class QFrame;
class QVBoxLayout;

// The review: everything the profile holds, as it will be saved, and "Save changes". It is
// shown only for a profile that passes the member rules, tidied as they tidy it.
class ReviewPage : public ProfilePage
{
    Q_OBJECT
public:
    ReviewPage(wizard_pages::Host& host, QWidget* parent);

    QString title() const override { return QStringLiteral("Review family member"); }
    std::vector<RailAction> rail_actions() override;
    // Nothing on the review takes the focus: it starts on the first rail action.
    bool rail_takes_focus() const override { return true; }
    // The member rules: a profile that breaks one is not reviewed (a box says what to put
    // right); one that passes takes the tidied values back into the working copy.
    bool validate() override;

protected:
    // The lines, written anew from the working copy.
    void refresh() override;

private:
    QFrame* m_card;
    QVBoxLayout* m_lines;
};
