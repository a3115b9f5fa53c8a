/*
 * Draws one reading type's series with QtCharts over a time axis whose marks come from time_ticks,
 * with guidance bands shaded behind the lines and a scatter series ringing the keyboard cursor's
 * reading. show_trend rebuilds the whole chart and resets the axis, marker and cursor state.
 * Afterwards, every plot-area change runs place_ticks and keep_plot_height through a queued
 * connection, and every view resize runs place_ticks. The event filter on the view turns arrow,
 * Home and End keys into move_cursor calls, which move the marker and rewrite the pointed-value
 * label and the view's accessible name. Hovering a line writes the nearest reading into the same
 * label.
 */
#include "vitals/ui/trend_chart.h"

#include <QAccessible>
#include <QAreaSeries>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QGraphicsLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QScatterSeries>
#include <QSplitter>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <limits>

#include "vitals/time_ticks.h"
#include "widgets/style.h"

namespace {

// Calm, well-separated line colours: deep teal and plum.
const QColor LINE_COLOURS[]{QColor(0x2F, 0x6F, 0x7E), QColor(0x8A, 0x4F, 0x7D)};

// The height of the plot itself that lets a week of readings be told apart, and the least it
// may shrink to where the window is small.
constexpr int LEAST_PLOT_HEIGHT = 240;
// The view's first minimum height is this plus 100 for the title, legend and labels;
// keep_plot_height later swaps the 100 for what the chart really uses around its plot.
constexpr int SMALLEST_PLOT_HEIGHT = 60;

// Chart x values are milliseconds since the epoch as reals; axis ranges, ticks and points all use
// this scale.
qreal msecs(const QDateTime& at)
{
    return static_cast<qreal>(at.toMSecsSinceEpoch());
}

// Sends both a name and a description change, since show_trend and move_cursor can change either
// one that the view speaks.
void tell_screen_readers(QWidget* widget)
{
    QAccessibleEvent name(widget, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&name);
    QAccessibleEvent description(widget, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&description);
}

} // namespace

