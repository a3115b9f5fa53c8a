#pragma once

#include <array>
#include <functional>
#include <optional>

#include <QDateTime>
#include <QFrame>
#include <QList>
#include <QScrollArea>

#include "settings/weather_lookup.h"
#include "store/family_store.h"
#include "widgets/pressable_card.h"

class DashboardWeather;
class QLabel;
class QTimer;
class UpcomingSummary;

struct DashboardCardSpec
{
    const char* title;
    const char* description;
    const char* icon;
    const char* accent;
    const char* destination;
};

// The dashboard's cards in display order; the "Important Information & Upcoming" card is the
// wide one.
extern const std::array<DashboardCardSpec, 11> DASHBOARD_CARDS;

// One card of the dashboard grid. Ordinary cards open their destination on a click anywhere
// in them or on Return/Space while focused; the wide card only hosts content.
class DashboardCard : public PressableCard
{
    Q_OBJECT
public:
    DashboardCard(const DashboardCardSpec& spec, bool wide, QWidget* parent = nullptr);

    QString destination() const { return m_destination; }
    bool is_wide() const { return !is_pressable(); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QString m_destination;
};

// The scrolling canvas of the dashboard. Keyboard focus moves keep the scroll position: the
// dashboard places a focused card itself.
class HomeCanvas : public QScrollArea
{
    Q_OBJECT
public:
    using QScrollArea::QScrollArea;

protected:
    bool focusNextPrevChild(bool next) override { return QWidget::focusNextPrevChild(next); }
};

// The home screen: header with the brand, clock and Emergency Mode button, the greeting and
// the card grid, with the Weather card kept current. Built once; hidden while a section is
// open.
class DashboardPage : public QWidget
{
    Q_OBJECT
public:
    // The stored welcome name; may throw when the preferences cannot be read.
    using DisplayName = std::function<QString()>;
    using Clock = std::function<QDateTime()>;

    // `records` feed the upcoming card and the weather; without them both say they could not
    // be read.
    explicit DashboardPage(DisplayName display_name, QWidget* parent = nullptr,
                           std::optional<FamilyStore> records = std::nullopt);
    ~DashboardPage() override;

    // Starts keeping the Weather card current: the saved city is looked up at once.
    void start_weather(WeatherServices services = weather_services());
    // The dashboard shows again: the clock, the greeting, the upcoming card and the weather
    // are brought up to date.
    void refresh();

    // Builds (or rebuilds) the dashboard.
    void show_home();
    // Stops the dashboard's timers and removes its contents.
    void clear_page();
    // Refreshes the upcoming card, the clock and the greeting and schedules the next tick in
    // 30 s.
    void update_home_clock();
    // Scrolls three 24-pixel steps per whole wheel notch (120 units), up for a positive delta.
    void scroll_home(int delta);
    // Scrolls so that a card hidden (wholly or partly) sits 12 pixels below the top of view.
    void reveal_card(QWidget* card);
    // Puts the keyboard focus where someone arriving home expects it: on the card (or the
    // Emergency Mode button) of the section `left` names, else on the first card.
    void focus_arrival(const QString& left = {});

    // Tests fix the time.
    void set_clock(Clock clock) { m_now = std::move(clock); }

    // Stops the clock and the weather for good (the program is closing).
    void stop_timers();

    // The cards in display order.
    const QList<DashboardCard*>& cards() const { return dashboard_cards; }
    // The Weather card's description; the weather lookup writes its result here.
    QLabel* weather_text() const { return weather_label; }
    // Inner frame of the wide card, where the upcoming summary lives.
    QWidget* upcoming_area() const { return upcoming_frame; }
    UpcomingSummary* upcoming() const { return upcoming_summary; }
    // What keeps the Weather card current; none before start_weather().
    DashboardWeather* weather() const { return m_weather; }

    static constexpr int CLOCK_INTERVAL_MS = 30000;
    static constexpr int SCROLL_STEP = 24;

Q_SIGNALS:
    // A card or the Emergency Mode button asks for the section of that title.
    void open_requested(const QString& title);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* build_header();
    QWidget* build_content();

    QLabel* clock_label = nullptr;
    QLabel* greeting_label = nullptr;
    QLabel* brand_title = nullptr;
    QLabel* weather_label = nullptr;
    DashboardCard* weather_card = nullptr;
    QWidget* upcoming_frame = nullptr;
    UpcomingSummary* upcoming_summary = nullptr;
    HomeCanvas* home_canvas = nullptr;
    QList<DashboardCard*> dashboard_cards;
    QTimer* clock_job = nullptr;

    DisplayName m_display_name;
    Clock m_now;
    std::optional<FamilyStore> m_records;
    QWidget* m_content = nullptr;
    DashboardWeather* m_weather = nullptr;
};

// The clock text: "Sunday, March 01, 2026  09:05 AM".
QString clock_text(const QDateTime& moment);
