#pragma once

#include <QDateTime>
#include <QWidget>

#include <optional>

#include "vitals/vitals_view.h"

class QCategoryAxis;
class QChart;
class QChartView;
class QLabel;
class QScatterSeries;

// A member's readings of one type drawn over time, with the general adult ranges shaded;
// pointing at a point shows its value. The time axis is marked on calendar days (weeks,
// months, years for longer spans). The chart takes the keyboard focus: Left, Right, Home and
// End move a cursor along the readings, and what it is on is read out and told to screen
// readers, which also get a summary of the whole chart. Without a trend it shows how to get
// one.
class TrendChart : public QWidget
{
    Q_OBJECT
public:
    explicit TrendChart(QWidget* parent = nullptr);

    // Draws the member's trend of the type, or shows `hint` in its place.
    void show_trend(const std::optional<Trend>& trend, const QString& type,
                    const QString& member = {}, const QString& hint = {});
    QChart* chart() const { return m_chart; }
    // The part that takes the focus and speaks for the chart.
    QChartView* view() const { return m_view; }
    bool has_trend() const;
    // The value under the pointer or the cursor, as last shown.
    QString pointed_value() const;
    // The reading the keyboard cursor is on (oldest 0), or -1.
    int cursor() const { return m_cursor; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place_ticks();
    void move_cursor(int index);
    // Keeps room for a readable plot whatever the title, legend and labels take.
    void keep_plot_height();

    QChart* m_chart;
    QChartView* m_view;
    QLabel* m_hint;
    QLabel* m_pointed;
    std::optional<Trend> m_trend;
    QString m_title;
    QCategoryAxis* m_time_axis = nullptr;
    QScatterSeries* m_marker = nullptr;
    QDateTime m_first;
    QDateTime m_last;
    int m_cursor = -1;
    bool m_watching_split = false;
    bool m_user_sized = false; // the user moved the line above the chart
};