TrendChart::TrendChart(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("trendChart"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    m_chart = new QChart;
    m_view = new QChartView(m_chart, this);
    m_view->setObjectName(QStringLiteral("trendChartView"));
    m_view->setRenderHint(QPainter::Antialiasing);
    m_view->setMinimumHeight(SMALLEST_PLOT_HEIGHT + 100);
    m_view->setFocusPolicy(Qt::StrongFocus);
    m_view->setAccessibleName(QStringLiteral("Readings over time"));
    m_view->installEventFilter(this);
    column->addWidget(m_view, 1);

    m_pointed = new QLabel(this);
    m_pointed->setObjectName(QStringLiteral("pointedValue"));
    m_pointed->setWordWrap(true);
    style::style_label(m_pointed, 10, false, style::BODY_TEXT);
    column->addWidget(m_pointed);

    m_hint = new QLabel(this);
    m_hint->setObjectName(QStringLiteral("chartHint"));
    m_hint->setWordWrap(true);
    style::style_label(m_hint, 10, false, style::BODY_TEXT);
    column->addWidget(m_hint);
}

bool TrendChart::has_trend() const
{
    // isVisibleTo(this) reads the view's own visibility as show_trend set it, so the answer holds
    // even while the chart widget itself is hidden.
    return m_view->isVisibleTo(this);
}

QString TrendChart::pointed_value() const
{
    return m_pointed->text();
}

bool TrendChart::eventFilter(QObject* watched, QEvent* event)
{
    // A resize changes how many labels fit, so the marks are recomputed; the event still goes on
    // to the view.
    if (watched == m_view && event->type() == QEvent::Resize)
        place_ticks();
    // Keys count only while a trend is shown, and the cursor moves along the first series only.
    if (watched == m_view && event->type() == QEvent::KeyPress && m_trend) {
        const int last = static_cast<int>(m_trend->series[0].points.size()) - 1;
        const int key = static_cast<QKeyEvent*>(event)->key();
        // With no reading chosen yet, Left starts from the newest and Right from the oldest.
        const int at = m_cursor;
        // For example, with 5 readings last is 4: Left with no reading chosen goes to 4, Right
        // from 2 goes to 3, and Right at 4 stays at 4.
        if (key == Qt::Key_Home || (key == Qt::Key_Right && at < 0))
            move_cursor(0);
        else if (key == Qt::Key_End || (key == Qt::Key_Left && at < 0))
            move_cursor(last);
        else if (key == Qt::Key_Left)
            move_cursor(std::max(0, at - 1));
        else if (key == Qt::Key_Right)
            move_cursor(std::min(last, at + 1));
        else
            return QWidget::eventFilter(watched, event);
        // Handled keys stop here, so the view does not also act on them.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TrendChart::move_cursor(int index)
{
    // The index is into the first series; the marker gets that one point, and the label and the
    // accessible name both carry the position, such as Reading 3 of 5 for index 2.
    m_cursor = index;
    const auto at = static_cast<size_t>(index);
    const TrendPoint& point = m_trend->series[0].points[at];
    m_marker->replace(QList<QPointF>{{msecs(point.when), point.value}});
    const QString reading = QStringLiteral("Reading %1 of %2: %3")
                                .arg(index + 1)
                                .arg(m_trend->series[0].points.size())
                                .arg(trend_reading_text(*m_trend, at));
    m_pointed->setText(reading);
    m_view->setAccessibleName(m_title + QStringLiteral(". ") + reading);
    tell_screen_readers(m_view);
}

void TrendChart::keep_plot_height()
{
    // What lies around the plot is the space the title, legend and axis labels take; for example,
    // a chart 300 tall with a plot 200 tall gives 100, so the view's minimum becomes 160.
    const QRectF plot = m_chart->plotArea();
    // There is nothing to measure while the view is hidden or before the chart has laid out its
    // plot.
    if (!m_view->isVisible() || plot.height() <= 0)
        return;
    const int around = static_cast<int>(m_chart->size().height() - plot.height());
    // A couple of pixels either way is rounding, not a change of title, legend or labels.
    if (std::abs(SMALLEST_PLOT_HEIGHT + around - m_view->minimumHeight()) > 2)
        m_view->setMinimumHeight(SMALLEST_PLOT_HEIGHT + around);

    // Room for a readable plot comes from the table above, until the user moves the line
    // between them.
    auto* split = qobject_cast<QSplitter*>(parentWidget());
    // Only a splitter parent can give room; elsewhere the minimum height is all this does.
    if (!split)
        return;
    // The splitter is connected only once; after the user moves any of its lines, no room is taken
    // from the pane above again.
    if (!m_watching_split) {
        m_watching_split = true;
        connect(split, &QSplitter::splitterMoved, this, [this] { m_user_sized = true; });
    }
    // For example, a plot 180 tall is missing 60; if the pane above is 300 tall with a minimum of
    // 250, spare is 50, and 50 moves to the chart.
    const int missing = LEAST_PLOT_HEIGHT - static_cast<int>(plot.height());
    const int mine = split->indexOf(this);
    // A position of 0 or less means the chart is first in the splitter, or not in it, with no pane
    // above.
    if (m_user_sized || missing <= 2 || mine <= 0)
        return;
    QList<int> sizes = split->sizes();
    const int above = mine - 1;
    // The pane above keeps the larger of its minimum size hint and its minimum size.
    const int spare = sizes[above] - split->widget(above)
                                         ->minimumSizeHint()
                                         .expandedTo(split->widget(above)->minimumSize())
                                         .height();
    const int take = std::min(missing, spare);
    if (take <= 0)
        return;
    sizes[above] -= take;
    sizes[mine] += take;
    split->setSizes(sizes);
}

void TrendChart::place_ticks()
{
    // The axis exists only after show_trend has drawn a trend.
    if (!m_time_axis)
        return;
    // As many marks as their labels leave room for, each with a gap beside it.
    const QFontMetrics metrics(m_time_axis->labelsFont());
    // A month label sets each mark's slot, plus a 24-pixel gap; for example, a 60-pixel label
    // gives 84, so a 600-pixel plot allows 7 marks.
    const int label_width = metrics.horizontalAdvance(QStringLiteral("Sep 2026")) + 24;
    // Before the first layout the plot area is empty, so the view width less 80 is used.
    const int plot_width = m_chart->plotArea().width() > 0
                               ? static_cast<int>(m_chart->plotArea().width())
                               : m_view->width() - 80;
    const std::vector<TimeTick> ticks =
        time_ticks(m_first, m_last, std::max(2, plot_width / label_width));
    QStringList labels;
    for (const TimeTick& tick : ticks)
        labels << tick.label;
    // The same marks again would only start another layout pass.
    if (labels == m_time_axis->categoriesLabels())
        return;
    // The old categories are removed by their labels before the new ones go in.
    for (const QString& label : m_time_axis->categoriesLabels())
        m_time_axis->remove(label);
    // The first category starts at the left end of the padded range.
    m_time_axis->setStartValue(msecs(m_first));
    // Each category ends at its mark's time, and with labels placed on value, each label stands at
    // that end.
    for (const TimeTick& tick : ticks)
        m_time_axis->append(tick.label, msecs(tick.at));
}

void TrendChart::show_trend(const std::optional<Trend>& trend, const QString& type,
                            const QString& member, const QString& hint)
{
    // A fresh chart each time: nothing of the last drawing can stay behind.
    QChart* old = m_chart;
    // The new chart is set on the view before the old one is deleted, and the axis, marker and
    // cursor are reset before anything can reach the old ones.
    m_chart = new QChart;
    m_chart->setBackgroundRoundness(4);
    // Tight edges: the height goes to the plot.
    m_chart->setMargins(QMargins(4, 2, 6, 2));
    m_chart->layout()->setContentsMargins(0, 0, 0, 0);
    m_chart->legend()->setAlignment(Qt::AlignTop);
    m_chart->legend()->setFont(style::font(9));
    m_chart->setTitleFont(style::font(11, true));
    m_view->setChart(m_chart);
    // The view already shows the new chart, so deleting the old one also removes its series, its
    // axes and its plot-area connection.
    delete old;
    m_trend = trend;
    m_time_axis = nullptr;
    m_marker = nullptr;
    // A new trend starts with no reading chosen, so the first arrow key picks an end.
    m_cursor = -1;
    m_pointed->clear();
    m_view->setVisible(trend.has_value());
    m_pointed->setVisible(trend.has_value());
    m_hint->setVisible(!trend);
    m_hint->setText(hint);
    // Without a chart the hint takes only its line, and the table the rest.
    setSizePolicy(QSizePolicy::Preferred, trend ? QSizePolicy::Expanding : QSizePolicy::Maximum);
    // Without a trend, no axis or marker is made, and place_ticks and the key handling do nothing.
    if (!trend) {
        m_view->setAccessibleName(QStringLiteral("Readings over time"));
        m_view->setAccessibleDescription(hint);
        return;
    }
    // Queued: the chart is in the middle of its own layout when it tells.
    connect(
        m_chart, &QChart::plotAreaChanged, this,
        [this] {
            // Both follow every plot change: a new width changes how many marks fit, and new
            // labels change the space around the plot.
            place_ticks();
            keep_plot_height();
        },
        Qt::QueuedConnection);

    m_chart->setTitle(type + QStringLiteral(" (") + trend->unit + u')');
    // With a member, a type called Pulse gives "Pulse of" the member "over time"; without one,
    // "Pulse over time". The title also leads each cursor announcement.
    m_title = member.isEmpty() ? type + QStringLiteral(" over time")
                               : QStringLiteral("%1 of %2 over time").arg(type, member);
    m_view->setAccessibleName(m_title);
    m_view->setAccessibleDescription(trend_summary(*trend, type, member));
    tell_screen_readers(m_view);

    // The first series' first and last points give the time range, so that series runs oldest
    // first, which the cursor's index also takes.
    QDateTime first = trend->series[0].points.front().when;
    QDateTime last = trend->series[0].points.back().when;
    double low = std::numeric_limits<double>::max();
    double high = std::numeric_limits<double>::lowest();
    for (const TrendSeries& series : trend->series)
        for (const TrendPoint& point : series.points) {
            low = std::min(low, point.value);
            high = std::max(high, point.value);
        }
    // Room at both ends so the first and last points show whole.
    const qint64 margin = std::max(first.secsTo(last) / 30, qint64(12 * 3600));
    first = first.addSecs(-margin);
    last = last.addSecs(margin);
    // The value pad is 15% of the range, but at least 3% of the highest value and at least 1; for
    // example, 60 to 100 pads by 6, and a flat 120 pads by 3.6.
    const double pad = std::max((high - low) * 0.15, std::max(high * 0.03, 1.0));
    low -= pad;
    high += pad;

    // place_ticks marks the padded range, not just the readings.
    m_first = first;
    m_last = last;
    auto* time_axis = new QCategoryAxis;
    time_axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    time_axis->setRange(msecs(first), msecs(last));
    time_axis->setLabelsFont(style::font(9));
    m_time_axis = time_axis;
    auto* value_axis = new QValueAxis;
    value_axis->setRange(low, high);
    // A padded top of 100 or more gives whole-number labels, and anything lower one decimal.
    value_axis->setLabelFormat(high >= 100 ? QStringLiteral("%.0f") : QStringLiteral("%.1f"));
    value_axis->setLabelsFont(style::font(9));
    m_chart->addAxis(time_axis, Qt::AlignBottom);
    m_chart->addAxis(value_axis, Qt::AlignLeft);

    // Nice numbers can widen the range, so the bands below are clipped to the axis's final limits.
    value_axis->applyNiceNumbers();
    low = value_axis->min();
    high = value_axis->max();
    // The axis gets its marks now, using the view width while no plot area exists yet.
    place_ticks();

    // Bands first, so the lines are drawn over them; the legend names each look once.
    QStringList named_levels;
    // Each band is an area between two flat lines across the padded time range, clipped to the
    // value axis; a band wholly outside the axis is skipped.
    for (const vitals_guidance::ChartBand& band : trend->bands) {
        const double from = std::max(band.low, low);
        const double to = std::min(band.high, high);
        if (from >= to)
            continue;
        auto* lower = new QLineSeries(m_chart);
        auto* upper = new QLineSeries(m_chart);
        for (const QDateTime& at : {first, last}) {
            lower->append(static_cast<qreal>(at.toMSecsSinceEpoch()), from);
            upper->append(static_cast<qreal>(at.toMSecsSinceEpoch()), to);
        }
        auto* area = new QAreaSeries(upper, lower);
        const QString level = QString::fromUtf8(band.level);
        // Any level other than within and caution is named as the seek-advice range.
        area->setName(level == u"within"    ? QStringLiteral("Usual adult range")
                      : level == u"caution" ? QStringLiteral("Above or below the usual range")
                                            : QStringLiteral("Seek advice range"));
        QColor fill = style::level_look(QString::fromUtf8(band.level)).background;
        fill.setAlpha(170);
        area->setBrush(fill);
        area->setPen(Qt::NoPen);
        m_chart->addSeries(area);
        area->attachAxis(time_axis);
        area->attachAxis(value_axis);
        // A later band of a level already named hides its legend marker, so each level shows once
        // however many bands it has.
        m_chart->legend()->markers(area).first()->setVisible(!named_levels.contains(level));
        named_levels << level;
    }

    for (size_t i = 0; i < trend->series.size(); ++i) {
        const TrendSeries& data = trend->series[i];
        QList<QPointF> points;
        points.reserve(static_cast<qsizetype>(data.points.size()));
        for (const TrendPoint& point : data.points)
            points.append({static_cast<qreal>(point.when.toMSecsSinceEpoch()), point.value});
        auto* line = new QLineSeries;
        line->setName(data.name);
        // Colours alternate by series, so a third series takes the first colour again.
        line->setPen(QPen(LINE_COLOURS[i % 2], 2));
        // Dots mark each reading while they can still be told apart.
        line->setPointsVisible(points.size() <= 120);
        // The line gets only what its width can show (the pointer still finds every reading),
        // all at once: one update instead of one per point.
        QList<QPointF> drawn;
        // The width passed is never under 400 pixels, so a view not yet laid out still gets a
        // usable line.
        for (const TrendPoint& point : thinned(data.points, std::max(m_view->width(), 400)))
            drawn.append({static_cast<qreal>(point.when.toMSecsSinceEpoch()), point.value});
        line->append(drawn);
        m_chart->addSeries(line);
        line->attachAxis(time_axis);
        line->attachAxis(value_axis);
        // Pointing anywhere near the line shows the nearest reading, not a value in between.
        const QString name = data.name;
        const QString unit = trend->unit;
        connect(line, &QLineSeries::hovered, this,
                [this, name, unit, points](const QPointF& at, bool state) {
                    // Leaving the line keeps the last text shown.
                    if (!state || points.isEmpty())
                        return;
                    auto next =
                        std::lower_bound(points.begin(), points.end(), at.x(),
                                         [](const QPointF& p, qreal x) { return p.x() < x; });
                    if (next == points.end() ||
                        (next != points.begin() && at.x() - (next - 1)->x() < next->x() - at.x()))
                        --next;
                    const QDateTime when =
                        QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(next->x()));
                    m_pointed->setText(
                        name + QStringLiteral(": ") + trend_number(next->y()) + u' ' + unit +
                        QStringLiteral(" on ") +
                        QLocale::c().toString(when, QStringLiteral("yyyy-MM-dd hh:mm AP")));
                });
    }

    // The keyboard cursor's mark, drawn over everything and kept out of the legend.
    m_marker = new QScatterSeries;
    m_marker->setMarkerSize(14);
    // A transparent fill inside a thick ink border rings the chosen reading instead of covering
    // it.
    m_marker->setColor(Qt::transparent);
    m_marker->setBorderColor(QColor(QString::fromLatin1(style::INK)));
    m_marker->setPen(QPen(QColor(QString::fromLatin1(style::INK)), 3));
    m_chart->addSeries(m_marker);
    m_marker->attachAxis(time_axis);
    m_marker->attachAxis(value_axis);
    // The marker series stays out of the legend.
    m_chart->legend()->markers(m_marker).first()->setVisible(false);
    // Until a reading is pointed at or chosen, the label tells how to choose one.
    m_pointed->setText(QStringLiteral(
        "Point at a reading, or use the arrow keys on the chart, to see its value."));
}
