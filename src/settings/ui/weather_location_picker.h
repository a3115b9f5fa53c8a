#pragma once

#include <QPointer>
#include <QWidget>

class ChoiceCombobox;
class ObservedText;

// The province-or-state and city fields that edit one location text, "City, Region" (or the
// city alone; empty without a city). A region picked from the list offers its cities and
// moves on to the city field; either field also takes any typed text.
class WeatherLocationPicker : public QWidget
{
    Q_OBJECT
public:
    // Follows `location` both ways for as long as the picker lives.
    WeatherLocationPicker(QWidget* parent, ObservedText* location);

    // Location -> fields.
    void read_value();
    // Fields -> location.
    void write_value();
    // The region's suggested cities, then the typed city when it is not among them.
    void refresh_cities();
    // A region picked from the list: the city starts again.
    void choose_region();

    ChoiceCombobox* city_box() const { return m_city_box; }
    ChoiceCombobox* region_box() const { return m_region_box; }

private:
    QPointer<ObservedText> m_location;
    ObservedText* m_city;
    ObservedText* m_region;
    ChoiceCombobox* m_city_box;
    ChoiceCombobox* m_region_box;
    // On while one direction writes, so the other does not answer it.
    bool m_updating = false;
};
