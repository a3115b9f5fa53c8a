/*
 * Turns a member record into a printable card page and draws it. CardSheet's constructor builds
 * the QR text and matrix, then a second copy of the content for print, which is fitted to the page
 * by calling fit_content with lay_out as its test. A last lay_out stores the placed lines.
 * geometry gives each format's rectangles in points. lay_out flows the sections through those
 * regions top to bottom, and draw paints the cut marks, allergy bands, text lines and QR modules,
 * scaled by dots per point. card_pdf and card_image run the same draw on a PDF or an image, and
 * wrapped measures all text on one fixed 1200 dpi device.
 */
#include "records/emergency_card_sheet.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <tuple>

#include <QBuffer>
#include <QPageLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QTextLayout>

#include "common/durable_file.h"
#include "common/text.h"

namespace {

// Points per millimetre: 72 points an inch over 25.4 mm an inch, about 2.835.
constexpr qreal MM = 72.0 / 25.4;
// ID-1 card size, 85.6 by 54 mm, so the card is about 242.6 by 153.1 points.
constexpr qreal CARD_WIDTH = 85.6 * MM;
constexpr qreal CARD_HEIGHT = 54.0 * MM;
constexpr qreal FRIDGE_MARGIN = 48;
// The QR code's box, its quiet zone included: the modules of the largest code allowed come to
// 25 mm on the wallet card; the fridge sheet has room for a larger, easier one.
constexpr qreal WALLET_QR = 44 * MM;
constexpr qreal FRIDGE_QR = 62 * MM;
// Blank modules kept on every side of the code, so the box holds width + 8 modules across.
constexpr int QUIET_MODULES = 4;
// Line height as a multiple of point size: a 7 pt line takes 8.26 points.
constexpr qreal LEADING = 1.18;
// Longest fact on each format before it is cut at a word (the preview says so).
constexpr qsizetype WALLET_FACT_LIMIT = 75;
constexpr qsizetype FRIDGE_FACT_LIMIT = 260;

// Text is measured once, on a fine-grained reference device, so the PDF, the printout and the
// preview break lines at the same places.
constexpr qreal REFERENCE_DPI = 1200;

// One 1x1 image with the reference resolution, made once and then shared: 1200 / 0.0254 rounds to
// 47244 dots a metre.
const QImage& reference_device()
{
    static const QImage image = [] {
        QImage made(1, 1, QImage::Format_RGB32);
        const int dots_per_meter = qRound(REFERENCE_DPI / 0.0254);
        made.setDotsPerMeterX(dots_per_meter);
        made.setDotsPerMeterY(dots_per_meter);
        return made;
    }();
    return image;
}

// The lines `text` breaks into within `width` points: at word boundaries, or anywhere in a word
// too long for a line (and in scripts written without spaces).
QStringList wrapped(const QString& text, qreal points, bool bold, qreal width)
{
    // Shared by all calls, including the many trial layouts fit_content runs; it is emptied whole
    // once it passes 20000 entries, to bound its size.
    static std::map<std::tuple<QString, qreal, bool, qreal>, QStringList> cache;
    const auto key = std::make_tuple(text, points, bold, width);
    if (const auto found = cache.find(key); found != cache.end())
        return found->second;
    if (cache.size() > 20000)
        cache.clear();
    QTextLayout layout(text, card_font(points, bold), &reference_device());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Widths are in points and the layout runs in reference pixels: 100 points is 1666.7
        // pixels at 1200 dpi.
        line.setLineWidth(width * REFERENCE_DPI / 72);
        // Trimmed so the space a line broke at does not stay at its end.
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    // Keeps at least one line, so an empty text still takes one line's height in lay_out.
    if (lines.isEmpty())
        lines << QString();
    cache.emplace(key, lines);
    return lines;
}

// Every text of the card with colour pictures named: a PDF cannot hold a colour font.
void name_pictures(CardContent& content)
{
    content.name = emoji_named(content.name);
    for (CardSection& section : content.sections) {
        for (CardItem& item : section.items) {
            // All four forms are converted, because the text shown can be swapped for any of the
            // others while the content is shortened.
            for (QString* form : {&item.text, &item.full, &item.name, &item.short_name})
                *form = emoji_named(*form);
        }
    }
}

} // namespace

