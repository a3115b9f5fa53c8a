#pragma once

#include <QHash>

#include "profiles/ui/wizard_page.h"

class DraftEntry;
class QGridLayout;
class QVBoxLayout;
class WrapButton;

// Pages 3 and 4, one class shown twice: the allergies or the medical conditions. A grid of
// common choices (ticked when an entry has that name), "Not listed?" for any other, and the
// entries so far; each entry opens in a small window for its treatment.
class HealthListPage : public ProfilePage
{
    Q_OBJECT
public:
    using Twin = wizard_pages::Twin;

    HealthListPage(Twin twin, wizard_pages::Host& host, QWidget* parent);

    QString title() const override;
    // The choice column follows the visible width (240 to 600 px).
    void fit_width(int width) override;

    // Opens the entry of that name, filling a blank one first when there is none.
    void toggle_choice(const QString& choice);
    // Opens the first blank entry, or a new one.
    void add_unlisted();
    void open_treatment(DraftEntry* entry);

    struct Look;

protected:
    void refresh() override;

private:
    // The entries as buttons, and the ticks of the choices.
    void render_list();
    void refresh_choices();

    const Look& m_look;
    QGridLayout* m_grid;
    QVBoxLayout* m_list;
    QHash<QString, WrapButton*> m_choice_buttons;
    QWidget* m_first_choice = nullptr;
};
