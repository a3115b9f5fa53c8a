#include "vitals/ui/trend_chart.h"

#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <limits>

#include "widgets/style.h"

namespace {

// Calm, well-separated line colours: deep teal and plum.
const QColor LINE_COLOURS[]{QColor(0x2F, 0x6F, 0x7E), QColor(0x8A, 0x4F, 0x7D)};

QString number_text(double value)
{
    return QString::number(value, 'f', value >= 100 ? 0 : 1);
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
    m_view->setRenderHint(QPainter::Antialiasing);
    m_view->setMinimumHeight(170);
    // Nothing in the chart answers keys; the table holds the same readings.
    m_view->setFocusPolicy(Qt::NoFocus);
    m_view->setAccessibleName(QStringLiteral("Readings over time"));
    column->addWidget(m_view, 1);

    m_pointed = new QLabel(this);
    m_pointed->setObjectName(QStringLiteral("pointedValue"));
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
    return m_view->isVisibleTo(this);
}

QString TrendChart::pointed_value() const
{
    return m_pointed->text();
}

void TrendChart::show_trend(const std::optional<Trend>& trend, const QString& title,
                            const QString& hint)
{
    // A fresh chart each time: nothing of the last drawing can stay behind.
    QChart* old = m_chart;
    m_chart = new QChart;
    m_chart->setBackgroundRoundness(4);
    m_chart->setMargins(QMargins(6, 6, 6, 6));
    m_chart->legend()->setAlignment(Qt::AlignTop);
    m_chart->legend()->setFont(style::font(9));
    m_chart->setTitleFont(style::font(11, true));
    m_view->setChart(m_chart);
    delete old;
    m_pointed->clear();
    m_view->setVisible(trend.has_value());
    m_pointed->setVisible(trend.has_value());
    m_hint->setVisible(!trend);
    m_hint->setText(hint);
    // Without a chart the hint takes only its line, and the table the rest.
    setSizePolicy(QSizePolicy::Preferred, trend ? QSizePolicy::Expanding : QSizePolicy::Maximum);
    if (!trend)
        return;

    m_chart->setTitle(title + QStringLiteral(" (") + trend->unit + u')');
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
    const double pad = std::max((high - low) * 0.15, std::max(high * 0.03, 1.0));
    low -= pad;
    high += pad;

    auto* time_axis = new QDateTimeAxis;
    time_axis->setFormat(first.daysTo(last) > 120 ? QStringLiteral("MMM yyyy")
                                                  : QStringLiteral("MMM d"));
    time_axis->setTickCount(std::clamp(static_cast<int>(first.daysTo(last)) + 1, 2, 6));
    time_axis->setRange(first, last);
    time_axis->setLabelsFont(style::font(9));
    auto* value_axis = new QValueAxis;
    value_axis->setRange(low, high);
    value_axis->setLabelFormat(high >= 100 ? QStringLiteral("%.0f") : QStringLiteral("%.1f"));
    value_axis->setLabelsFont(style::font(9));
    m_chart->addAxis(time_axis, Qt::AlignBottom);
    m_chart->addAxis(value_axis, Qt::AlignLeft);

    value_axis->applyNiceNumbers();
    low = value_axis->min();
    high = value_axis->max();

    // Bands first, so the lines are drawn over them; the legend names each look once.
    QStringList named_levels;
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
        line->setPen(QPen(LINE_COLOURS[i % 2], 2));
        // Dots mark each reading while they can still be told apart.
        line->setPointsVisible(points.size() <= 120);
        line->append(points); // at once: one update instead of one per point
        m_chart->addSeries(line);
        line->attachAxis(time_axis);
        line->attachAxis(value_axis);
        // Pointing anywhere near the line shows the nearest reading, not a value in between.
        const QString name = data.name;
        const QString unit = trend->unit;
        connect(line, &QLineSeries::hovered, this,
                [this, name, unit, points](const QPointF& at, bool state) {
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
                        name + QStringLiteral(": ") + number_text(next->y()) + u' ' + unit +
                        QStringLiteral(" on ") +
                        QLocale::c().toString(when, QStringLiteral("yyyy-MM-dd hh:mm AP")));
                });
    }
    m_pointed->setText(QStringLiteral("Point at a reading to see its value."));
}
