#pragma once

#include <QHash>

#include <span>

#include "profiles/ui/wizard_page.h"

class ChoiceCombobox;
class QGridLayout;
class QGroupBox;
class QVBoxLayout;
class FamilyStore;
struct FieldSpec;

// Pages 1 and 2 of a profile: a card of the profile's own fields on the left, and on the
// right a column of its people (contacts, specialists) that the page draws from the working
// copy each time it is shown.
class FormPage : public ProfilePage
{
    Q_OBJECT
public:
    struct Look
    {
        const char* heading;
        double heading_points;
        const char* card_title;
        double caption_points;
        const char* card_name;
        std::span<const FieldSpec> fields;
        // The field that takes the focus when the page is shown.
        const char* first_key;
    };

    FormPage(Page page, wizard_pages::Host& host, const Look& look, QWidget* parent);

    // Columns 0 and 1 are equally wide, half the visible width each (200 to 520 px).
    void fit_width(int width) override;

protected:
    void refresh() override;
    // Draws the right-hand column anew.
    virtual void render_side() = 0;
    QVBoxLayout* side_column() const { return m_side; }
    QWidget* area() const { return m_area; }

    ChoiceCombobox* province_box(ObservedText* value, QWidget* parent);
    // Offers the household's clinics, read again each time the list opens.
    ChoiceCombobox* clinic_picker(QWidget* parent, ObservedText* value);

private:
    void make_fields(QGroupBox* card, std::span<const FieldSpec> fields);
    QGridLayout* insurance_row(QWidget* card);

    QWidget* m_area;
    QGridLayout* m_grid;
    QVBoxLayout* m_side;
    QWidget* m_first = nullptr;
    const char* m_first_key;
};

// The formatter applied when the user leaves a field of pages 1 and 2; none for plain text.
using Format = QString (*)(const QString&);
Format formatter_of(std::string_view key);

// The clinic names offered by clinic pickers: blank first, then every clinic of the
// household, stored and open (`open` may be none), sorted ignoring case.
QStringList household_clinics(const FamilyStore& store, const ProfileDraft* open);
