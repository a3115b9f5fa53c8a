#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QAbstractButton;
class QLabel;
class QWidget;

// The one place for the program's colours and fonts.
namespace style {

inline constexpr const char* PAGE_BACKGROUND = "#FAF9F8";
inline constexpr const char* INK = "#294452";        // headings and ink
inline constexpr const char* BODY_TEXT = "#617584";  // body text
inline constexpr const char* FOCUS_RING = "#786C88"; // keyboard focus ring
// Header bands and accent buttons are drawn with this colour; the appearance handler swaps
// it for the theme's accent whenever a widget is shown, so pages never need the theme.
inline constexpr const char* ACCENT = "#EFE3E7";
inline constexpr const char* SECONDARY = "#ECE8E4"; // secondary buttons
inline constexpr const char* FONT_FAMILY = "Segoe UI";

// The calendar picker: a window warmer than the pages, with its own lilac day buttons.
inline constexpr const char* PICKER_BACKGROUND = "#FAF8F5";
inline constexpr const char* PICKER_HEADING = "#484451";
inline constexpr const char* PICKER_SECONDARY = "#595560";
inline constexpr const char* DAY_FACE = "#EADFF3";
inline constexpr const char* DAY_CURRENT = "#DBCCE8";
inline constexpr const char* DAY_DISABLED = "#F2EDF5";
// Text of controls that cannot be used right now, and thin outlines of pop-ups.
inline constexpr const char* DISABLED_TEXT = "#9AA7B0";
inline constexpr const char* POPUP_BORDER = "#D9D3CE";

// Text-size factor (1, 1.15 or 1.3), set once at start-up by the appearance.
double text_scale();
void set_text_scale(double factor);

// Tree-view row height: 32 pixels grown by the text-size factor (32, 37 or 42).
int tree_row_height();

// The pale tint of an accent colour: each component c becomes c * 0.2 + 204, written as
// "#rrggbb" in lower case. Used for the coloured strips of cards.
QString soft_colour(const QColor& accent);

// "Segoe UI" at a point size, grown by the text-size factor; Qt falls back to the system
// sans font where Segoe UI is missing.
QFont font(double points, bool bold = false);

// A label in the program's fonts and colours.
void style_label(QLabel* label, double points, bool bold = false, const char* colour = INK);

// Flat buttons with a 2-pixel focus ring: accent face (recoloured by the theme) or the
// secondary face.
void style_accent_button(QAbstractButton* button, double points = 12);
void style_secondary_button(QAbstractButton* button, double points = 12);

// Fills a widget's background with a colour through its style sheet.
void fill_background(QWidget* widget, const char* colour);

} // namespace style
