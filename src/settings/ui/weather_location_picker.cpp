/*
 * Edits one combined location text, "city, region", through two combo boxes, each with its own
 * text. read_value splits the shared text into the two fields, and write_value joins them back.
 * m_updating stops each of these from triggering the other through the change signals. After
 * either runs, refresh_cities refills the city list with the cities of the chosen region plus the
 * typed city. Picking a region from the list clears the city and moves the focus to the city box.
 */
#include "settings/ui/weather_location_picker.h"

#include <QLabel>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QVBoxLayout>

#include <utility>

#include "common/observed_text.h"
#include "settings/weather_cities.h"
#include "settings/weather_lookup.h"
#include "store/contact_format.h"
#include "widgets/choice_combobox.h"
#include "widgets/flow_layout.h"
#include "widgets/form_fields.h"
#include "widgets/letter_picker.h"
#include "widgets/style.h"

namespace {

constexpr int FIELD_CHARS = 26;
constexpr int LIST_ROWS = 12;

// Converts each entry of PROVINCES_STATES from UTF-8 into the region choices.
QStringList provinces_and_states()
{
    QStringList regions;
    for (const char* region : PROVINCES_STATES)
        regions << QString::fromUtf8(region);
    return regions;
}

} // namespace

// The city and region texts belong to the picker and start empty. m_location may be null; reading
// then gives an empty location, and writes are dropped.
WeatherLocationPicker::WeatherLocationPicker(QWidget* parent, ObservedText* location)
    : QWidget(parent), m_location(location), m_city(new ObservedText({}, this)),
      m_region(new ObservedText({}, this))
{
    setObjectName(QStringLiteral("weatherLocationPicker"));
    m_region_box =
        form::choice_box(m_region, this, provinces_and_states(), false, LIST_ROWS, FIELD_CHARS);
    m_region_box->setObjectName(QStringLiteral("weatherRegion"));
    // With the list open, a letter jumps to the regions starting with it.
    enable_letter_picker(m_region_box);
    // The city box starts with no choices; read_value fills it below.
    m_city_box = form::choice_box(m_city, this, {}, false, LIST_ROWS, FIELD_CHARS);
    m_city_box->setObjectName(QStringLiteral("weatherCity"));

    // Each box under its label, the two side by side while they fit and one under the other
    // when they do not.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* boxes = new FlowLayout;
    column->addLayout(boxes);
    const std::pair<QString, QComboBox*> fields[] = {
        {QStringLiteral("Province / State"), m_region_box}, {QStringLiteral("City"), m_city_box}};
    for (const auto& [text, box] : fields) {
        auto* holder = new QWidget(this);
        auto* pair = new QVBoxLayout(holder);
        pair->setContentsMargins(0, 0, 0, 0);
        pair->setSpacing(4);
        auto* label = form::label(text, box, holder);
        label->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(style::INK)));
        pair->addWidget(label);
        pair->addWidget(box);
        boxes->addWidget(holder);
    }
    auto* hint = new QLabel(QStringLiteral("Choose a province/state to see city choices. You can "
                                           "also type your own city or region."),
                            this);
    hint->setObjectName(QStringLiteral("weatherHint"));
    style::style_label(hint, 10, false, style::INK);
    style::wrap_label(hint, 620);
    column->addWidget(hint);

    // The first read runs before any connection exists, so filling the fields writes nothing back.
    read_value();
    if (m_location)
        connect(m_location, &ObservedText::changed, this, [this] {
            if (!m_updating)
                read_value();
        });
    for (ObservedText* field : {m_city, m_region})
        connect(field, &ObservedText::changed, this, [this] {
            if (!m_updating)
                write_value();
        });
    connect(m_region_box, &ChoiceCombobox::choice_selected, this,
            &WeatherLocationPicker::choose_region);
}

void WeatherLocationPicker::read_value()
{
    {
        // The guard sets m_updating for this block only and restores it on leaving. Setting the
        // fields therefore does not write back, and refresh_cities runs after the flag is cleared.
        QScopedValueRollback guard(m_updating, true);
        const auto [city, region] = split_location(m_location ? m_location->value() : QString());
        m_city->set(city);
        m_region->set(region);
    }
    refresh_cities();
}

void WeatherLocationPicker::write_value()
{
    {
        QScopedValueRollback guard(m_updating, true);
        const QString city = m_city->value().trimmed();
        const QString region = m_region->value().trimmed();
        QString value;
        // For example, "Toronto" and "Ontario" give "Toronto, Ontario", and "Toronto" alone gives
        // "Toronto". An empty city gives an empty location, even when a region is chosen.
        if (!city.isEmpty())
            value = region.isEmpty() ? city : city + QStringLiteral(", ") + region;
        if (m_location)
            m_location->set(value);
    }
    refresh_cities();
}

void WeatherLocationPicker::refresh_cities()
{
    QStringList suggestions = cities_of(m_region->value().trimmed());
    const QString city = m_city->value();
    // A typed city missing from the region's list is appended, so the box can still show it.
    if (!city.isEmpty() && !suggestions.contains(city))
        suggestions << city;
    // The box is left alone when its values from the second one on already equal the suggestions.
    if (suggestions == m_city_box->values().mid(1))
        return;
    // Refilling the list must not move the text cursor of someone typing.
    QLineEdit* field = m_city_box->lineEdit();
    // The cursor position is saved and restored around the refill.
    const int cursor = field ? field->cursorPosition() : 0;
    m_city_box->set_values(suggestions);
    if (field)
        field->setCursorPosition(cursor);
}

void WeatherLocationPicker::choose_region()
{
    // Clears the city so one from the previous region is not kept, refreshes the list for the new
    // region and moves the focus to the city box.
    m_city->set(QString());
    refresh_cities();
    m_city_box->setFocus(Qt::OtherFocusReason);
}
