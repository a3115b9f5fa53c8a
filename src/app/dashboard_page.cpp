/*
 * Builds the home screen: a header band with the brand, clock and Emergency Mode button, above a
 * scrolling canvas with the greeting and a three-column grid of cards built from DASHBOARD_CARDS.
 * show_home() calls clear_page(), which deletes the earlier widgets and nulls every pointer to
 * them, then builds them afresh. A single-shot timer is re-armed by update_home_clock() to refresh
 * the clock, greeting and upcoming summary. The weather helper is created once by start_weather(),
 * outlives rebuilds and is handed each new Weather label. The event filter sends wheel turns to
 * the canvas and shrinks the brand title in a narrow header.
 */
#include "app/dashboard_page.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "app/upcoming_summary.h"
#include "settings/ui/dashboard_weather.h"
#include "store/greeting.h"
#include "widgets/header_band.h"
#include "widgets/house_emblem.h"
#include "widgets/style.h"

// Each entry gives the title, description, icon, accent colour and the destination that
// open_requested sends. The entry whose destination equals WIDE_CARD spans two columns and shows
// the upcoming summary in place of its description.
const std::array<DashboardCardSpec, 11> DASHBOARD_CARDS{{
    {"Family Members", "Add and manage family profiles and health details.", "\u265F", "#9075A2",
     "Family Members"},
    {"Contacts", "Keep doctors, specialists, caregivers, and important contacts together.",
     "\u260E", "#608E79", "Contacts"},
    {"Appointments", "Track upcoming visits, reminders, and appointment details.", "\u25A6",
     "#649ABD", "Appointments"},
    {"Medications", "Manage current medications, schedules, and renewals.", "\u271A", "#B57291",
     "Medications"},
    {"Vitals & Tracking", "Track health readings and important trends.", "\u2665", "#BD6C7D",
     "Vitals & Tracking"},
    {"Medical Records & Reports", "Review health records, summaries, and printable reports.",
     "\u25A4", "#B3957D", "Medical Records & Reports"},
    {"Backup & Restore", "Back up or restore your Tillbrook data.", "\u21BB", "#729898",
     "Backup & Restore"},
    {"Settings", "Tillbrook preferences and options.", "\u2699", "#8593A0", "Settings"},
    {"Help & Support", "Help using Tillbrook and support information.", "?", "#9480AE",
     "Help & Support"},
    {"Important Information & Upcoming",
     "Keep useful family health information, upcoming appointments, and reminders together.",
     "\u25F7", "#7897B7", "Important Information & Upcoming"},
    {"Weather", "Open a local forecast using your weather preferences.", "\u2601", "#639CB7",
     "Weather"},
}};

namespace {

// Matched against each spec's destination, not its title.
constexpr const char* WIDE_CARD = "Important Information & Upcoming";
// An ordinary card's minimum height is CARD_HEIGHT, rising to NARROW_CARD_HEIGHT when the card is
// narrower than NARROW_CARD_WIDTH. The wide card is fixed at WIDE_CARD_HEIGHT.
constexpr int CARD_HEIGHT = 145;
constexpr int NARROW_CARD_HEIGHT = 180;
constexpr int NARROW_CARD_WIDTH = 270;
constexpr int WIDE_CARD_HEIGHT = 320;
// The gap reveal_card leaves above a card it scrolls into view.
constexpr int REVEAL_MARGIN = 12;

} // namespace

