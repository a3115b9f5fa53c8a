#pragma once

#include <QWidget>

#include <optional>

#include "vitals/vitals_view.h"

class QChart;
class QChartView;
class QLabel;

// A member's readings of one type drawn over time, with the general adult ranges shaded;
// pointing at a point shows its value. Without a trend it shows how to get one.
class TrendChart : public QWidget
{
    Q_OBJECT
public:
    explicit TrendChart(QWidget* parent = nullptr);

    // Draws the trend, or shows `hint` in its place.
    void show_trend(const std::optional<Trend>& trend, const QString& title,
                    const QString& hint = {});
    QChart* chart() const { return m_chart; }
    bool has_trend() const;
    // The value under the pointer, as last shown.
    QString pointed_value() const;

private:
    QChart* m_chart;
    QChartView* m_view;
    QLabel* m_hint;
    QLabel* m_pointed;
};
