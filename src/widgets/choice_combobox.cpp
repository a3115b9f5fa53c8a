#include "widgets/choice_combobox.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QScreen>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include <algorithm>

#include "common/observed_text.h"
#include "widgets/style.h"

class ChoiceCombobox::Field : public QLineEdit
{
public:
    explicit Field(ChoiceCombobox* box) : QLineEdit(box), m_box(box) {}

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        QScopedValueRollback typing(m_box->m_typing, true);
        QLineEdit::keyPressEvent(event);
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        QScopedValueRollback typing(m_box->m_typing, true);
        QLineEdit::focusOutEvent(event);
    }

private:
    ChoiceCombobox* m_box;
};

ChoiceCombobox::ChoiceCombobox(QWidget* parent, ObservedText* value, const Options& options)
    : QComboBox(parent), m_value(value ? value : new ObservedText({}, this)),
      m_custom(options.allow_custom && !options.read_only)
{
    setMaxVisibleItems(std::max(1, options.visible_rows));
    view()->setTextElideMode(Qt::ElideRight);
    if (options.width_chars > 0) {
        setMinimumContentsLength(options.width_chars);
        setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    }

    if (m_custom) {
        setLineEdit(new Field(this));
        // Typed text is a value, not a new choice, and inline completion would put words
        // the user never typed into the value.
        setInsertPolicy(QComboBox::NoInsert);
        setCompleter(nullptr);
        connect(this, &QComboBox::editTextChanged, this, &ChoiceCombobox::display_to_value);
    }
    // After setEditable: the field inside takes the box's font only when it is set.
    setFont(style::font(11));
    if (lineEdit())
        lineEdit()->setFont(font());
    set_values(options.values);
    {
        // The display starts equal to the value.
        QScopedValueRollback guard(m_syncing, true);
        show_text(m_value->value());
    }

    connect(m_value, &ObservedText::changed, this, &ChoiceCombobox::value_to_display);
    connect(this, &QComboBox::textActivated, this, &ChoiceCombobox::on_activated);
}

ChoiceCombobox::~ChoiceCombobox()
{
    // Qt would drop these connections only after the child widgets are gone; cut them first
    // so no write to the caller's value can reach a half-destroyed box.
    if (m_value)
        disconnect(m_value, nullptr, this, nullptr);
    if (lineEdit())
        disconnect(lineEdit(), nullptr, this, nullptr);
    disconnect(this, nullptr, this, nullptr);
}

void ChoiceCombobox::set_values(const QStringList& values)
{
    QStringList shown;
    if (m_custom) {
        shown << ADD_NEW;
        for (const QString& v : values)
            if (!v.trimmed().isEmpty() && v != ADD_NEW)
                shown << v;
    } else {
        shown = values;
    }

    // Refilling the list moves the current entry; keep what the field shows.
    QScopedValueRollback guard(m_syncing, true);
    const QString display = m_custom ? currentText() : (m_value ? m_value->value() : QString());
    clear();
    addItems(shown);
    if (m_custom)
        setCurrentIndex(findText(display));
    show_text(display);
}

QStringList ChoiceCombobox::values() const
{
    QStringList out;
    for (int i = 0; i < count(); ++i)
        out << itemText(i);
    return out;
}

void ChoiceCombobox::showPopup()
{
    Q_EMIT about_to_open();
    QComboBox::showPopup();
    fit_popup_width();
}

void ChoiceCombobox::fit_popup_width()
{
    QWidget* popup = view()->window();
    if (popup == window() || !popup->isVisible())
        return;
    int longest = view()->sizeHintForColumn(0);
    const QFontMetrics metrics = view()->fontMetrics();
    for (int i = 0; i < count(); ++i)
        longest = std::max(longest, metrics.horizontalAdvance(itemText(i)) + 16);
    // The list's frame and scroll bar take what the popup has beyond the list's viewport.
    const int chrome = popup->width() - view()->viewport()->width();
    const QRect screen = popup->screen()->availableGeometry();
    const int wanted = std::min(longest + chrome, screen.width());
    if (wanted <= popup->width())
        return;
    QRect area = popup->geometry();
    area.setWidth(wanted);
    if (area.right() > screen.right())
        area.moveRight(screen.right());
    if (area.left() < screen.left())
        area.moveLeft(screen.left());
    popup->setGeometry(area);
}

QString ChoiceCombobox::shown_text() const
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    if (currentIndex() < 0 && !placeholderText().isEmpty())
        option.currentText = placeholderText();
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    return fontMetrics().elidedText(option.currentText, Qt::ElideRight, field.width() - 2);
}

void ChoiceCombobox::paintEvent(QPaintEvent* event)
{
    if (isEditable()) {
        QComboBox::paintEvent(event);
        return;
    }
    // As QComboBox paints, with the label cut at its end rather than clipped.
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    if (currentIndex() < 0 && !placeholderText().isEmpty())
        option.palette.setBrush(QPalette::ButtonText, option.palette.placeholderText());
    option.currentText = shown_text();
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

void ChoiceCombobox::display_to_value(const QString& display)
{
    if (m_syncing || display == ADD_NEW || !m_value)
        return;
    QScopedValueRollback guard(m_syncing, true);
    m_value->set(display);
    // An observer of the value may have rewritten it (formatting); show what was kept.
    if (m_value && m_value->value() != display)
        setEditText(m_value->value());
}

void ChoiceCombobox::value_to_display(const QString& value)
{
    if (m_syncing)
        return;
    QScopedValueRollback guard(m_syncing, true);
    show_text(value);
}

void ChoiceCombobox::show_text(const QString& value)
{
    if (m_custom) {
        if (currentText() != value)
            setEditText(value);
        return;
    }
    // A plain box cannot show text outside its list as a choice; show it greyed instead.
    // Names may repeat: the current entry stays when it already shows the value.
    const int index =
        currentIndex() >= 0 && currentText() == value ? currentIndex() : findText(value);
    setPlaceholderText(index < 0 ? value : QString());
    setCurrentIndex(index);
}

void ChoiceCombobox::on_activated(const QString& text)
{
    if (m_typing)
        return;
    if (m_custom) {
        if (text == ADD_NEW) {
            start_new_entry();
            return;
        }
    } else if (m_value) {
        m_value->set(text);
    }
    Q_EMIT choice_selected(text);
}

void ChoiceCombobox::start_new_entry()
{
    setCurrentIndex(-1);
    setEditText(QString()); // empties the value through display_to_value
    setFocus(Qt::OtherFocusReason);
    lineEdit()->setCursorPosition(0);
}

void ChoiceCombobox::showEvent(QShowEvent* event)
{
    QComboBox::showEvent(event);
    // The typing field inside a box is read on its own when it has the focus: it carries the
    // box's name, or the text of the label that names the box.
    QLineEdit* field = lineEdit();
    if (!field || !field->accessibleName().isEmpty())
        return;
    QString name = accessibleName();
    if (name.isEmpty() && parentWidget())
        for (const QLabel* label : parentWidget()->findChildren<QLabel*>())
            if (label->buddy() == this) {
                name = label->text().remove(u'&');
                break;
            }
    field->setAccessibleName(name);
}
