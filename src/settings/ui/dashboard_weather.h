#pragma once

#include <optional>

#include <QObject>
#include <QPointer>

#include "settings/weather_lookup.h"
#include "store/family_store.h"

class QLabel;
class QNetworkAccessManager;
class QTimer;

// Keeps the dashboard's weather card current: looks the saved city up, writes one of a fixed
// set of texts into the card, and does it again 15 minutes after each answer. Every stop
// starts a new generation, so an answer of an earlier lookup is never shown.
class DashboardWeather : public QObject
{
    Q_OBJECT
public:
    // Starts the first lookup at once. Without `family` the preferences cannot be read.
    DashboardWeather(QObject* owner, QLabel* label, std::optional<FamilyStore> family,
                     WeatherServices services = weather_services());
    ~DashboardWeather() override;

    // Stops the running cycle and starts a new lookup.
    void refresh();
    // Ends the cycle: nothing more is shown or scheduled until the next refresh.
    void stop();
    // The card's label after the dashboard was built again.
    void set_label(QLabel* label);

    quint64 generation() const { return m_generation; }
    bool refresh_scheduled() const;
    bool loading() const { return m_lookup; }

    static constexpr int REFRESH_MS = 900000;

Q_SIGNALS:
    // The card shows a new text (the card's description for screen readers follows it).
    void text_shown(const QString& text);
    // The card shows a lookup's answer.
    void shown(const QString& text);

private:
    void show_text(const QString& text);

    QPointer<QLabel> m_label;
    std::optional<FamilyStore> m_family;
    WeatherServices m_services;
    QNetworkAccessManager* m_network;
    QTimer* m_next;
    QPointer<QObject> m_lookup;
    quint64 m_generation = 0;
};
