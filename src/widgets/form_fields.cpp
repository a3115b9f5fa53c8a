/*
 * Builds form widgets bound to ObservedText values, along with small event-filter helpers for
 * focus-out and click actions. Each filter object is a QObject child of the widget it watches, so
 * it is deleted with that widget. The bindings compare before writing, so a change echoed back
 * from the other side stops after one step instead of looping.
 */
#include "widgets/form_fields.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>

#include "common/observed_text.h"
#include "common/text.h"
#include "widgets/birthday_picker.h"
#include "widgets/choice_combobox.h"
#include "widgets/style.h"

namespace form {

namespace {

// Runs an action whenever the focus leaves a widget.
class OnLeaving : public QObject
{
public:
    OnLeaving(QWidget* field, std::function<void()> act) : QObject(field), m_act(std::move(act))
    {
        field->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        // The filter returns false, so the widget still handles the focus-out itself.
        if (event->type() == QEvent::FocusOut)
            m_act();
        return false;
    }

private:
    std::function<void()> m_act;
};

// Runs an action on a left click on a widget.
class OnClick : public QObject
{
public:
    OnClick(QWidget* widget, std::function<void()> act) : QObject(widget), m_act(std::move(act))
    {
        widget->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            m_act();
            // The release is consumed, so the widget itself never sees it.
            return true;
        }
        return false;
    }

private:
    std::function<void()> m_act;
};

} // namespace

void on_click(QWidget* widget, std::function<void()> act)
{
    new OnClick(widget, std::move(act));
    widget->setCursor(Qt::PointingHandCursor);
}

int chars_wide(const QWidget* widget, int chars)
{
    // Example: an average character width of 7 and 22 characters give 7 * 22 + 16 = 170 pixels.
    return widget->fontMetrics().averageCharWidth() * chars + 16;
}

QLabel* label(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* shown = new QLabel(text, parent);
    style::style_label(shown, 11);
    if (buddy) {
        shown->setBuddy(buddy);
        // Without the marker a screen reader would read the "*" aloud.
        QString name = text;
        // "Surname *" gives the accessible name "Surname"; the shown label keeps the marker.
        if (name.endsWith(QStringLiteral(" *")))
            name.chop(2);
        buddy->setAccessibleName(name);
    }
    return shown;
}

QLineEdit* line_edit(ObservedText* value, QWidget* parent, int width_chars)
{
    auto* field = new QLineEdit(value->value(), parent);
    field->setFont(style::font(11));
    if (width_chars > 0)
        field->setMinimumWidth(chars_wide(field, width_chars));
    // Field edits go to the value and value changes come back to the field; each side writes only
    // on a difference, so setting one side does not bounce back again.
    QObject::connect(field, &QLineEdit::textChanged, value, [value](const QString& text) {
        if (value->value() != text)
            value->set(text);
    });
    QObject::connect(value, &ObservedText::changed, field, [field](const QString& text) {
        if (field->text() != text)
            field->setText(text);
    });
    return field;
}

QPlainTextEdit* text_area(ObservedText* value, QWidget* parent, int lines, int width_chars)
{
    auto* area = new QPlainTextEdit(value->value(), parent);
    area->setFont(style::font(11));
    area->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Tab moves to the next control instead of typing a tab character.
    area->setTabChangesFocus(true);
    const QFontMetrics metrics(area->font());
    area->setMinimumWidth(chars_wide(area, width_chars));
    // Example: a line spacing of 18, four lines and a frame width of 1 give 72 + 2 + 8 = 82
    // pixels.
    area->setFixedHeight(metrics.lineSpacing() * lines + 2 * area->frameWidth() + 8);
    // Every edit in the area is written to the value when the text differs from it.
    QObject::connect(area, &QPlainTextEdit::textChanged, value, [area, value] {
        const QString text = area->toPlainText();
        if (value->value() != text)
            value->set(text);
    });
    return area;
}

QWidget* date_field(ObservedText* value, QWidget* parent, const QString& date_label,
                    QLineEdit** field_out, DateKind kind)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    QLineEdit* field = line_edit(value, row);
    auto* open = new QPushButton(QStringLiteral("▾"), row);
    open->setObjectName(QStringLiteral("datePickerButton"));
    open->setAccessibleName(QStringLiteral("Choose %1").arg(date_label));
    // Not auto-default, so pressing Enter in a dialog does not open the picker.
    open->setAutoDefault(false);
    open->setFixedWidth(36);
    style::style_secondary_button(open, 11);
    layout->addWidget(field, 1);
    layout->addWidget(open);
    QObject::connect(open, &QPushButton::clicked, row, [row, value, date_label, kind] {
        BirthdayPicker::Options options;
        // Dated and Expiry both set expiry, while Birthday clears it; only Dated passes its label
        // on to the picker.
        options.expiry = kind != DateKind::Birthday;
        if (kind == DateKind::Dated)
            options.date_label = date_label;
        // The picker is parented to the row's window and is given the same value the field is
        // bound to.
        new BirthdayPicker(row->window(), value, options);
    });
    if (field_out)
        *field_out = field;
    return row;
}

ChoiceCombobox* choice_box(ObservedText* value, QWidget* parent, const QStringList& values,
                           bool read_only, int rows, int width_chars)
{
    ChoiceCombobox::Options options;
    options.values = values;
    options.read_only = read_only;
    options.visible_rows = rows;
    options.width_chars = width_chars;
    return new ChoiceCombobox(parent, value, options);
}

ChoiceCombobox* member_box(const Json& members, ObservedText* member_id, QWidget* parent,
                           int width_chars)
{
    QStringList names;
    QStringList ids;
    for (const Json& member : members) {
        names << text_field(member, "name");
        ids << text_field(member, "id");
    }
    ChoiceCombobox::Options options;
    options.read_only = true;
    options.width_chars = width_chars;
    options.values = names;
    // No value is bound to the box: the box shows names, while the stored value is an id, which is
    // mapped by position through ids.
    auto* box = new ChoiceCombobox(parent, nullptr, options);
    box->setObjectName(QStringLiteral("memberBox"));
    // An id that is not in the list gives -1, which leaves the box with no current choice.
    box->setCurrentIndex(static_cast<int>(ids.indexOf(member_id->value())));
    // activated fires only on a user's choice, so setting the index above writes nothing back.
    // Example: names Ann and Ann with ids 7 and 9; choosing position 1 stores 9.
    QObject::connect(box, &QComboBox::activated, member_id, [member_id, ids](int position) {
        if (position >= 0 && position < ids.size())
            member_id->set(ids[position]);
    });
    return box;
}

void on_leaving(QWidget* field, std::function<void()> act)
{
    new OnLeaving(field, std::move(act));
}

void format_on_leaving(QLineEdit* field, QString (*format)(const QString&))
{
    on_leaving(field, [field, format] {
        const QString formatted = format(field->text());
        // Setting the text only when it differs avoids a needless textChanged, which a line_edit
        // binding would turn into a write to its value.
        if (formatted != field->text())
            field->setText(formatted);
    });
}

} // namespace form