void DashboardPage::focus_arrival(const QString& left)
{
    // The button is found by its object name. If it is missing, the search falls through to the
    // cards.
    if (left == u"Emergency Mode") {
        if (auto* button = findChild<QPushButton*>(QStringLiteral("emergencyButton"))) {
            button->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    // The wide card is skipped because it cannot be activated. The first ordinary card is kept as
    // the fallback, so an empty or unknown `left` lands on Family Members; after clear_page() the
    // list is empty and nothing takes the focus.
    DashboardCard* first = nullptr;
    for (DashboardCard* card : dashboard_cards) {
        if (card->is_wide())
            continue;
        if (!first)
            first = card;
        if (card->destination() == left) {
            card->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    if (first)
        first->setFocus(Qt::OtherFocusReason);
}

QString clock_text(const QDateTime& moment)
{
    // A fixed US English locale keeps the day names, month names and AM/PM independent of the
    // system language. "dd" and "hh" pad to two digits, so five past nine in the morning shows as
    // 09:05 AM.
    return QLocale(QLocale::English, QLocale::UnitedStates)
        .toString(moment, QStringLiteral("dddd, MMMM dd, yyyy  hh:mm AP"));
}

// --- DashboardCard ---------------------------------------------------------------------------

DashboardCard::DashboardCard(const DashboardCardSpec& spec, bool wide, QWidget* parent)
    : PressableCard({QString::fromUtf8(spec.title),
                     // The wide card's place under its heading holds the upcoming summary.
                     wide ? QString() : QString::fromUtf8(spec.description),
                     QColor(style::soft_colour(QColor(QLatin1String(spec.accent)))), 11, 0,
                     QString::fromUtf8(spec.icon), QColor(QLatin1String(spec.accent)), !wide},
                    parent),
      m_destination(QString::fromUtf8(spec.destination))
{
    // The "card:" prefix plus the title gives each card a name that findChild can look up.
    setObjectName(QStringLiteral("card:") + QString::fromUtf8(spec.title));
    // An ordinary card fills its grid cell, so the Weather card matches the wide card beside
    // it.
    if (wide) {
        setFixedHeight(WIDE_CARD_HEIGHT);
        // With an Ignored horizontal policy, the grid sets the width whatever the card's size hint
        // says.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    } else {
        setMinimumHeight(CARD_HEIGHT);
    }
}

void DashboardCard::resizeEvent(QResizeEvent* event)
{
    PressableCard::resizeEvent(event);
    // Re-evaluated on every resize: a card 250 pixels wide needs 180, one 300 wide needs 145.
    if (!is_wide())
        setMinimumHeight(width() < NARROW_CARD_WIDTH ? NARROW_CARD_HEIGHT : CARD_HEIGHT);
}

// --- DashboardPage ---------------------------------------------------------------------------

DashboardPage::DashboardPage(DisplayName display_name, QWidget* parent,
                             std::optional<FamilyStore> records)
    : QWidget(parent), m_display_name(std::move(display_name)),
      m_now([] { return QDateTime::currentDateTime(); }), m_records(std::move(records))
{
    setObjectName(QStringLiteral("dashboard"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The layout must exist before this call, because show_home() and clear_page() both work
    // through layout().
    show_home();
}

DashboardPage::~DashboardPage()
{
    // Deletes the timer and the page's widgets through the same path a rebuild uses.
    clear_page();
}

void DashboardPage::clear_page()
{
    // Deleting the timer also stops it, so no tick reaches update_home_clock() after its labels
    // are gone.
    delete clock_job;
    clock_job = nullptr;
    // m_weather is kept across rebuilds; show_home() gives it the new label.
    dashboard_cards.clear();
    clock_label = greeting_label = brand_title = weather_label = nullptr;
    weather_card = nullptr;
    upcoming_frame = nullptr;
    upcoming_summary = nullptr;
    home_canvas = nullptr;
    m_content = nullptr;
    // Each layout item is removed and its widget deleted; the layout itself stays for the next
    // build.
    while (QLayoutItem* item = layout()->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

void DashboardPage::show_home()
{
    clear_page();
    layout()->addWidget(build_header());

    home_canvas = new HomeCanvas(this);
    home_canvas->setObjectName(QStringLiteral("homeCanvas"));
    home_canvas->setFrameShape(QFrame::NoFrame);
    // Not a Tab stop of its own: Tab goes from card to card.
    home_canvas->setFocusPolicy(Qt::NoFocus);
    home_canvas->setWidgetResizable(true);
    home_canvas->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    home_canvas->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    home_canvas->verticalScrollBar()->setSingleStep(SCROLL_STEP);
    home_canvas->setWidget(build_content());
    // The filter sits on the viewport, so wheel turns over the canvas's empty areas also go
    // through scroll_home().
    home_canvas->viewport()->installEventFilter(this);
    layout()->addWidget(home_canvas);

    clock_job = new QTimer(this);
    clock_job->setObjectName(QStringLiteral("clockTimer"));
    // Single-shot: update_home_clock() re-arms it on each call, so the next tick is always 30 s
    // after the last update.
    clock_job->setSingleShot(true);
    connect(clock_job, &QTimer::timeout, this, &DashboardPage::update_home_clock);
    update_home_clock();
    // The weather helper is given the new Weather label, since the old one was deleted by
    // clear_page().
    if (m_weather)
        m_weather->set_label(weather_label);
}

void DashboardPage::start_weather(WeatherServices services)
{
    // Only the first call creates the helper; later calls, even with other services, do nothing.
    if (m_weather)
        return;
    m_weather = new DashboardWeather(this, weather_label, m_records, std::move(services));
    // Screen readers read the card's description: it follows what the card shows.
    connect(m_weather, &DashboardWeather::text_shown, this, [this](const QString& text) {
        if (weather_card)
            weather_card->setAccessibleDescription(text);
    });
    // The label's current text is copied at once, so the description is set even before text_shown
    // is emitted.
    if (weather_card)
        weather_card->setAccessibleDescription(weather_label->text());
}

void DashboardPage::refresh()
{
    // update_home_clock() restarts the timer, so a refresh also moves the next tick 30 s forward.
    update_home_clock();
    if (m_weather)
        m_weather->refresh();
}

QWidget* DashboardPage::build_header()
{
    auto* band =
        new HeaderBand(QStringLiteral("Tillbrook PHR - Family Edition"),
                       QStringLiteral("Your Family. Your Health. All in One Place."), this, 23);
    band->setObjectName(QStringLiteral("homeHeader"));
    brand_title = band->title_label();
    brand_title->setObjectName(QStringLiteral("brandTitle"));
    // Watched for Resize to pick the title's size; see eventFilter().
    brand_title->installEventFilter(this);
    auto* brand = new HouseEmblem(band, 56);
    brand->setObjectName(QStringLiteral("brandMark"));
    band->leading()->addWidget(brand, 0, Qt::AlignVCenter);

    auto* right = new QVBoxLayout;
    right->setSpacing(8);
    clock_label = style::make_label(QString(), band, 10, false, style::BODY_TEXT, "clockLabel");
    clock_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    right->addWidget(clock_label);

    auto* emergency = new QPushButton(QStringLiteral("Emergency Mode"), band);
    emergency->setObjectName(QStringLiteral("emergencyButton"));
    emergency->setFont(style::font(9, true));
    emergency->setFlat(true);
    emergency->setCursor(Qt::PointingHandCursor);
    style::set_role(emergency, style::role::EMERGENCY_BUTTON);
    // The title sent here is the one focus_arrival() looks for when coming back.
    connect(emergency, &QPushButton::clicked, this,
            [this] { Q_EMIT open_requested(QStringLiteral("Emergency Mode")); });
    right->addWidget(emergency, 0, Qt::AlignRight);
    band->trailing()->addLayout(right);
    return band;
}

QWidget* DashboardPage::build_content()
{
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("homeContent"));
    style::set_role(m_content, style::role::PAGE);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(32, 24, 32, 32);
    column->setSpacing(6);

    greeting_label = style::make_label(QString(), m_content, 20, true, style::INK, "greetingLabel");
    greeting_label->setWordWrap(true);
    column->addWidget(greeting_label);
    auto* intro = style::make_label(QStringLiteral("Your central place to organize and manage your "
                                                   "family's important health information."),
                                    m_content, 11, false, style::BODY_TEXT, "introLabel");
    intro->setWordWrap(true);
    column->addWidget(intro);
    column->addSpacing(18);

    auto* grid = new QGridLayout;
    grid->setSpacing(18);
    for (int c = 0; c < 3; ++c)
        grid->setColumnStretch(c, 1);
    // slot counts grid cells in reading order: row slot/3, column slot%3. The first nine cards
    // fill rows 0 to 2. The wide card, tenth, takes slot 9 (row 3, columns 0 and 1), slot jumps to
    // 11, and Weather lands at row 3, column 2. A span of 2 only fits if the wide card starts in
    // column 0 or 1.
    int slot = 0;
    for (const auto& spec : DASHBOARD_CARDS) {
        const bool wide = QLatin1String(spec.destination) == QLatin1String(WIDE_CARD);
        auto* card = new DashboardCard(spec, wide, m_content);
        const int span = wide ? 2 : 1;
        grid->addWidget(card, slot / 3, slot % 3, 1, span);
        slot += span;
        dashboard_cards << card;
        if (wide) {
            upcoming_frame = card->inner();
            upcoming_summary =
                new UpcomingSummary(upcoming_frame, m_records, [this] { return m_now().date(); });
            upcoming_frame->layout()->addWidget(upcoming_summary);
            // The upcoming summary scrolls its own text under the wheel.
            upcoming_frame->installEventFilter(this);
            // The wide card gets no activation or focus connection.
            continue;
        }
        if (card->destination() == u"Weather") {
            weather_card = card;
            weather_label = card->description_label();
        }
        connect(card, &PressableCard::activated, this,
                [this, card] { Q_EMIT open_requested(card->destination()); });
        // HomeCanvas does not scroll on focus moves, so reveal_card() brings a focused card into
        // view.
        connect(card, &PressableCard::focused, this, [this, card] { reveal_card(card); });
    }
    column->addLayout(grid);
    column->addStretch(1);

    // The wheel scrolls the dashboard from anywhere on it but the upcoming summary, which
    // scrolls its own text.
    m_content->installEventFilter(this);
    // findChildren() is recursive, so every descendant except the upcoming frame and its contents
    // gets the filter. Widgets created later are not covered.
    for (QWidget* child : m_content->findChildren<QWidget*>()) {
        if (child != upcoming_frame && !upcoming_frame->isAncestorOf(child))
            child->installEventFilter(this);
    }
    return m_content;
}

bool DashboardPage::eventFilter(QObject* watched, QEvent* event)
{
    // The brand title is watched only for its resize, so its wheel events pass through unchanged.
    if (event->type() == QEvent::Wheel && watched != brand_title) {
        // Wheel turns over the upcoming summary stay there, even at its ends.
        if (watched == upcoming_frame)
            return true;
        // Only the vertical delta is used; horizontal turns do not scroll the page.
        scroll_home(static_cast<QWheelEvent*>(event)->angleDelta().y());
        event->accept();
        return true;
    }
    if (event->type() == QEvent::Resize && watched == brand_title) {
        // A narrow header gets a smaller product name so it stays on a line or two.
        const double points = brand_title->width() < 480 ? 18 : 23;
        // The size is compared with the scaled size style::font() gives, so the font is set only
        // when it would change.
        if (brand_title->font().pointSizeF() != style::font(points, true).pointSizeF())
            brand_title->setFont(style::font(points, true));
    }
    return QWidget::eventFilter(watched, event);
}

void DashboardPage::stop_timers()
{
    // The timer is stopped but not deleted, and update_home_clock() would start it again.
    if (clock_job)
        clock_job->stop();
    if (m_weather)
        m_weather->stop();
}

void DashboardPage::scroll_home(int delta)
{
    if (!home_canvas)
        return;
    // For example, a delta of 240 is two notches, moving the bar up 144 pixels; -120 moves it down
    // 72; a half-notch of 60 rounds to zero and does not move it.
    const int notches = delta / 120; // truncates towards zero
    QScrollBar* bar = home_canvas->verticalScrollBar();
    bar->setValue(bar->value() - notches * 3 * SCROLL_STEP);
}

void DashboardPage::reveal_card(QWidget* card)
{
    // Before the content has a height, positions within it mean nothing.
    if (!home_canvas || !m_content || m_content->height() <= 0)
        return;
    QScrollBar* bar = home_canvas->verticalScrollBar();
    // The content is the scroll area's widget, so its y coordinates are on the same scale as the
    // scroll bar's value.
    const int top = card->mapTo(m_content, QPoint(0, 0)).y();
    const int view_top = bar->value();
    const int view_bottom = view_top + home_canvas->viewport()->height();
    // For example, with the view spanning 0 to 600 and a card at 700 that is 145 tall, the bar
    // moves to 688; QScrollBar clamps the value to its range.
    if (top < view_top || top + card->height() > view_bottom)
        bar->setValue(top - REVEAL_MARGIN);
}

void DashboardPage::update_home_clock()
{
    // The time is read once so that the clock and the greeting agree.
    const QDateTime now = m_now();
    if (upcoming_summary)
        upcoming_summary->refresh();
    clock_label->setText(clock_text(now));
    QString text;
    try {
        // The display-name callback may throw.
        text = greeting(m_display_name ? m_display_name() : QString(), now);
    } catch (const std::exception&) {
        // Unreadable preferences or a stored name that is no longer valid: greet without it.
        text = greeting(QString(), now);
    }
    greeting_label->setText(text);
    // Re-armed on every call, including calls from refresh(); start() restarts a timer that is
    // already running.
    clock_job->start(CLOCK_INTERVAL_MS);
}
