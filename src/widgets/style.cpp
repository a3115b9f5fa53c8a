/*
 * Builds the program's one application style sheet from role selectors and named colours, and
 * gives helpers that tag widgets, make fonts and style labels and buttons to match it. set_role
 * writes the "role" property that the sheet's [role="..."] selectors match, and
 * install_application_style hands the finished sheet to the application. g_text_scale is state
 * shared by font and tree_row_height; set_text_scale must therefore come before fonts are made and
 * before the sheet is built, because the row height is written into the sheet's text and a font
 * keeps the size it was made with.
 */
#include "widgets/style.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include <cmath>

namespace style {

namespace {
// Starts at 1 so fonts and row heights are usable before set_text_scale runs.
double g_text_scale = 1.0;

// One role's flat-button rules. The face is a QString, not a constant, so a theme's accent can be
// passed in. On focus the transparent 2-pixel border is replaced by a coloured one of the same
// width, so the button's size does not change.
QString button_rules(const char* role, const QString& face)
{
    return QStringLiteral("QAbstractButton[role=\"%1\"] { background-color: %2; color: %3;"
                          " border: 2px solid transparent; outline: none; padding: 6px 16px;"
                          " border-radius: 4px; }"
                          "QAbstractButton[role=\"%1\"]:focus { border: 2px solid %4; }"
                          "QAbstractButton[role=\"%1\"]:disabled { color: %5; }\n")
        .arg(QLatin1String(role), face, QLatin1String(INK), QLatin1String(FOCUS_RING),
             QLatin1String(DISABLED_TEXT));
}
// A wizard button: flat face, heading ink, one pressed colour, a focus ring drawn inside.
QString wizard_button_rules(const char* role, const char* face, const char* edge = nullptr)
{
    // With an edge, the button is outlined 1 pixel wide in that colour; without one, it gets the
    // same transparent 2-pixel border as button_rules.
    const QString border = edge ? QStringLiteral("1px solid %1").arg(QLatin1String(edge))
                                : QStringLiteral("2px solid transparent");
    // A multi-argument arg fills the markers in order of their numbers, so the role fills every %1
    // of the three selectors at once.
    return QStringLiteral("QPushButton[role=\"%1\"] { background-color: %2; color: %3;"
                          " border: %4; outline: none; border-radius: 4px; }"
                          "QPushButton[role=\"%1\"]:focus { border: 2px solid %5; }"
                          "QPushButton[role=\"%1\"]:pressed { background-color: %6; }"
                          "QPushButton[role=\"%1\"]:disabled { color: %7; }\n")
        .arg(QLatin1String(role), QLatin1String(face), QLatin1String(INK), border,
             QLatin1String(FOCUS_RING), QLatin1String(PRESSED), QLatin1String(DISABLED_TEXT));
}
} // namespace

void set_role(QWidget* widget, const char* role)
{
    // Stored as a QString because the sheet's selectors compare the property as a string.
    widget->setProperty("role", QString::fromLatin1(role));
    // Plain widgets paint a style-sheet background only when asked to.
    widget->setAttribute(Qt::WA_StyledBackground, true);
    // A polished widget has already worked out its style, so it is unpolished and polished again
    // for the new role to take effect; an unpolished widget picks the role up at its first polish.
    if (widget->testAttribute(Qt::WA_WState_Polished)) {
        widget->style()->unpolish(widget);
        widget->style()->polish(widget);
    }
}

double text_scale()
{
    return g_text_scale;
}

void set_text_scale(double factor)
{
    // Zero or a negative factor falls back to 1; there is no upper bound.
    g_text_scale = factor > 0 ? factor : 1.0;
}

int tree_row_height()
{
    // Rounded to the nearest pixel: 32 × 1.15 = 36.8 gives 37, and 32 × 1.3 = 41.6 gives 42.
    return static_cast<int>(std::lround(32 * g_text_scale));
}

// Where two rules have the same specificity, the later one wins. The choice buttons' pressed rule
// is therefore added after their base rules, which overrides the shared pressed colour.
QString application_style_sheet(const QString& accent)
{
    QString sheet;
    // The accent goes in as raw text, so it must be a colour the style-sheet syntax accepts, such
    // as "#EFE3E7".
    sheet += QStringLiteral("QWidget[role=\"%1\"] { background-color: %2; }\n")
                 .arg(QLatin1String(role::HEADER_BAND), accent);
    sheet += QStringLiteral("QWidget[role=\"%1\"] { background-color: %2; }\n")
                 .arg(QLatin1String(role::PAGE), QLatin1String(PAGE_BACKGROUND));
    sheet += QStringLiteral("QWidget[role=\"%1\"] { background-color: %2; }\n")
                 .arg(QLatin1String(role::PICKER), QLatin1String(PICKER_BACKGROUND));
    sheet += button_rules(role::ACCENT_BUTTON, accent);
    sheet += button_rules(role::SECONDARY_BUTTON, QLatin1String(SECONDARY));
    sheet += button_rules(role::ADD_BUTTON, QLatin1String(LILAC));
    sheet += button_rules(role::WARM_BUTTON, QLatin1String(SAND));
    // The narrow "▾" button beside date fields keeps its glyph clear of the padding.
    sheet += QStringLiteral("QPushButton#datePickerButton { padding: 4px 0px; }\n");
    sheet += button_rules(role::ROSE_BUTTON, QLatin1String(ROSE));
    // Descendant selectors: every QPushButton inside a day-grid widget gets these rules, so the
    // day buttons need no role of their own. %4 is used both for a button whose "current" property
    // is "true" and for hover.
    sheet += QStringLiteral("QWidget[role=\"%1\"] QPushButton { background-color: %2; color: %3;"
                            " border: none; border-radius: 5px; padding: 4px 0px; outline: none; }"
                            "QWidget[role=\"%1\"] QPushButton[current=\"true\"] {"
                            " background-color: %4; font-weight: bold; }"
                            "QWidget[role=\"%1\"] QPushButton:hover { background-color: %4; }"
                            "QWidget[role=\"%1\"] QPushButton:focus { border: 2px solid %5; }"
                            "QWidget[role=\"%1\"] QPushButton:disabled { background-color: %6;"
                            " color: %7; }\n")
                 .arg(QLatin1String(role::DAY_GRID), QLatin1String(DAY_FACE),
                      QLatin1String(PICKER_HEADING), QLatin1String(DAY_CURRENT),
                      QLatin1String(FOCUS_RING), QLatin1String(DAY_DISABLED),
                      QLatin1String(DISABLED_TEXT));
    sheet += QStringLiteral("QFrame[role=\"%1\"] { background-color: #FFFFFF;"
                            " border: 1px solid #E6E8EB; }"
                            "QFrame[role=\"%1\"]:focus { border: 1px solid %2; }\n")
                 .arg(QLatin1String(role::CARD), QLatin1String(FOCUS_RING));
    // The colours here are literals, not named constants; only the focus ring comes from the
    // palette above.
    sheet += QStringLiteral("QPushButton[role=\"%1\"] { background-color: #FFFFFF; color: #B46675;"
                            " border: 2px solid transparent; outline: none; padding: 6px 14px;"
                            " border-radius: 4px; }"
                            "QPushButton[role=\"%1\"]:pressed { background-color: #F7EFF2; }"
                            "QPushButton[role=\"%1\"]:focus { border: 2px solid %2; }\n")
                 .arg(QLatin1String(role::EMERGENCY_BUTTON), QLatin1String(FOCUS_RING));
    // The highlighted menu item takes the theme's accent.
    sheet += QStringLiteral("QMenu[role=\"%1\"] { background-color: %2; color: %3;"
                            " border: 1px solid %4; padding: 4px; }"
                            "QMenu[role=\"%1\"]::item { padding: 6px 28px 6px 16px;"
                            " border-radius: 4px; }"
                            "QMenu[role=\"%1\"]::item:selected { background-color: %5; }"
                            "QMenu[role=\"%1\"]::item:disabled { color: %6; }\n")
                 .arg(QLatin1String(role::EDITING_MENU), QLatin1String(PAGE_BACKGROUND),
                      QLatin1String(INK), QLatin1String(POPUP_BORDER), accent,
                      QLatin1String(DISABLED_TEXT));
    sheet += QStringLiteral("QTextEdit[role=\"%1\"], QPlainTextEdit[role=\"%1\"] {"
                            " background-color: %2; color: %3; }\n")
                 .arg(QLatin1String(role::READING_PANE), QLatin1String(PAGE_BACKGROUND),
                      QLatin1String(INK));
    // The selection colour is INK (%4), the same as the normal text, so selected rows keep their
    // ink.
    sheet += QStringLiteral("QTableView[role=\"%1\"] { background-color: %2;"
                            " alternate-background-color: %3; color: %4; border: 1px solid %5;"
                            " selection-background-color: %6; selection-color: %4; }"
                            "QTableView[role=\"%1\"]:focus { border: 1px solid %7; }"
                            "QHeaderView[role=\"%1\"]::section { background-color: %8;"
                            " color: %4; border: none; border-bottom: 1px solid %5;"
                            " padding: 6px 3px; font-weight: bold; }"
                            "QTableView[role=\"%1\"]::item { padding: 0px 8px; }\n")
                 .arg(QLatin1String(role::RECORD_TABLE), QLatin1String(PANEL),
                      QLatin1String(ROW_ALTERNATE), QLatin1String(INK), QLatin1String(PANEL_BORDER),
                      QLatin1String(ROW_SELECTED), QLatin1String(FOCUS_RING),
                      QLatin1String(HEADING_STRIP));
    // This rule has no role selector, so it applies to every progress bar in the program.
    sheet +=
        QStringLiteral("QProgressBar { background-color: %1; border: 1px solid %2;"
                       " border-radius: 4px; min-height: 14px; }"
                       "QProgressBar::chunk { background-color: %3; border-radius: 3px; }\n")
            .arg(QLatin1String(PANEL), QLatin1String(PANEL_BORDER), QLatin1String(PROGRESS_FILL));
    // Selected topics show their text in the panel colour (%2) on the darker TOPIC_SELECTED
    // background.
    sheet += QStringLiteral("QListWidget[role=\"%1\"] { background-color: %2; color: %3;"
                            " border: 1px solid %4; selection-background-color: %5;"
                            " selection-color: %2; }"
                            "QListWidget[role=\"%1\"]:focus { border: 1px solid %6; }\n")
                 .arg(QLatin1String(role::TOPIC_LIST), QLatin1String(PANEL), QLatin1String(INK),
                      QLatin1String(PANEL_BORDER), QLatin1String(TOPIC_SELECTED),
                      QLatin1String(FOCUS_RING));
    sheet += QStringLiteral("QFrame[role=\"%1\"] { background-color: %2; border: 1px solid %3;"
                            " border-radius: 4px; }"
                            "QFrame[role=\"%1\"] QTextEdit { background-color: %2;"
                            " color: %4; border: none; }"
                            "QFrame[role=\"%1\"] QLabel { border: none; }\n")
                 .arg(QLatin1String(role::DETAILS_BOX), QLatin1String(PANEL),
                      QLatin1String(PANEL_BORDER), QLatin1String(INK));
    sheet += QStringLiteral("QTextEdit[role=\"%1\"] { background-color: %2; color: %3;"
                            " border: none; }\n")
                 .arg(QLatin1String(role::PANEL_TEXT), QLatin1String(PANEL), QLatin1String(INK));
    // One arg call fills two roles: %1 to %4 are for the settings panel, and %5 and %6 are for the
    // grey box.
    sheet += QStringLiteral("QFrame[role=\"%1\"] { background-color: %2; border: 3px solid %3; }"
                            "QFrame[role=\"%1\"] QLabel {"
                            " background-color: transparent; border: none; color: %4; }"
                            "QFrame[role=\"%5\"] { background-color: %6; border: none;"
                            " border-radius: 4px; }\n")
                 .arg(QLatin1String(role::SETTINGS_PANEL), QLatin1String(PANEL),
                      QLatin1String(SETTINGS_PANEL_BORDER), QLatin1String(INK),
                      QLatin1String(role::GREY_BOX), QLatin1String(GREY_BOX));
    // The text of wrapping buttons is a label inside them.
    sheet += QStringLiteral("WrapButton > QLabel { color: %1; background: transparent; }\n")
                 .arg(QLatin1String(INK));
    sheet += wizard_button_rules(role::WIZARD_PRIMARY, LAVENDER);
    sheet += wizard_button_rules(role::WIZARD_SECONDARY, SECONDARY);
    sheet += wizard_button_rules(role::WIZARD_ADD, MINT);
    sheet += wizard_button_rules(role::WIZARD_REMOVE, BLUSH);
    // Item and choice buttons share white faces with a thin POPUP_BORDER outline; the next rule
    // sets choice buttons apart.
    sheet += wizard_button_rules(role::WIZARD_ITEM, PANEL, POPUP_BORDER);
    sheet += wizard_button_rules(role::WIZARD_CHOICE, PANEL, POPUP_BORDER);
    // The [chosen="true"] selector is more specific than the base rule, so a chosen toggle keeps
    // the lavender face.
    sheet += QStringLiteral("QPushButton[role=\"%1\"][chosen=\"true\"] { background-color: %2; }"
                            "QPushButton[role=\"%1\"]:pressed { background-color: %2; }\n")
                 .arg(QLatin1String(role::WIZARD_CHOICE), QLatin1String(LAVENDER));
    // The border is the same colour as the face, so on focus only its colour changes and its
    // 2-pixel width stays the same.
    sheet += QStringLiteral("QPushButton[role=\"%1\"] { background-color: %2; border: 2px solid %2;"
                            " outline: none; }"
                            "QPushButton[role=\"%1\"]:focus { border: 2px solid %3; }"
                            "QPushButton[role=\"%1\"]:pressed { background-color: %4; }\n")
                 .arg(QLatin1String(role::FAMILY_SPACE), QLatin1String(PANEL),
                      QLatin1String(FOCUS_RING), QLatin1String(SPACE_PRESSED));
    // The top margin leaves room for the title, which is placed in that margin at the top left.
    sheet +=
        QStringLiteral("QGroupBox[role=\"%1\"] { background-color: %2; border: 1px solid %3;"
                       " border-radius: 4px; margin-top: 14px; padding: 14px 12px 12px 12px; }"
                       "QGroupBox[role=\"%1\"]::title { subcontrol-origin: margin;"
                       " subcontrol-position: top left; left: 10px; padding: 0px 4px;"
                       " color: %4; }"
                       "QGroupBox[role=\"%1\"] QCheckBox { background-color: %2; color: %5; }\n")
            .arg(QLatin1String(role::FORM_CARD), QLatin1String(PANEL), QLatin1String(PANEL_BORDER),
                 QLatin1String(CAPTION), QLatin1String(INK));
    // Calm scroll bars: a pale track and a rounded handle, no arrow buttons.
    sheet += QStringLiteral(
                 "QScrollBar:vertical { background: %1; width: 12px; margin: 0px; border: none; }"
                 "QScrollBar:horizontal { background: %1; height: 12px; margin: 0px;"
                 " border: none; }"
                 "QScrollBar::handle:vertical { background: %2; min-height: 28px;"
                 " border-radius: 4px; margin: 2px; }"
                 "QScrollBar::handle:horizontal { background: %2; min-width: 28px;"
                 " border-radius: 4px; margin: 2px; }"
                 "QScrollBar::handle:hover { background: %3; }"
                 "QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px;"
                 " border: none; background: none; }"
                 "QScrollBar::add-page, QScrollBar::sub-page { background: none; }\n")
                 .arg(QLatin1String(HEADING_STRIP), QLatin1String(SCROLL_HANDLE),
                      QLatin1String(SCROLL_HANDLE_HOVER));
    // Rows sized for the text in every tree and table of the program.
    sheet += QStringLiteral("QTreeView::item { height: %1px; }\n").arg(tree_row_height());
    return sheet;
}

void install_application_style(const QString& accent)
{
    // Replaces the whole sheet, so calling it again with a new accent restyles every widget. It
    // also rebuilds the row-height rule from the current factor.
    qApp->setStyleSheet(application_style_sheet(accent));
}

// Levels are matched exactly and case-sensitively. An unknown level gets two invalid colours,
// meaning callers should draw neither. "source" has only a foreground.
LevelLook level_look(const QString& level)
{
    if (level == u"caution")
        return {QColor(0xFF, 0xF1, 0xD6), QColor(0x67, 0x46, 0x15)};
    if (level == u"urgent")
        return {QColor(0xF8, 0xDF, 0xE3), QColor(0x84, 0x2C, 0x3D)};
    if (level == u"within")
        return {QColor(0xE4, 0xF0, 0xE7), QColor(0x29, 0x4F, 0x37)};
    if (level == u"source")
        return {QColor(), QColor(0x34, 0x5D, 0x8C)};
    if (level == u"info")
        return {QColor(0xEA, 0xF0, 0xF5), QColor(QLatin1String(INK))};
    return {QColor(), QColor()};
}

QString soft_colour(const QColor& accent)
{
    // Each component is moved four fifths of the way towards white and rounded: 0 → 204, 100 →
    // 224, 255 → 255. Every component therefore lands between 204 and 255.
    auto soft = [](int c) { return static_cast<int>(std::lround(c * 0.2 + 204)); };
    // HexRgb gives "#rrggbb" with lower-case digits.
    return QColor(soft(accent.red()), soft(accent.green()), soft(accent.blue()))
        .name(QColor::HexRgb);
}

QFont font(double points, bool bold)
{
    // setFamilies sets the fallback order. The first family is also passed to the constructor, so
    // the font names it even where the list is not used.
    QFont f(QString::fromLatin1(FONT_FAMILY));
    // Stable metrics where Segoe UI is missing (DejaVu Sans, as the layouts were measured
    // with); Noto then supplies the scripts DejaVu lacks (Chinese, Hindi, Arabic, ...) and the
    // colour pictures people type into names and notes.
    f.setFamilies({QString::fromLatin1(FONT_FAMILY), QStringLiteral("DejaVu Sans"),
                   QStringLiteral("Noto Sans"), QStringLiteral("Noto Sans CJK SC"),
                   QStringLiteral("Noto Sans Devanagari"), QStringLiteral("Noto Sans Arabic"),
                   QStringLiteral("Noto Color Emoji")});
    // The requested size is grown here: 12 points at a factor of 1.15 becomes 13.8.
    f.setPointSizeF(points * g_text_scale);
    f.setBold(bold);
    return f;
}

QLabel* make_label(const QString& text, QWidget* parent, double points, bool bold,
                   const char* colour, const char* name)
{
    // With a parent, the parent owns the label. With a null parent, the caller does.
    auto* label = new QLabel(text, parent);
    // A null name leaves the object name empty.
    if (name)
        label->setObjectName(QLatin1String(name));
    style_label(label, points, bold, colour);
    return label;
}

void style_label(QLabel* label, double points, bool bold, const char* colour)
{
    // Plain text keeps the label from reading tags or entities in user text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font(points, bold));
    // Works on a copy of the palette and sets WindowText, the role a QLabel draws its text with.
    // The colour string must be one QColor can parse.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(QLatin1String(colour)));
    label->setPalette(palette);
}

void style_accent_button(QAbstractButton* button, double points)
{
    // All flat buttons are bold. Only the role differs between the accent and secondary helpers.
    button->setFont(font(points, true));
    button->setCursor(Qt::PointingHandCursor);
    set_role(button, role::ACCENT_BUTTON);
}

void style_secondary_button(QAbstractButton* button, double points)
{
    button->setFont(font(points, true));
    button->setCursor(Qt::PointingHandCursor);
    set_role(button, role::SECONDARY_BUTTON);
}

void style_wizard_button(QPushButton* button, const char* role, double points)
{
    button->setFont(font(points, true));
    button->setCursor(Qt::PointingHandCursor);
    // Without this, a QPushButton in a dialog can become the default button and be pressed by
    // Return in a field.
    button->setAutoDefault(false);
    set_role(button, role);
}

QString button_text(const QString& text)
{
    // Works on a copy. "A & B" becomes "A && B", which Qt shows as a single ampersand.
    return QString(text).replace(u'&', QStringLiteral("&&"));
}

void wrap_label(QLabel* label, int width)
{
    label->setWordWrap(true);
    label->setMaximumWidth(width);
    // The height needed for the wrapped lines is measured once, now. Later changes to the text or
    // font do not update this minimum.
    label->setMinimumHeight(label->heightForWidth(width));
}

void fill_colour(QWidget* widget, const QColor& colour)
{
    // The widget must fill its own background for the palette's Window colour to be painted at
    // all.
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
}

} // namespace style