QFont card_font(qreal points, bool bold)
{
    QFont font;
    // Several families in order, so scripts the first lacks still find glyphs.
    font.setFamilies({QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans"),
                      QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans Arabic"),
                      QStringLiteral("Noto Sans Devanagari")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// All rectangles are in points on the page; the four sizes are the name, identity, section title
// and body text sizes.
struct CardSheet::Geometry
{
    qreal name_pt, identity_pt, title_pt, body_pt;
    QRectF header;               // name and birth date; grows down as far as they need
    std::vector<QRectF> regions; // where the sections flow, in order, tops set below the header
    QRectF qr;                   // the QR code with its quiet zone
    QRectF made;                 // the date it was made
};

CardSheet::CardSheet(const Json& member, const CardOptions& options, const QPageSize& paper)
    : m_format(options.format), m_paper(paper)
{
    // The QR text comes from content that has not yet been capped or had its pictures named, so
    // the code keeps its own wording, cut only to its byte limit.
    m_qr = qr_text(card_content(member, options),
                   m_format == CardFormat::wallet ? QR_TEXT_LIMIT : FRIDGE_QR_TEXT_LIMIT);
    m_matrix = qr_matrix(m_qr.text.toUtf8());
    m_content = card_content(member, options);
    name_pictures(m_content);
    cap_items(m_content, m_format == CardFormat::wallet ? WALLET_FACT_LIMIT : FRIDGE_FACT_LIMIT);
    // A trial layout only measures: it passes nullptr, so no lines are kept while fit_content
    // shortens.
    fit_content(m_content, [this](const CardContent& c) { return lay_out(c, nullptr); });
    // The final layout of the fitted content keeps its lines for draw.
    lay_out(m_content, &m_lines);
}

QStringList CardSheet::shortened() const
{
    QStringList titles = shortened_sections(m_content);
    // The QR text is shortened apart from the card, so it is reported under its own name.
    if (m_qr.shortened)
        titles << QStringLiteral("QR code");
    return titles;
}

QRectF CardSheet::front_side() const
{
    // Only the wallet card has sides; the fridge sheet gets an empty rectangle.
    if (m_format != CardFormat::wallet)
        return {};
    const QSizeF page = m_paper.size(QPageSize::Point);
    // The two sides sit next to each other, centred across the page, one inch from its top: on a
    // 612 pt wide page the left edge is (612 − 485.3) / 2 ≈ 63.4.
    return {(page.width() - 2 * CARD_WIDTH) / 2, 72, CARD_WIDTH, CARD_HEIGHT};
}

QRectF CardSheet::back_side() const
{
    // The back starts where the front ends, so the fold runs down the middle of their union.
    return front_side().translated(CARD_WIDTH, 0);
}

CardSheet::Geometry CardSheet::geometry() const
{
    Geometry g;
    if (m_format == CardFormat::wallet) {
        const QRectF front = front_side();
        const QRectF back = back_side();
        const qreal pad = 7;
        // Point sizes: name 10, identity 7, section titles 7.5, body 7.
        g = {10, 7, 7.5, 7, {}, {}, {}, {}};
        g.header = front.adjusted(pad, pad, -pad, -pad);
        // The QR box sits in the back's top-right corner, 3 points from its edges; the made line
        // fills the space below it.
        g.qr = QRectF(back.right() - 3 - WALLET_QR, back.top() + 3, WALLET_QR, WALLET_QR);
        g.made = QRectF(g.qr.left() + 2, g.qr.bottom(), g.qr.width() - 4,
                        back.bottom() - 3 - g.qr.bottom());
        // The header and the first region share the front's padded area, and lay_out later moves
        // that region's top below the header. The second region is the back left of the QR box,
        // with a 4 pt gap.
        g.regions = {front.adjusted(pad, pad, -pad, -pad),
                     QRectF(back.left() + pad, back.top() + pad,
                            g.qr.left() - 4 - back.left() - pad, back.height() - 2 * pad)};
        return g;
    }
    const QSizeF page = m_paper.size(QPageSize::Point);
    const qreal m = FRIDGE_MARGIN;
    g = {28, 16, 16, 14, {}, {}, {}, {}};
    g.qr = QRectF(page.width() - m - FRIDGE_QR, m, FRIDGE_QR, FRIDGE_QR);
    // The header sits left of the QR box, 12 pt from it, and is as tall as the box.
    g.header = QRectF(m, m, g.qr.left() - 12 - m, FRIDGE_QR);
    g.made = QRectF(m, page.height() - m - 14 * LEADING, page.width() - 2 * m, 14 * LEADING);
    const qreal gap = 18;
    // Two equal columns: on a 612 pt page, (612 − 96 − 18) / 2 = 249 points each.
    const qreal column = (page.width() - 2 * m - gap) / 2;
    // The columns end 8 points above the made line.
    const qreal bottom = g.made.top() - 8;
    g.regions = {QRectF(m, m, column, bottom - m), QRectF(m + column + gap, m, column, bottom - m)};
    return g;
}

// Returns false as soon as a text runs past the last region; `out` is written only when everything
// fits.
bool CardSheet::lay_out(const CardContent& content, std::vector<Line>* out) const
{
    const Geometry g = geometry();
    std::vector<Line> lines;
    // Lines of one text from `y` down within `rect`; returns the height taken.
    const auto place = [&](const QString& text, qreal pt, bool bold, const QRectF& rect, qreal y,
                           int section) {
        const QStringList broken = wrapped(text, pt, bold, rect.width());
        for (qsizetype i = 0; i < broken.size(); ++i)
            lines.push_back({broken[i], QPointF(rect.left(), y + (i * LEADING + 0.95) * pt), pt,
                             bold, section});
        return broken.size() * LEADING * pt;
    };

    qreal y = g.header.top();
    y += place(content.name, g.name_pt, true, g.header, y, -1);
    if (const QString identity = content.identity(); !identity.isEmpty())
        y += place(identity, g.identity_pt, false, g.header, y, -1);
    // The made line has its own rectangle and does not move y.
    place(content.made, g.body_pt, false, g.made, g.made.top(), -1);

    std::vector<QRectF> regions = g.regions;
    if (m_format == CardFormat::wallet) {
        // On the wallet only the front region holds the header, so only its top moves, to 3 pt
        // below the header text; the fridge columns both start 12 pt below the header or the QR
        // box, whichever ends lower.
        regions[0].setTop(y + 3);
    } else {
        for (QRectF& region : regions)
            region.setTop(std::max(y, g.qr.bottom()) + 12);
    }
    size_t r = 0;
    qreal ry = regions[0].top();
    const qreal gap = 0.45 * g.body_pt;
    // The region index r and the position ry only move forward, so a section that does not fit
    // continues at the top of the next region.
    for (size_t s = 0; s < content.sections.size(); ++s) {
        const CardSection& section = content.sections[s];
        if (section.dropped)
            continue;
        struct Element
        {
            QString text;
            qreal pt;
            bool bold;
        };
        // A section with no fact shown is one line: its title and how many there are.
        std::vector<Element> elements{
            {section.title.toUpper() + (section.shown == 0
                                            ? QStringLiteral(": ") + more_line(section.hidden())
                                            : QString()),
             g.title_pt, true}};
        for (size_t i = 0; i < section.shown; ++i)
            elements.push_back({section.items[i].text, g.body_pt, section.items[i].severe});
        if (section.hidden() > 0 && section.shown > 0)
            elements.push_back({more_line(section.hidden()), g.body_pt, false});
        // Inside the allergy band the text keeps clear of its frame.
        const qreal inset = section.banded ? 0.6 * g.body_pt : 0;
        for (size_t k = 0; k < elements.size(); ++k) {
            const Element& e = elements[k];
            // Tries the current region, and on failure moves to the top of the next one and tries
            // again with that region's width.
            for (;;) {
                const QRectF rect = regions[r].adjusted(inset, 0, -inset, 0);
                const qreal height =
                    wrapped(e.text, e.pt, e.bold, rect.width()).size() * LEADING * e.pt;
                // A title never stands alone at the foot of a column.
                const qreal need =
                    height + (k == 0 && elements.size() > 1 ? LEADING * g.body_pt : 0);
                // The 0.01 tolerance keeps rounding from pushing a text that exactly fits into the
                // next region.
                if (ry + need <= regions[r].bottom() + 0.01) {
                    ry += place(e.text, e.pt, e.bold, rect, ry, int(s));
                    break;
                }
                if (++r == regions.size())
                    return false;
                ry = regions[r].top();
            }
        }
        // Sections are kept 0.45 of the body size apart: 3.15 points at 7 pt.
        ry += gap;
    }
    if (out)
        *out = std::move(lines);
    return true;
}

void CardSheet::draw(QPainter& painter, qreal dpp) const
{
    // Geometry is in points; `dpp` is device dots per point, and every rectangle and point is
    // scaled by it.
    const auto at = [dpp](const QRectF& r) {
        return QRectF(r.x() * dpp, r.y() * dpp, r.width() * dpp, r.height() * dpp);
    };
    const Geometry g = geometry();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    if (m_format == CardFormat::wallet) {
        const QRectF card = front_side().united(back_side());
        painter.setPen(QPen(QColor(0x99, 0x99, 0x99), 0.5 * dpp));
        painter.drawRect(at(card));
        // Cut marks: short lines continuing the card's edges outside it, and the fold's ends.
        painter.setPen(QPen(Qt::black, 0.6 * dpp));
        const qreal gap = 4, length = 14;
        // Short marks beyond the card's left edge, fold and right edge, then its top and bottom,
        // each 14 pt long and 4 pt clear of the card.
        for (const qreal x : {card.left(), card.center().x(), card.right()}) {
            painter.drawLine(QPointF(x, card.top() - gap - length) * dpp,
                             QPointF(x, card.top() - gap) * dpp);
            painter.drawLine(QPointF(x, card.bottom() + gap) * dpp,
                             QPointF(x, card.bottom() + gap + length) * dpp);
        }
        for (const qreal y : {card.top(), card.bottom()}) {
            painter.drawLine(QPointF(card.left() - gap - length, y) * dpp,
                             QPointF(card.left() - gap, y) * dpp);
            painter.drawLine(QPointF(card.right() + gap, y) * dpp,
                             QPointF(card.right() + gap + length, y) * dpp);
        }
        QPen fold(QColor(0x66, 0x66, 0x66), 0.5 * dpp, Qt::DashLine);
        painter.setPen(fold);
        painter.drawLine(QPointF(card.center().x(), card.top()) * dpp,
                         QPointF(card.center().x(), card.bottom()) * dpp);
        painter.setPen(Qt::black);
        painter.setFont(card_font(9));
        // The baseline is 36 points below the card.
        painter.drawText(QPointF(card.left(), card.bottom() + 36) * dpp,
                         QStringLiteral("Cut along the outer marks, then fold on the dashed "
                                        "line so both printed sides face out."));
    }

    // The allergy band: a framed, lightly shaded box, so it stands out in black and white too.
    std::map<std::pair<int, qreal>, QRectF> bands;
    // One band per section and line x, so a banded section split across two columns gets a box in
    // each; the box is 1 point wide because only its height and left edge are used.
    for (const Line& line : m_lines) {
        if (line.section < 0 || !m_content.sections[size_t(line.section)].banded)
            continue;
        const QRectF box(line.baseline.x(), line.baseline.y() - 0.95 * line.size, 1,
                         LEADING * line.size);
        QRectF& band = bands[{line.section, line.baseline.x()}];
        band = band.isNull() ? box : band.united(box);
    }
    for (const auto& entry : bands) {
        const QRectF& band = entry.second;
        const qreal inset = 0.6 * g.body_pt;
        // Banded lines are inset by 0.6 of the body size, so the band's column is the region whose
        // left edge is within that inset of the band.
        const auto column = std::find_if(g.regions.begin(), g.regions.end(), [&](const QRectF& r) {
            return r.left() <= band.left() && band.left() <= r.left() + inset + 0.01;
        });
        if (column == g.regions.end())
            continue;
        // The box spans the whole column width, with 1 point of padding above and below the lines.
        const QRectF box(column->left(), band.top() - 1, column->width(), band.height() + 2);
        painter.fillRect(at(box), QColor(0xE8, 0xE8, 0xE8));
        painter.setPen(QPen(Qt::black, 1.2 * dpp));
        painter.drawRect(at(box));
    }

    painter.setPen(Qt::black);
    for (const Line& line : m_lines) {
        painter.setFont(card_font(line.size, line.bold));
        painter.drawText(line.baseline * dpp, line.text);
    }

    // The QR code as dark squares (runs along each row) inside its white quiet zone.
    if (m_matrix.width > 0) {
        painter.fillRect(at(g.qr), Qt::white);
        // Module size is the box width over all modules: the 44 mm wallet box (≈124.7 pt) with a
        // 65-module code gives 124.7 / 73 ≈ 1.71 points.
        const qreal module = g.qr.width() / (m_matrix.width + 2 * QUIET_MODULES);
        const QPointF origin = g.qr.topLeft() + QPointF(module, module) * QUIET_MODULES;
        QPainterPath path;
        path.setFillRule(Qt::WindingFill);
        // Each run of dark modules in a row becomes one rectangle, which keeps the path short;
        // winding fill makes touching rectangles fill as one.
        for (int y = 0; y < m_matrix.width; ++y) {
            for (int x = 0; x < m_matrix.width;) {
                if (!m_matrix.at(x, y)) {
                    ++x;
                    continue;
                }
                int end = x;
                while (end < m_matrix.width && m_matrix.at(end, y))
                    ++end;
                path.addRect(at(QRectF(origin.x() + x * module, origin.y() + y * module,
                                       (end - x) * module, module)));
                x = end;
            }
        }
        // Antialiasing is off for the modules so touching rectangles show no faint seams.
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.fillPath(path, Qt::black);
    }
    painter.restore();
}

QByteArray card_pdf(const CardSheet& sheet)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The writer lives in its own block so it is gone before the bytes are returned.
        QPdfWriter writer(&buffer);
        writer.setPageLayout(
            QPageLayout(sheet.paper(), QPageLayout::Portrait, QMarginsF(), QPageLayout::Point));
        // Empty title and creator, so the file's metadata names no one.
        writer.setTitle(QString());
        writer.setCreator(QString());
        QPainter painter;
        if (!painter.begin(&writer))
            throw std::runtime_error("The emergency card could not be started.");
        // Dots per point from the writer's resolution: 1200 dpi gives 16.67.
        sheet.draw(painter, writer.resolution() / 72.0);
        if (!painter.end())
            throw std::runtime_error("The emergency card could not be finished.");
    }
    return bytes;
}

QImage card_image(const CardSheet& sheet, qreal dpi)
{
    // Page size in pixels: a 612 × 792 pt page at 300 dpi is 2550 × 3300.
    const QSizeF page = sheet.paper().size(QPageSize::Point) * (dpi / 72);
    QImage image(page.toSize(), QImage::Format_RGB32);
    // The image records its resolution, so a viewer or printer can give it its true size.
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    image.fill(Qt::white);
    QPainter painter(&image);
    sheet.draw(painter, dpi / 72);
    return image;
}

void save_private_file(const QString& path, const QByteArray& bytes)
{
    durable_file::save(path, bytes);
}
