#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QAbstractButton;
class QPushButton;
class QLabel;
class QWidget;

// The one place for the program's colours, fonts and looks. A widget's look is chosen by its
// "role" property and drawn by one application style sheet, built here; the theme's accent
// enters only through that sheet, so no page needs to know the theme.
namespace style {

inline constexpr const char* PAGE_BACKGROUND = "#FAF9F8";
inline constexpr const char* INK = "#294452";        // headings and ink
inline constexpr const char* BODY_TEXT = "#617584";  // body text
inline constexpr const char* FOCUS_RING = "#786C88"; // keyboard focus ring
// The default accent of header bands and accent buttons; a theme replaces it.
inline constexpr const char* ACCENT = "#EFE3E7";
inline constexpr const char* SECONDARY = "#ECE8E4"; // secondary buttons
inline constexpr const char* FONT_FAMILY = "Segoe UI";

// The calendar picker: a window warmer than the pages, with its own lilac day buttons.
inline constexpr const char* PICKER_BACKGROUND = "#FAF8F5";
inline constexpr const char* PICKER_HEADING = "#484451";
inline constexpr const char* PICKER_SECONDARY = "#595560";
inline constexpr const char* LILAC = "#EADFF3"; // add buttons and calendar days
inline constexpr const char* SAND = "#EEE5DF";  // the readings' add button
inline constexpr const char* ROSE = "#F5E1E5";  // buttons acting on one reading
inline constexpr const char* DAY_FACE = LILAC;
inline constexpr const char* DAY_CURRENT = "#DBCCE8";
inline constexpr const char* DAY_DISABLED = "#F2EDF5";
// Text of controls that cannot be used right now, and thin outlines of pop-ups.
inline constexpr const char* DISABLED_TEXT = "#9AA7B0";
inline constexpr const char* POPUP_BORDER = "#D9D3CE";
// Lists and the boxes beside them.
inline constexpr const char* PANEL = "#FFFFFF";
inline constexpr const char* PANEL_BORDER = "#E6E8EB";
inline constexpr const char* HEADING_STRIP = "#F3EFEC"; // column headings
inline constexpr const char* ROW_ALTERNATE = "#FBFAF9";
inline constexpr const char* ROW_SELECTED = "#DBCCE8";
inline constexpr const char* SCROLL_HANDLE = "#D3CAC4";
inline constexpr const char* SCROLL_HANDLE_HOVER = "#B9AEA7";

// The settings page: panels with a soft border, grey boxes and count tiles inside them.
inline constexpr const char* SETTINGS_PANEL_BORDER = "#EAE3EA";
inline constexpr const char* GREY_BOX = "#F5F7F8";

// The medications page's counters.
inline constexpr const char* COUNTER_CURRENT = "#F2EBF5";
inline constexpr const char* COUNTER_DUE_SOON = "#FFF5E5";
inline constexpr const char* COUNTER_OVERDUE = "#F8EAED";
inline constexpr const char* COUNTER_DATES_SET = "#EAF2F7";

// The pale amber behind the restore warning.
inline constexpr const char* WARNING_BACKGROUND = "#FFF3DF";

// The filled part of progress bars.
inline constexpr const char* PROGRESS_FILL = "#977D91";

// The chosen help topic.
inline constexpr const char* TOPIC_SELECTED = "#86647C";

// The family wizard: its buttons by role, its family spaces and its form cards.
inline constexpr const char* LAVENDER = LILAC;          // primary buttons, chosen toggles
inline constexpr const char* PRESSED = "#DBCCE8";       // every wizard button while pressed
inline constexpr const char* MINT = "#D8EEEA";          // add buttons
inline constexpr const char* BLUSH = "#F4DDE4";         // remove and delete buttons
inline constexpr const char* CAPTION = "#9075A2";       // captions of form cards
inline constexpr const char* EMBLEM_HOUSE = "#937E99";  // the house of the wizard's emblem
inline constexpr const char* SPACE_PRESSED = "#F7F1F5"; // a family space while pressed
// Stripe colours of family spaces 1 to 7: a colour belongs to the position, not the member.
inline constexpr const char* SLOT_COLOURS[7]{"#EADFF3", "#DDEBD9", "#DAEAF7", "#F8E1D1",
                                             "#D8EEEA", "#F4DDE4", "#F5EDCF"};

// The looks of guidance levels ("caution", "urgent", "within", "info") and of the "source"
// link, for details texts and chart bands.
struct LevelLook
{
    QColor background; // invalid: none
    QColor foreground;
};
LevelLook level_look(const QString& level);

// The looks of the application style sheet, set with set_role.
namespace role {
inline constexpr const char* HEADER_BAND = "header-band";           // accent background
inline constexpr const char* ACCENT_BUTTON = "accent-button";       // accent face
inline constexpr const char* SECONDARY_BUTTON = "secondary-button"; // secondary face
inline constexpr const char* PAGE = "page";                         // page background
inline constexpr const char* PICKER = "picker";                     // calendar window
inline constexpr const char* DAY_GRID = "day-grid";                 // calendar day buttons
inline constexpr const char* CARD = "card";                         // white card, focus ring
inline constexpr const char* EMERGENCY_BUTTON = "emergency-button"; // white, red text
inline constexpr const char* EDITING_MENU = "editing-menu";         // cut/copy/paste menu
inline constexpr const char* READING_PANE = "reading-pane";         // text on the page colour
inline constexpr const char* ADD_BUTTON = "add-button";             // lilac face
inline constexpr const char* WARM_BUTTON = "warm-button";           // sand face
inline constexpr const char* ROSE_BUTTON = "rose-button";           // rose face
inline constexpr const char* RECORD_TABLE = "record-table";         // list of records
inline constexpr const char* DETAILS_BOX = "details-box";           // white box beside a list
inline constexpr const char* TOPIC_LIST = "topic-list";             // list of help topics
inline constexpr const char* PANEL_TEXT = "panel-text";             // white text, no border
inline constexpr const char* SETTINGS_PANEL = "settings-panel";     // white, 3-px soft border
inline constexpr const char* GREY_BOX = "grey-box";                 // grey group, no border
// The family wizard's flat buttons, all pressed in one colour.
inline constexpr const char* WIZARD_PRIMARY = "wizard-primary";     // lavender
inline constexpr const char* WIZARD_SECONDARY = "wizard-secondary"; // help, previous, ...
inline constexpr const char* WIZARD_ADD = "wizard-add";             // mint
inline constexpr const char* WIZARD_REMOVE = "wizard-remove";       // blush
inline constexpr const char* WIZARD_ITEM = "wizard-item";           // white list item
inline constexpr const char* WIZARD_CHOICE = "wizard-choice";       // white toggle, "chosen"
inline constexpr const char* FAMILY_SPACE = "family-space";         // a family space's face
inline constexpr const char* FORM_CARD = "form-card";               // white captioned card
} // namespace role

// Gives a widget one of the looks above. Call before the widget is first shown.
void set_role(QWidget* widget, const char* role);

// Text-size factor (1, 1.15 or 1.3), set once at start-up by the appearance.
double text_scale();
void set_text_scale(double factor);

// Tree-view row height: 32 pixels grown by the text-size factor (32, 37 or 42).
int tree_row_height();

// The application style sheet with this accent and the current tree-row height.
QString application_style_sheet(const QString& accent = QString::fromLatin1(ACCENT));
// Installs it for the whole program; called at start-up and again by the appearance.
void install_application_style(const QString& accent = QString::fromLatin1(ACCENT));

// The pale tint of an accent colour: each component c becomes c * 0.2 + 204, written as
// "#rrggbb" in lower case. Used for the coloured strips of cards.
QString soft_colour(const QColor& accent);

// "Segoe UI" at a point size, grown by the text-size factor; the system's sans fonts stand in
// where Segoe UI is missing.
QFont font(double points, bool bold = false);

// A label in the program's fonts and colours. Its text is plain: user text is never read as
// markup.
void style_label(QLabel* label, double points, bool bold = false, const char* colour = INK);
// A new label styled so; `name` is its object name, when it needs one.
QLabel* make_label(const QString& text, QWidget* parent, double points, bool bold = false,
                   const char* colour = INK, const char* name = nullptr);

// Wraps a label's text at `width` pixels and keeps room for every wrapped line (layouts
// otherwise size a wrapping label for one line).
void wrap_label(QLabel* label, int width);

// Flat buttons with a 2-pixel focus ring: accent face (the theme's) or the secondary face.
void style_accent_button(QAbstractButton* button, double points = 12);
void style_secondary_button(QAbstractButton* button, double points = 12);

// A bold flat button of the family wizard's kind: the face of `role`, a hand cursor, and no
// default-button behaviour (Return in a field never presses it).
void style_wizard_button(QPushButton* button, const char* role, double points = 12);

// Button text shown as given: '&' would otherwise mark a keyboard mnemonic.
QString button_text(const QString& text);

// Fills a widget's background with one colour of its own (not a role: a card's strip).
void fill_colour(QWidget* widget, const QColor& colour);

} // namespace style
