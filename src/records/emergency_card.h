#pragma once

#include <functional>
#include <vector>

#include <QDate>
#include <QString>
#include <QStringList>

#include "common/json.h"

// The emergency card: the facts a paramedic or a babysitter reads first, for one member, on a
// wallet card or a fridge sheet, and the same facts as plain text for its QR code. Built from
// the saved member record only (never from an unfinished profile).

enum class CardFormat { wallet, fridge };

struct CardOptions
{
    CardFormat format = CardFormat::wallet;
    bool include_insurance = false; // off by default: a lost card should not carry them
    QDate today = QDate::currentDate();
};

// One fact of a section, such as one allergy or one medication, in the three lengths it can
// be shown at when space runs short: with its details, by name, and by its shortest name.
struct CardItem
{
    QString text;        // as shown now
    bool severe = false; // a severe allergy: listed first and marked
    QString full;        // "Warfarin 5 mg — every evening"
    QString name;        // "Warfarin 5 mg"
    QString short_name;  // "Warfarin"
};

// A titled group of facts, most important first. `shown` items of it fit on the card; the
// rest are counted on a "+N more" line.
struct CardSection
{
    QString title;    // on the card: "Allergies"
    QString qr_label; // in the QR text: "Allergy"
    std::vector<CardItem> items;
    size_t shown = 0;
    bool notes = false;     // the care notes: shortened first when space runs out
    bool cut_short = false; // an item's text was shortened to fit
    bool banded = false;    // drawn in the allergy band
    bool dropped = false;   // left off whole, to make room for the names above it
    int rank = 0;           // how much it matters when space runs out: 0 the most

    // The allergies, medications, conditions and emergency contacts: every name of these
    // comes before any other fact.
    bool essential() const;
    size_t hidden() const { return items.size() - shown; }
    bool shortened() const;
};

struct CardContent
{
    QString name;
    QString born;  // "1950-03-04 (age 76)", or empty
    QString blood; // when the profile holds a blood type
    std::vector<CardSection> sections;
    QString made; // "Made 2026-12-16 — check it is current"

    // "Born 1950-03-04 (age 76) · Blood type O+", empty when neither is known.
    QString identity() const;
};

// The facts of the card for a member record (as FamilyStore::members returns it), every item
// shown.
CardContent card_content(const Json& member, const CardOptions& options);

// The line under a shortened section: "+4 more — see the full emergency report".
QString more_line(size_t hidden);

// The titles of the sections that do not show everything they hold.
QStringList shortened_sections(const CardContent& content);

// Cuts every fact longer than `limit` characters at a word, marked with "…".
void cap_items(CardContent& content, qsizetype limit);

// Shortens `content` until `fits` holds, every name kept as long as it can be: first the care
// notes are cut back, then the other facts go (insurance, pharmacy, doctor, care needs),
// least important first, then the allergies', medicines' and conditions' details
// (reactions, treatments, schedules), then their names shorten ("Levetiracetam 500 mg" to
// "Levetiracetam"), and only then the longest list hides its last names, counted on a
// "+N more" line (never "+1 more", which takes the room of the name it hides). Whatever room
// is left then goes back to names, details and other facts, in that order. Returns whether it
// fits.
bool fit_content(CardContent& content, const std::function<bool(const CardContent&)>& fits);

// ---- QR code ------------------------------------------------------------------------------

// The largest QR code a phone camera reads reliably when printed 25 mm wide: version 12 at
// error correction M (65 modules, about 0.38 mm each): 284 bytes of UTF-8 after the marker
// that says the bytes are UTF-8.
inline constexpr int QR_MAX_VERSION = 12;
inline constexpr int QR_TEXT_LIMIT = 284; // bytes of UTF-8
// The fridge sheet's larger code holds the names of a long record: version 20 at M, printed
// 45 mm wide.
inline constexpr int FRIDGE_QR_MAX_VERSION = 20;
inline constexpr int FRIDGE_QR_TEXT_LIMIT = 663;

struct QrText
{
    QString text;
    bool shortened = false;
};

// The card's facts as plain text with short labels, one fact a line, kept within
// QR_TEXT_LIMIT bytes and shortened as the card is; "(shortened)" when a name is missing.
QrText qr_text(const CardContent& content, int limit = QR_TEXT_LIMIT);

// The modules of a QR code at error correction M in byte mode, row by row (true is dark),
// without the quiet zone; empty when the text cannot be encoded.
struct QrMatrix
{
    int width = 0;
    int version = 0;
    std::vector<bool> dark;

    bool at(int x, int y) const { return dark[size_t(y * width + x)]; }
};
QrMatrix qr_matrix(const QByteArray& utf8);
