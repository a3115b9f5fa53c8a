/*
 * Tests WeatherLocationPicker, which shows an ObservedText location such as "City, Region" as a
 * city box and a region box, and writes the user's edits back. Picker holds one observed value and
 * a shown picker bound to it. Tests read the current text of both boxes, the city suggestions and
 * the stored value. They choose a region by setting its index and then emitting textActivated, as
 * a user's choice would.
 */
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "common/observed_text.h"
#include "settings/ui/weather_location_picker.h"
#include "settings/weather_cities.h"
#include "support/accessibility_check.h"
#include "widgets/choice_combobox.h"

namespace {

struct Picker
{
    // `location` is declared first, so it exists before the picker takes its address.
    explicit Picker(const QString& value) : location(value), picker(nullptr, &location)
    {
        picker.show();
    }
    QString city() const { return picker.city_box()->currentText(); }
    QString region() const { return picker.region_box()->currentText(); }
    // The city suggestions without the "<add new>" entry.
    QStringList suggestions() const { return picker.city_box()->values().mid(1); }
    void pick_region(const QString& region)
    {
        ChoiceCombobox* box = picker.region_box();
        const int index = box->findText(region);
        ASSERT_GE(index, 0);
        box->setCurrentIndex(index);
        // setCurrentIndex does not emit textActivated, which is the signal the picker reacts to,
        // so it is emitted here by hand.
        Q_EMIT box->textActivated(region);
    }

    ObservedText location;
    WeatherLocationPicker picker;
};

TEST(WeatherLocationPicker, ValueShowsInTheFieldsWithSuggestions)
{
    struct Case
    {
        const char* value;
        const char* city;
        const char* region;
        int suggestions;
        const char* last;
    };
    // A known region lists its cities, and an unknown city such as Smallville is added to that
    // list. With no comma the region is empty, and only the first comma separates the city from
    // the region. An empty value gives no suggestions.
    const Case table[] = {
        {"Hamilton, Ontario", "Hamilton", "Ontario", 19, "Windsor"},
        {"Springfield", "Springfield", "", 1, "Springfield"},
        {"Smallville, Ontario", "Smallville", "Ontario", 20, "Smallville"},
        {"Paris, Île-de-France, France", "Paris", "Île-de-France, France", 1, "Paris"},
        {"", "", "", 0, nullptr},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.value);
        Picker p(QString::fromUtf8(c.value));
        EXPECT_EQ(p.city(), QString::fromUtf8(c.city));
        EXPECT_EQ(p.region(), QString::fromUtf8(c.region));
        EXPECT_EQ(p.suggestions().size(), c.suggestions);
        if (c.last) {
            EXPECT_EQ(p.suggestions().last(), QString::fromUtf8(c.last));
        }
        EXPECT_EQ(p.location.value(), QString::fromUtf8(c.value)) << "reading writes nothing";
    }
}

TEST(WeatherLocationPicker, PickingARegionStartsTheCityAgain)
{
    Picker p(QStringLiteral("Hamilton, Ontario"));
    // Choosing a region clears the city and the stored value and loads that region's cities. Focus
    // moves to the city box unless the window is not active.
    p.pick_region(QStringLiteral("Texas"));
    EXPECT_EQ(p.city(), QString());
    EXPECT_EQ(p.location.value(), QString()) << "a region alone is never stored";
    EXPECT_EQ(p.suggestions(), cities_of(QStringLiteral("Texas")));
    EXPECT_TRUE(p.picker.city_box()->hasFocus() || !p.picker.isActiveWindow());

    const int austin = p.picker.city_box()->findText(QStringLiteral("Austin"));
    // Choosing a city from the list stores "City, Region".
    p.picker.city_box()->setCurrentIndex(austin);
    EXPECT_EQ(p.location.value(), QStringLiteral("Austin, Texas"));

    // "<add new>" empties the region for typing, but is no region choice: the city stays.
    p.picker.region_box()->setCurrentIndex(0);
    // The region box is emptied for typing, but the city stays, so only the city is stored.
    Q_EMIT p.picker.region_box()->textActivated(ChoiceCombobox::ADD_NEW);
    EXPECT_EQ(p.city(), QStringLiteral("Austin"));
    EXPECT_EQ(p.location.value(), QStringLiteral("Austin"));
}

TEST(WeatherLocationPicker, TypedTextIsStoredAsTyped)
{
    Picker p(QStringLiteral("Hamilton, Ontario"));
    QLineEdit* city = p.picker.city_box()->lineEdit();
    city->clear();
    // A typed city that is not in the list is added to the suggestions and stored with the current
    // region. Refilling the box does not disturb the text being typed.
    QTest::keyClicks(city, QStringLiteral("Dundas"));
    EXPECT_EQ(p.location.value(), QStringLiteral("Dundas, Ontario"));
    EXPECT_EQ(p.suggestions().last(), QStringLiteral("Dundas"));
    EXPECT_EQ(city->text(), QStringLiteral("Dundas")) << "refilling kept the typing";

    QLineEdit* region = p.picker.region_box()->lineEdit();
    region->clear();
    // The trailing space is trimmed before storing. An unknown region leaves the typed city as the
    // only suggestion.
    QTest::keyClicks(region, QStringLiteral("Bavaria "));
    EXPECT_EQ(p.location.value(), QStringLiteral("Dundas, Bavaria"));
    EXPECT_EQ(p.suggestions(), QStringList{QStringLiteral("Dundas")});

    // An empty city stores nothing, even though a region is set.
    city->clear();
    EXPECT_EQ(p.location.value(), QString());
}

TEST(WeatherLocationPicker, FollowsTheValueUntilDestroyed)
{
    ObservedText location(QStringLiteral("Hamilton, Ontario"));
    {
        WeatherLocationPicker picker(nullptr, &location);
        // A change from outside updates both boxes and leaves the value as it was set.
        location.set(QStringLiteral("Austin, Texas"));
        EXPECT_EQ(picker.city_box()->currentText(), QStringLiteral("Austin"));
        EXPECT_EQ(picker.region_box()->currentText(), QStringLiteral("Texas"));
        EXPECT_EQ(location.value(), QStringLiteral("Austin, Texas"));
        EXPECT_EQ(unnamed_controls(&picker), std::vector<std::string>{});
    }
    // Once the picker is destroyed, setting the value still works, and no update reaches the
    // widget that is gone.
    location.set(QStringLiteral("Reno, Nevada"));
    EXPECT_EQ(location.value(), QStringLiteral("Reno, Nevada"));
}

} // namespace
