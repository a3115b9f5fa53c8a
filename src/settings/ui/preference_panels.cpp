/*
 * Constructors of four settings panels: welcome name, appearance, weather and startup. Each builds
 * its fields with SettingsPanel helpers (add_text, add_choice, add_switch) from the loaded record,
 * and calls watch_changes only once those fields are in place. AppearancePanel also provides
 * changes_look, which tells whether the theme or text size differs from what was loaded.
 */
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

#include "common/observed_text.h"
#include "common/text.h"
#include "platform/platform_words.h"
#include "settings/ui/settings_panels.h"
#include "settings/ui/weather_location_picker.h"
#include "widgets/flow_layout.h"
#include "widgets/form_fields.h"
#include "widgets/style.h"

WelcomePanel::WelcomePanel(const Json& loaded, QWidget* parent)
    : SettingsPanel(
          QStringLiteral("Personal welcome"),
          QStringLiteral("Enter a first name or nickname for your morning, afternoon, or evening "
                         "greeting. Leave it blank for a greeting without a name."),
          "welcomePanel", parent)
{
    // The field built by add_text for "display_name" is shaped into the visible line edit; its
    // maximum width is capped so it does not stretch across the panel.
    QLineEdit* entry = form::line_edit(add_text("display_name", loaded), this, 35);
    entry->setObjectName(QStringLiteral("displayName"));
    entry->setMaximumWidth(form::chars_wide(entry, 35));
    entry->setAccessibleName(QStringLiteral("First name or nickname"));
    column()->addWidget(entry);
    watch_changes();
}

AppearancePanel::AppearancePanel(const Json& loaded, QWidget* parent)
    : SettingsPanel(QStringLiteral("Appearance"),
                    QStringLiteral("Choose a soft colour theme and text size. Appearance changes "
                                   "take effect when you reopen Tillbrook."),
                    "appearancePanel", parent)
{
    auto* row = new FlowLayout;
    add_choice(row, QStringLiteral("Theme colour"), "theme", choice_texts(THEMES), loaded, this);
    add_choice(row, QStringLiteral("Text size"), "font_size", choice_texts(FONTS), loaded, this);
    auto* reset = new QPushButton(QStringLiteral("Reset Appearance"), this);
    reset->setObjectName(QStringLiteral("resetAppearance"));
    style::style_secondary_button(reset, 11);
    // Reset only sets the theme and text-size fields to their DEFAULTS texts; no other field
    // changes.
    connect(reset, &QPushButton::clicked, this, [this] {
        text("theme")->set(text_field(DEFAULTS, "theme"));
        text("font_size")->set(text_field(DEFAULTS, "font_size"));
    });
    // Below the choices, so the panel fits the narrowest window.
    column()->addLayout(row);
    column()->addWidget(reset);
    column()->setAlignment(reset, Qt::AlignLeft);
    watch_changes();
}

// Only "theme" and "font_size" are compared. A key missing from both sides compares equal as null,
// and one missing from only one side counts as a change.
bool AppearancePanel::changes_look(const Json& loaded, const Json& values)
{
    return values.value("theme", Json()) != loaded.value("theme", Json()) ||
           values.value("font_size", Json()) != loaded.value("font_size", Json());
}

// The picker is built in the initializer around add_text's field for "weather_location", so that
// field exists before the unit choice is added.
WeatherPanel::WeatherPanel(const Json& loaded, QWidget* parent)
    : SettingsPanel(
          QStringLiteral("Weather"),
          QStringLiteral("Choose the city and temperature unit shown on the dashboard. Only the "
                         "city and weather units are sent to the weather service."),
          "weatherPanel", parent),
      m_picker(new WeatherLocationPicker(this, add_text("weather_location", loaded)))
{
    column()->addWidget(m_picker);
    auto* row = new QHBoxLayout;
    add_choice(row, QStringLiteral("Temperature unit"), "weather_unit", choice_texts(WEATHER_UNITS),
               loaded, this);
    row->addStretch(1);
    column()->addLayout(row);
    watch_changes();
}

StartupPanel::StartupPanel(const Json& loaded, QWidget* parent)
    : SettingsPanel(
          platform_words::startup_title(),
          QStringLiteral("Choose whether Tillbrook starts in the system tray when you %1. You "
                         "can turn this off at any time.")
              .arg(platform_words::sign_in()),
          "startupPanel", parent)
{
    // The label and the description both use the platform's own words for signing in.
    column()->addWidget(
        add_switch(QStringLiteral("Start Tillbrook when I %1").arg(platform_words::sign_in()),
                   "windows_startup", loaded, this));
    watch_changes();
}
