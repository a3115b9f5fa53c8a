#pragma once

#include <utility>
#include <vector>

#include "settings/ui/settings_panel.h"
#include "store/preferences_store.h"

class QLabel;
class QLineEdit;
class QPushButton;
class WeatherLocationPicker;
struct Medicine;

// The name the greeting uses.
class WelcomePanel : public SettingsPanel
{
    Q_OBJECT
public:
    WelcomePanel(const Json& loaded, QWidget* parent);
};

// Theme and text size, with a reset to the usual ones.
class AppearancePanel : public SettingsPanel
{
    Q_OBJECT
public:
    AppearancePanel(const Json& loaded, QWidget* parent);

    // Whether storing `values` changes the look of a program started with `loaded`.
    static bool changes_look(const Json& loaded, const Json& values);
};

// The city and unit of the dashboard's weather.
class WeatherPanel : public SettingsPanel
{
    Q_OBJECT
public:
    WeatherPanel(const Json& loaded, QWidget* parent);

    WeatherLocationPicker* picker() const { return m_picker; }

private:
    WeatherLocationPicker* m_picker;
};

// Whether the program starts in the tray when the user signs in.
class StartupPanel : public SettingsPanel
{
    Q_OBJECT
public:
    StartupPanel(const Json& loaded, QWidget* parent);
};

// The reminder pop-ups: which kinds, how often, and the dose times of the medicines `shown`.
class RemindersPanel : public SettingsPanel
{
    Q_OBJECT
public:
    RemindersPanel(const Json& loaded, QWidget* parent);

    // Adds a dose-times entry for each of these medicines (once, when they have been read).
    void show_medicines(const std::vector<Medicine>& shown, const Json& loaded);
    void write(Json& values) const override;

Q_SIGNALS:
    // "Test reminder" was pressed.
    void test_requested();

private:
    // One entry per shown medicine, by medicine key.
    std::vector<std::pair<QString, QLineEdit*>> m_time_entries;
    QFrame* m_doses = nullptr;
    QVBoxLayout* m_dose_rows = nullptr;
    QLabel* m_loading_note = nullptr;
};

// Where the data lives and a check of it, run on a worker.
class DataPanel : public SettingsPanel
{
    Q_OBJECT
public:
    DataPanel(PreferencesStore store, const QString& path, QWidget* parent);

    // The button waits for the answer; a press meanwhile starts nothing.
    void check_integrity();

private:
    PreferencesStore m_store;
    QLabel* m_result;
    QPushButton* m_button;
};

// The counts of saved records.
class SummaryPanel : public SettingsPanel
{
    Q_OBJECT
public:
    SummaryPanel(QWidget* parent);

    // The counts, once they have been read; or why they could not be.
    void show_counts(const RecordCounts& counts);
    void show_error(const QString& error);

private:
    QLabel* m_waiting;
};
