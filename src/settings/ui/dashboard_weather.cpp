/*
 * Drives the weather card through a cycle: refresh, then fetch_weather, then the answer callback,
 * then the single-shot timer, which calls refresh again. m_generation counts stops, and each
 * callback captures the generation that was current when its lookup started. If a stop or a newer
 * refresh has changed it since, the callback neither shows its answer nor schedules the next
 * refresh. show_text writes to the label only while it still exists, and emits text_shown for
 * every text.
 */
#include "settings/ui/dashboard_weather.h"

#include <QLabel>
#include <QNetworkAccessManager>
#include <QTimer>

#include "common/json.h"
#include "store/preferences_store.h"

DashboardWeather::DashboardWeather(QObject* owner, QLabel* label, std::optional<FamilyStore> family,
                                   WeatherServices services)
    : QObject(owner), m_label(label), m_family(std::move(family)), m_services(std::move(services)),
      m_network(new QNetworkAccessManager(this)), m_next(new QTimer(this))
{
    m_next->setObjectName(QStringLiteral("weatherRefresh"));
    // The timer is restarted only from a lookup's answer, so no second lookup starts while one is
    // pending.
    m_next->setSingleShot(true);
    connect(m_next, &QTimer::timeout, this, &DashboardWeather::refresh);
    refresh();
}

DashboardWeather::~DashboardWeather()
{
    stop();
}

void DashboardWeather::set_label(QLabel* label)
{
    m_label = label;
}

bool DashboardWeather::refresh_scheduled() const
{
    return m_next->isActive();
}

void DashboardWeather::stop()
{
    // The increment makes any callback captured before this point ignore its answer.
    ++m_generation;
    m_next->stop();
    // Deleting the lookup aborts its requests; nothing of it is delivered.
    delete m_lookup;
}

void DashboardWeather::show_text(const QString& text)
{
    if (m_label)
        m_label->setText(text);
    Q_EMIT text_shown(text);
}

void DashboardWeather::refresh()
{
    stop();
    const quint64 generation = m_generation;

    QString location;
    QString unit;
    try {
        // A missing store and a failed load end in the same text with no lookup and no timer, so
        // the cycle halts until refresh is called again.
        if (!m_family)
            throw std::runtime_error("no records");
        const Json preferences = PreferencesStore(*m_family).load();
        location = text_field(preferences, "weather_location").trimmed();
        unit = text_field(preferences, "weather_unit");
    } catch (const std::exception&) {
        show_text(QStringLiteral("Weather preferences unavailable.\nClick to open Settings."));
        return;
    }
    if (location.isEmpty()) {
        show_text(QStringLiteral("Choose your city in Settings.\n"
                                 "Click here to set the weather location."));
        return;
    }

    show_text(location + QStringLiteral("\nLoading weather…"));
    m_lookup = fetch_weather(
        m_network, location, unit, m_services, this,
        [this, generation, location](const WeatherResult& result) {
            if (generation != m_generation)
                return;
            const QString text =
                result.kind == WeatherResult::Kind::Unavailable
                    ? location +
                          QStringLiteral("\nWeather unavailable. Check your internet connection.")
                    : result.text;
            show_text(text);
            // Runs for the unavailable answer too, so a failed lookup is retried after REFRESH_MS.
            m_next->start(REFRESH_MS);
            Q_EMIT shown(text);
        });
}
