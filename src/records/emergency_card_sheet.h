#pragma once

#include <vector>

#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QPageSize>
#include <QRectF>
#include <QStringList>

#include "records/emergency_card.h"

class QPainter;

// The emergency card laid out on one sheet of paper and drawn with QPainter, as text and
// vector squares, so the same drawing makes the PDF, the printout and the preview. Needs a
// running QGuiApplication (fonts).
//
// Wallet: two sides of 85.6 x 54 mm (a payment card) side by side, front left and back right,
// with cut marks at the corners and a dashed fold line between them. Fridge: the whole page in
// large type. Both put the QR code on the card; every length is in points (1/72 inch).
class CardSheet
{
public:
    CardSheet(const Json& member, const CardOptions& options,
              const QPageSize& paper = QPageSize(QPageSize::Letter));

    CardFormat format() const { return m_format; }
    const QPageSize& paper() const { return m_paper; }
    // The facts as shown: sections may show fewer items than they hold.
    const CardContent& content() const { return m_content; }
    const QrText& qr() const { return m_qr; }
    // Section titles that were shortened to fit, "QR code" last when its text was shortened.
    QStringList shortened() const;

    // Draws the sheet; the painter's device is the whole paper at `dots_per_point`.
    void draw(QPainter& painter, qreal dots_per_point) const;

    // Where the wallet card's front and back sides lie on the paper (empty for the fridge).
    QRectF front_side() const;
    QRectF back_side() const;

    struct Line
    {
        QString text;
        QPointF baseline; // points from the paper's top-left corner
        qreal size;       // points
        bool bold = false;
        int section = -1; // index into content().sections, or -1 for the name and the like
    };

    // Every line of text on the card, where and how large it is drawn.
    const std::vector<Line>& lines() const { return m_lines; }

private:
    struct Geometry;
    bool lay_out(const CardContent& content, std::vector<Line>* lines) const;
    Geometry geometry() const;

    CardFormat m_format;
    QPageSize m_paper;
    CardContent m_content;
    QrText m_qr;
    QrMatrix m_matrix;
    std::vector<Line> m_lines;
};

// A one-page PDF of the sheet (it begins with "%PDF"). Throws std::runtime_error when it
// cannot be drawn.
QByteArray card_pdf(const CardSheet& sheet);

// The sheet as a picture at `dpi`, white paper, for the preview.
QImage card_image(const CardSheet& sheet, qreal dpi);

// Writes `bytes` to `path` through a temporary file in the same folder and a rename, readable
// by the owner only and on the disk before this returns. Throws std::runtime_error with the
// reason when it cannot.
void save_private_file(const QString& path, const QByteArray& bytes);

// The font every card text is set in, at `points`: a sans family with every script behind it.
QFont card_font(qreal points, bool bold = false);
