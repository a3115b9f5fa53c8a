/*
 * Renders a PDF health summary: each family member gets a title block, and then each section in
 * the export scope gets a heading followed by a table or a "None" line, with one vector trend
 * chart per reading type. Layout runs twice through the Pages class, first with no painter to
 * count the pages and then with a QPainter to draw them, so that each footer can read "Page N of
 * M". The two passes match because every measurement uses font metrics taken against the writer,
 * never the painter. Pages tracks a running vertical position and a page count, and breaks pages
 * itself whenever a title, heading, line, table or chart is added.
 */
#include "exports/pdf_summary.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>

#include <cmath>
#include <functional>

#include "common/dates.h"
#include "common/pdf_page.h"
#include "common/text.h"
#include "medications/dose_log.h"
#include "medications/medication_refills.h"
#include "vitals/vitals_store.h"
#include "vitals/vitals_view.h"

namespace pdf_summary {

QPageSize::PageSizeId page_size_for(const QLocale& locale)
{
    // Only the US customary system gets Letter; every other system, including the UK imperial one,
    // gets A4.
    return locale.measurementSystem() == QLocale::ImperialUSSystem ? QPageSize::Letter
                                                                   : QPageSize::A4;
}

namespace {

// Body text size in points; pt() converts it to device units where needed.
constexpr qreal BODY_PT = 9.5;
// Inner padding on each side of a table cell, in points.
constexpr qreal CELL_PAD_PT = 3;
// Fixed height of every trend chart, in points, whatever the number of readings.
constexpr qreal CHART_PT = 170;
const QColor INK(0x29, 0x44, 0x52);
const QColor RULE(0xC8, 0xC4, 0xC0);
const QColor HEADER_FILL(0xEF, 0xE3, 0xE7);

QString sans_family()
{
    // Takes the first of the three named families that is installed, in the listed order, and
    // otherwise falls back to the system's general font.
    const QStringList installed = QFontDatabase::families();
    for (const char* name : {"Noto Sans", "Liberation Sans", "DejaVu Sans"}) {
        if (installed.contains(QString::fromUtf8(name)))
            return QString::fromUtf8(name);
    }
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

// Text as the writer can draw it: colour pictures are named, since the PDF would show them
// blank.
QString drawable(const QString& text)
{
    return emoji_named(text);
}

// The weight is a relative share of the page width, not an absolute size: with weights 3, 1.5, 3
// and 3 (total 10.5), the first column gets 3/10.5, about 29% of the width.
struct Column
{
    QString title;
    qreal weight;
};

// Lays the pages out; draws only when it has a painter. Run once without to count the pages,
// then again to draw them with "Page N of M".
class Pages
{
public:
    // m_unit turns points into the writer's device units (resolution / 72), so at 1200 dpi one
    // point is about 16.7 units. The width and height are the writer's drawable page area in those
    // units.
    Pages(QPdfWriter& writer, QPainter* painter, int total)
        : m_writer(writer), m_painter(painter), m_total(total), m_unit(writer.resolution() / 72.0),
          m_width(writer.width()), m_height(writer.height())
    {
        m_body = QFont(sans_family());
        m_body.setPointSizeF(BODY_PT);
        m_bold = m_body;
        m_bold.setBold(true);
        m_title = m_bold;
        m_title.setPointSizeF(16);
        m_heading = m_bold;
        m_heading.setPointSizeF(12);
        // Reserves one and a half line heights and a bit more at the foot of each page for the
        // page number; bottom() stops content above this strip.
        m_footer_height = QFontMetricsF(m_body, &m_writer).height() * 1.6;
    }

    // After the counting pass this is the page total that the drawing pass prints as M.
    int pages() const { return m_page; }
    qreal pt(qreal points) const { return points * m_unit; }

    void new_page()
    {
        // QPdfWriter already stands on its first page, so newPage is requested only from the
        // second page on, and never in the counting pass, which does not touch the writer's pages.
        if (m_page > 0 && m_painter)
            m_writer.newPage();
        ++m_page;
        m_y = 0;
        if (m_painter) {
            m_painter->setFont(m_body);
            m_painter->setPen(INK);
            // The footer is drawn as soon as the page opens; content can never overlap it because
            // bottom() excludes its strip.
            const QString text = QStringLiteral("Page %1 of %2").arg(m_page).arg(m_total);
            m_painter->drawText(QRectF(0, m_height - m_footer_height, m_width, m_footer_height),
                                Qt::AlignRight | Qt::AlignBottom, text);
        }
    }

    // Starts a new page when `height` does not fit below.
    void room_for(qreal height)
    {
        // A page count of zero opens the first page. The m_y > 0 test means a block taller than a
        // whole page is placed at the top of a fresh page instead of triggering page after page.
        if (m_page == 0 || (m_y > 0 && m_y + height > bottom()))
            new_page();
    }

    void paragraph(const QFont& font, const QString& text, qreal space_after = 4)
    {
        // Measures the wrapped height against the full page width so the break decision and the
        // drawn box agree.
        const QRectF box = bounds(font, m_width, text);
        room_for(box.height());
        if (m_painter) {
            m_painter->setFont(font);
            m_painter->setPen(INK);
            m_painter->drawText(QRectF(0, m_y, m_width, box.height()),
                                Qt::TextWordWrap | Qt::AlignLeft, drawable(text));
        }
        // Advances past the text even without a painter, which is what keeps the counting pass in
        // step with the drawing pass.
        m_y += box.height() + pt(space_after);
    }

    void title(const QString& text) { paragraph(m_title, text, 4); }
    void heading(const QString& text)
    {
        // A heading never stands alone at the foot of a page.
        room_for(bounds(m_heading, m_width, text).height() + pt(40));
        m_y += pt(8);
        paragraph(m_heading, text, 4);
    }
    void line(const QString& text) { paragraph(m_body, text, 2); }

    void table(const std::vector<Column>& columns, const std::vector<QStringList>& rows)
    {
        // Column widths come from the weights divided by their sum, so the weights need not add up
        // to anything in particular.
        qreal total = 0;
        for (const Column& c : columns)
            total += c.weight;
        std::vector<qreal> widths;
        for (const Column& c : columns)
            widths.push_back(m_width * c.weight / total);
        QStringList titles;
        for (const Column& c : columns)
            titles << c.title;
        const qreal header_height = row_height(m_bold, widths, titles);
        auto header = [&] { draw_row(m_bold, widths, titles, header_height, true); };
        // Asks for room for the header plus about one row of the same height, so a header is not
        // left alone at the foot of a page.
        room_for(header_height * 2);
        header();
        for (const QStringList& row : rows) {
            const qreal height = row_height(m_body, widths, row);
            // A row that would cross the footer strip moves to a new page, and the header is
            // repeated there. A single row taller than a page is still drawn in full after the
            // header.
            if (m_y + height > bottom()) {
                new_page();
                header();
            }
            draw_row(m_body, widths, row, height, false);
        }
        m_y += pt(6);
    }

    // The trend chart of one reading type: bands, lines and points as vector shapes.
    void chart(const Trend& trend)
    {
        const qreal height = pt(CHART_PT);
        // The chart's space is reserved, and m_y advanced, even when draw_chart finds no points
        // and draws nothing.
        room_for(height + pt(6));
        if (m_painter)
            draw_chart(trend, QRectF(0, m_y, m_width, height));
        m_y += height + pt(8);
    }

private:
    qreal bottom() const { return m_height - m_footer_height; }

    QRectF bounds(const QFont& font, qreal width, const QString& text) const
    {
        const QFontMetricsF metrics(font, &m_writer);
        // The near-unbounded height means only the width limits wrapping. Empty text is measured
        // as a single space, so an empty cell or line still takes one line height.
        return metrics.boundingRect(QRectF(0, 0, width, 1e9), Qt::TextWordWrap | Qt::AlignLeft,
                                    drawable(text.isEmpty() ? QStringLiteral(" ") : text));
    }

    // The row is as tall as its tallest wrapped cell plus padding above and below; cells beyond
    // the list's end count as empty. For example, cells of one and three lines give three line
    // heights plus twice the padding.
    qreal row_height(const QFont& font, const std::vector<qreal>& widths,
                     const QStringList& cells) const
    {
        qreal height = 0;
        for (size_t i = 0; i < widths.size(); ++i)
            height = std::max(height, bounds(font, widths[i] - 2 * pt(CELL_PAD_PT),
                                             i < size_t(cells.size()) ? cells[int(i)] : QString())
                                          .height());
        return height + 2 * pt(CELL_PAD_PT);
    }

    void draw_row(const QFont& font, const std::vector<qreal>& widths, const QStringList& cells,
                  qreal height, bool header)
    {
        if (m_painter) {
            if (header)
                m_painter->fillRect(QRectF(0, m_y, m_width, height), HEADER_FILL);
            m_painter->setFont(font);
            m_painter->setPen(INK);
            qreal x = 0;
            for (size_t i = 0; i < widths.size(); ++i) {
                const QString cell = i < size_t(cells.size()) ? cells[int(i)] : QString();
                m_painter->drawText(
                    QRectF(x + pt(CELL_PAD_PT), m_y + pt(CELL_PAD_PT),
                           widths[i] - 2 * pt(CELL_PAD_PT), height - 2 * pt(CELL_PAD_PT)),
                    Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, drawable(cell));
                x += widths[i];
            }
            // A thin rule is drawn under every row, header included.
            m_painter->setPen(QPen(RULE, pt(0.5)));
            m_painter->drawLine(QPointF(0, m_y + height), QPointF(m_width, m_y + height));
        }
        m_y += height;
    }

    void draw_chart(const Trend& trend, const QRectF& area)
    {
        QPainter& p = *m_painter;
        const QFontMetricsF metrics(m_body, &m_writer);
        // The left margin fits a five-digit axis label plus 6 points; the plot also leaves a
        // line's height below it for the dates and the unit.
        const qreal left = metrics.horizontalAdvance(QStringLiteral("00000")) + pt(6);
        const QRectF plot(area.left() + left, area.top() + pt(4), area.width() - left - pt(4),
                          area.height() - metrics.height() - pt(10));
        // The value range and time range are gathered over every series together, so blood
        // pressure's two lines share one scale.
        double low = 1e300, high = -1e300;
        QDateTime first, last;
        for (const TrendSeries& s : trend.series) {
            for (const TrendPoint& point : s.points) {
                low = std::min(low, point.value);
                high = std::max(high, point.value);
                if (!first.isValid() || point.when < first)
                    first = point.when;
                if (!last.isValid() || point.when > last)
                    last = point.when;
            }
        }
        // With no points at all, nothing is drawn inside the space the chart reserved.
        if (!first.isValid())
            return;
        // Pads the range by 10%, but by at least 1, which also stops y_of dividing by zero when
        // every value is equal. For example, readings from 120 to 140 give an axis from 118 to
        // 142, and a single reading of 5 gives 4 to 6.
        const double pad = std::max(1.0, (high - low) * 0.1);
        low -= pad;
        high += pad;
        // A span of at least one second keeps x_of finite when all points share one time; they are
        // then drawn at the left edge.
        const qint64 span = std::max<qint64>(1, first.secsTo(last));
        auto x_of = [&](const QDateTime& when) {
            return plot.left() + plot.width() * double(first.secsTo(when)) / double(span);
        };
        auto y_of = [&](double v) {
            return plot.bottom() - plot.height() * (v - low) / (high - low);
        };
        p.save();
        // Clipping to the plot keeps bands that reach beyond the padded range, and dots near the
        // edges, inside the frame.
        p.setClipRect(plot);
        static const QColor BAND[] = {QColor(0xE3, 0xF1, 0xE6), QColor(0xFB, 0xF0, 0xD9),
                                      QColor(0xF8, 0xDE, 0xDC)};
        for (const auto& band : trend.bands) {
            const QString level = QString::fromUtf8(band.level);
            // "within" gets the first band colour, "caution" the second, and any other level the
            // third.
            const QColor fill = level == u"within"    ? BAND[0]
                                : level == u"caution" ? BAND[1]
                                                      : BAND[2];
            // Each band is clamped to the axis range and normalized, since larger values map to
            // smaller y on the page.
            p.fillRect(QRectF(QPointF(plot.left(), y_of(std::min(band.high, high))),
                              QPointF(plot.right(), y_of(std::max(band.low, low))))
                           .normalized(),
                       fill);
        }
        // Series colours alternate by index, so a third series would reuse the first colour.
        static const QColor LINE[] = {QColor(0x29, 0x44, 0x52), QColor(0x78, 0x6C, 0x88)};
        for (size_t i = 0; i < trend.series.size(); ++i) {
            QPainterPath path;
            bool started = false;
            for (const TrendPoint& point : trend.series[i].points) {
                const QPointF at(x_of(point.when), y_of(point.value));
                // The first point starts the path and each later point joins it with a straight
                // line, in the series' own order.
                started ? path.lineTo(at) : path.moveTo(at);
                started = true;
            }
            p.setPen(QPen(LINE[i % 2], pt(1.2)));
            p.setBrush(Qt::NoBrush);
            p.drawPath(path);
            p.setBrush(LINE[i % 2]);
            for (const TrendPoint& point : trend.series[i].points)
                p.drawEllipse(QPointF(x_of(point.when), y_of(point.value)), pt(1.6), pt(1.6));
        }
        // Restoring drops the clip before the frame and labels, which are drawn outside the plot.
        p.restore();
        p.setPen(QPen(RULE, pt(0.7)));
        p.setBrush(Qt::NoBrush);
        p.drawRect(plot);
        p.setPen(INK);
        p.setFont(m_body);
        // The axis is labelled only at its padded top and bottom values, not at the readings
        // themselves.
        p.drawText(
            QRectF(area.left(), plot.top() - metrics.height() / 2, left - pt(4), metrics.height()),
            Qt::AlignRight | Qt::AlignVCenter, trend_number(high));
        p.drawText(QRectF(area.left(), plot.bottom() - metrics.height() / 2, left - pt(4),
                          metrics.height()),
                   Qt::AlignRight | Qt::AlignVCenter, trend_number(low));
        const QRectF dates(plot.left(), plot.bottom() + pt(3), plot.width(), metrics.height());
        // All three texts share one rectangle and differ only in alignment: first date on the
        // left, last date on the right, and the unit centred.
        p.drawText(dates, Qt::AlignLeft, format_date(first.date()));
        p.drawText(dates, Qt::AlignRight, format_date(last.date()));
        p.drawText(dates, Qt::AlignHCenter, trend.unit);
        // Which line is which, when there are two (blood pressure's two numbers).
        if (trend.series.size() > 1) {
            qreal x = plot.right() - pt(4);
            // The legend is built from right to left, starting with the last series. Each name is
            // preceded by a short sample of its line, and 26 points are stepped back before the
            // next name.
            for (size_t i = trend.series.size(); i-- > 0;) {
                const QString name = drawable(trend.series[i].name);
                x -= metrics.horizontalAdvance(name);
                p.setPen(INK);
                p.drawText(QPointF(x, plot.top() + pt(3) + metrics.ascent()), name);
                const qreal mid = plot.top() + pt(3) + metrics.height() / 2;
                p.setPen(QPen(LINE[i % 2], pt(1.2)));
                p.drawLine(QPointF(x - pt(16), mid), QPointF(x - pt(3), mid));
                x -= pt(26);
            }
        }
    }

    QPdfWriter& m_writer;
    // Null in the counting pass; every drawing call checks it before use.
    QPainter* m_painter;
    // Zero in the counting pass, where no footer is drawn.
    int m_total;
    qreal m_unit, m_width, m_height, m_footer_height;
    QFont m_body, m_bold, m_title, m_heading;
    int m_page = 0;
    qreal m_y = 0;
};

// Each member starts on a new page; the sections follow in a fixed order, and only those in the
// scope are shown.
void member_pages(Pages& pages, const Json& member, const ExportScope& scope,
                  const ExportData& data, const QDate& today)
{
    const qint64 id = member["id"].get<qint64>();
    pages.new_page();
    pages.title(text_field(member, "name"));
    const QString born = text_field(member, "birth_date");
    pages.line(QStringLiteral("Birth date: %1")
                   .arg(born.isEmpty() ? QStringLiteral("not recorded") : born));
    pages.line(QStringLiteral("Records: %1").arg(range_text(scope)));
    pages.line(QStringLiteral("Prepared %1").arg(format_date(today)));

    // Shared by allergies and conditions: both read the severity, reaction and treatment fields,
    // and only items with a name become rows. The first and symptoms arguments only retitle the
    // first and third columns.
    auto list = [&](ExportSection section, const char* key, const char* heading, const char* first,
                    const char* symptoms) {
        if (!scope.has(section))
            return;
        pages.heading(QLatin1String(heading));
        std::vector<QStringList> rows;
        for (const Json& item : list_of(member, key)) {
            if (!text_field(item, "name").isEmpty())
                rows.push_back({text_field(item, "name"), text_field(item, "severity"),
                                text_field(item, "reaction"), text_field(item, "treatment")});
        }
        if (rows.empty())
            pages.line(QStringLiteral("None recorded."));
        else
            pages.table({{QLatin1String(first), 3},
                         {QStringLiteral("Severity"), 1.5},
                         {QLatin1String(symptoms), 3},
                         {QStringLiteral("Treatment"), 3}},
                        rows);
    };
    if (scope.has(ExportSection::Medications)) {
        pages.heading(QStringLiteral("Medications"));
        std::vector<QStringList> rows;
        // Becomes true as soon as any row's last cell (the 30-day dose count) has text; otherwise
        // that cell is removed from every row and its column is left out.
        bool counted = false;
        for (const Json& m : medications_in_scope(member, scope)) {
            rows.push_back(
                {text_field(m, "name"), text_field(m, "dose"), text_field(m, "schedule"),
                 text_field(m, "status"),
                 text_field(m, "refill_date").isEmpty()
                     ? QString()
                     : text_field(m, "refill_date") + u'\n' + refill_state(m, today).text,
                 text_field(m, DOSES_30_DAYS)});
            counted = counted || !rows.back().last().isEmpty();
        }
        std::vector<Column> columns{{QStringLiteral("Medication"), 3},
                                    {QStringLiteral("Dose"), 1.6},
                                    {QStringLiteral("When"), 2},
                                    {QStringLiteral("Status"), 1.4},
                                    {QStringLiteral("Next refill"), 2}};
        // The dose counts only for someone who uses the dose log.
        if (counted)
            columns.push_back({QStringLiteral("Last 30 days"), 2.6});
        else
            for (QStringList& row : rows)
                row.removeLast();
        if (rows.empty())
            pages.line(QStringLiteral("None recorded."));
        else
            pages.table(columns, rows);
    }
    if (scope.has(ExportSection::DoseLog)) {
        pages.heading(QStringLiteral("Dose log"));
        // Each medicine's doses in the range, counted as the medications page counts them.
        std::vector<std::pair<QString, std::vector<DoseLine>>> medicines;
        // Groups doses by medicine name in order of first appearance. Only each dose's answer is
        // stored, and that is all count_doses is given.
        for (const Json& d : records_of(data.doses, id)) {
            const QString name = text_field(d, "medicine");
            auto found = std::find_if(medicines.begin(), medicines.end(),
                                      [&](const auto& m) { return m.first == name; });
            if (found == medicines.end())
                found = medicines.insert(medicines.end(), {name, {}});
            DoseLine line;
            line.answer = text_field(d, "answer");
            found->second.push_back(line);
        }
        std::vector<QStringList> rows;
        for (const auto& [name, lines] : medicines)
            rows.push_back({name, counts_text(count_doses(lines))});
        if (rows.empty())
            pages.line(QStringLiteral("No doses in this range."));
        else
            pages.table({{QStringLiteral("Medication"), 3}, {QStringLiteral("Doses"), 6}}, rows);
    }
    list(ExportSection::Allergies, "allergies", "Allergies", "Allergy", "What happens");
    list(ExportSection::Conditions, "conditions", "Conditions", "Condition", "Symptoms");
    if (scope.has(ExportSection::Appointments)) {
        pages.heading(QStringLiteral("Appointments"));
        std::vector<QStringList> rows;
        for (const Json& a : records_of(data.appointments, id))
            rows.push_back({text_field(a, "date"), shown_time(text_field(a, "time")),
                            text_field(a, "reason"), text_field(a, "provider"),
                            text_field(a, "status")});
        if (rows.empty())
            pages.line(QStringLiteral("None in this range."));
        else
            pages.table({{QStringLiteral("Date"), 1.6},
                         {QStringLiteral("Time"), 1.3},
                         {QStringLiteral("Reason"), 3},
                         {QStringLiteral("Provider"), 2.4},
                         {QStringLiteral("Status"), 1.4}},
                        rows);
    }
    if (scope.has(ExportSection::Readings)) {
        const Json mine = records_of(data.readings, id);
        QStringList types;
        // Reading types are kept in order of first appearance, and each type gets its own heading,
        // chart and table.
        for (const Json& r : mine) {
            if (!types.contains(text_field(r, "type")))
                types << text_field(r, "type");
        }
        // The "None" heading appears only when there are no readings; the loop below then adds
        // nothing.
        if (types.isEmpty()) {
            pages.heading(QStringLiteral("Vital readings"));
            pages.line(QStringLiteral("None in this range."));
        }
        // trend_of receives the records in reversed order, while each table lists them in their
        // stored order.
        Json newest_first = mine;
        std::reverse(newest_first.begin(), newest_first.end());
        for (const QString& type : types) {
            pages.heading(QStringLiteral("Vital readings: %1").arg(type));
            // The chart appears only when trend_of returns a trend; the table is written either
            // way.
            if (const auto trend = trend_of(newest_first, QString::number(id), type, member))
                pages.chart(*trend);
            std::vector<QStringList> rows;
            for (const Json& r : mine) {
                if (text_field(r, "type") == type)
                    rows.push_back({text_field(r, "date"), shown_time(text_field(r, "time")),
                                    text_field(r, "reading"), text_field(r, "unit"),
                                    text_field(r, "context"), text_field(r, "notes")});
            }
            pages.table({{QStringLiteral("Date"), 1.6},
                         {QStringLiteral("Time"), 1.3},
                         {QStringLiteral("Reading"), 1.5},
                         {QStringLiteral("Unit"), 1},
                         {QStringLiteral("Context"), 2},
                         {QStringLiteral("Notes"), 2.6}},
                        rows);
        }
    }
}

} // namespace

// Throws std::runtime_error when the painter cannot start or finish on the writer.
void write(QIODevice& out, const ExportScope& scope, const ExportData& data, const QDate& today,
           QPageSize::PageSizeId page)
{
    QPdfWriter writer(&out);
    writer.setPageLayout(pdf_page_layout(page));
    writer.setTitle(QStringLiteral("Health summary"));
    writer.setCreator(QStringLiteral("Tillbrook PHR"));
    // One function serves both passes, so the counting and drawing layouts are the same by
    // construction. With no members, a single placeholder page is written.
    auto lay_out = [&](Pages& pages) {
        for (const Json& member : data.members)
            member_pages(pages, member, scope, data, today);
        if (data.members.empty()) {
            pages.new_page();
            pages.title(QStringLiteral("Health summary"));
            pages.line(QStringLiteral("No family member was chosen."));
        }
    };
    // The counting pass has no painter, so its zero total is never printed.
    Pages counting(writer, nullptr, 0);
    lay_out(counting);
    QPainter painter;
    // The painter starts only after counting, so its page total is known before anything is drawn.
    if (!painter.begin(&writer))
        throw std::runtime_error("The PDF summary could not be started.");
    Pages drawing(writer, &painter, counting.pages());
    lay_out(drawing);
    if (!painter.end())
        throw std::runtime_error("The PDF summary could not be finished.");
}

} // namespace pdf_summary
