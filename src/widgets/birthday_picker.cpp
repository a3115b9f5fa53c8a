#include "widgets/birthday_picker.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "common/dates.h"
#include "common/observed_text.h"
#include "common/text.h"
#include "widgets/accessibility.h"
#include "widgets/choice_combobox.h"
#include "widgets/style.h"
#include "widgets/window_placement.h"

namespace {

const QStringList WEEKDAYS{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr int WEEK_ROWS = 6;
constexpr int WEEK_ROW_HEIGHT = 38;
constexpr int DAY_GAP = 4;

struct ModeTexts
{
    QString title, heading, clear;
};

ModeTexts mode_texts(const BirthdayPicker::Options& options)
{
    if (!options.date_label.isEmpty()) {
        const QString choose = QStringLiteral("Choose %1").arg(options.date_label);
        return {choose, choose, QStringLiteral("Clear date")};
    }
    if (options.expiry)
        return {"Choose expiry date", "Choose expiry date", "Clear expiry date"};
    return {"Choose birthday", "Choose a birthday", "Clear birthday"};
}

// Buttons here never answer Return on their own: Return in the year box must not press one.
QPushButton* make_button(const QString& text, const QString& name, QWidget* parent, double points)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    style::style_secondary_button(button, points);
    return button;
}

} // namespace

// Gives the picker the spin box's own field, to hear every keystroke.
class BirthdayPicker::YearBox : public QSpinBox
{
public:
    using QSpinBox::lineEdit;
    using QSpinBox::QSpinBox;
};

const QStringList& BirthdayPicker::month_names()
{
    static const QStringList names{"January",   "February", "March",    "April",
                                   "May",       "June",     "July",     "August",
                                   "September", "October",  "November", "December"};
    return names;
}

BirthdayPicker::BirthdayPicker(QWidget* owner, ObservedText* value, const Options& options,
                               const QDate& today)
    : QDialog(owner), m_value(value), m_latest(options.expiry ? max_date() : today),
      m_month(new ObservedText({}, this)), m_message(new ObservedText({}, this))
{
    const ModeTexts texts = mode_texts(options);
    setObjectName(QStringLiteral("birthdayPicker"));
    setWindowTitle(texts.title);
    setWindowModality(owner ? Qt::WindowModal : Qt::ApplicationModal);
    style::set_role(this, style::role::PICKER);

    // Open on the month of the current value when it is a readable date within the limit.
    const std::optional<QDate> current = parse_date(value ? value->value().trimmed() : QString());
    const QDate start =
        current && *current <= m_latest ? *current : (options.expiry ? today : QDate(1970, 1, 1));
    m_month->set(month_names().at(start.month() - 1));

    auto* root = new QVBoxLayout(this);
    root->setSizeConstraint(QLayout::SetFixedSize);
    root->setContentsMargins(24, 20, 24, 18);
    root->setSpacing(8);

    auto* heading = style::make_label(texts.heading, this, 17, true, style::PICKER_HEADING);
    heading->setObjectName(QStringLiteral("pickerHeading"));
    root->addWidget(heading);
    root->addWidget(style::make_label(QStringLiteral("You can type any year in the Year box."),
                                      this, 11, false, style::PICKER_SECONDARY));
    root->addSpacing(4);

    // ‹  Month  Year  ›
    auto* previous = make_button(QStringLiteral("‹"), QStringLiteral("previousMonth"), this, 16);
    auto* next = make_button(QStringLiteral("›"), QStringLiteral("nextMonth"), this, 16);
    // Clicking the arrows leaves the focus (and any half-typed year) in the year box.
    previous->setFocusPolicy(Qt::TabFocus);
    next->setFocusPolicy(Qt::TabFocus);
    // Named by what they do: a screen reader would read the glyphs as punctuation.
    for (auto [button, name] :
         {std::pair{previous, "Previous month"}, std::pair{next, "Next month"}}) {
        button->setToolTip(QLatin1String(name));
        button->setAccessibleName(QLatin1String(name));
    }
    connect(previous, &QPushButton::clicked, this, [this] { move_month(-1); });
    connect(next, &QPushButton::clicked, this, [this] { move_month(+1); });

    m_month_box = new ChoiceCombobox(this, m_month, {.values = month_names(), .read_only = true});
    m_month_box->setObjectName(QStringLiteral("monthBox"));

    m_year_box = new YearBox(this);
    m_year_box->setObjectName(QStringLiteral("yearBox"));
    m_year_box->setLocale(QLocale::c()); // plain ASCII digits, no group separators
    m_year_box->setFont(style::font(11));
    m_year_box->setRange(1, m_latest.year());
    m_year_box->setValue(start.year());
    m_year_box->setMinimumWidth(m_year_box->fontMetrics().horizontalAdvance(QString(7, '0')) + 28);

    auto* controls = new QHBoxLayout;
    controls->setSpacing(10);
    controls->addWidget(previous, 0, Qt::AlignBottom);
    for (auto [caption, field] : {std::pair<const char*, QWidget*>{"Month", m_month_box},
                                  std::pair<const char*, QWidget*>{"Year", m_year_box}}) {
        auto* column = new QVBoxLayout;
        column->setSpacing(2);
        QLabel* label = style::make_label(caption, this, 10, false, style::PICKER_SECONDARY);
        label->setBuddy(field);
        field->setAccessibleName(QLatin1String(caption));
        column->addWidget(label);
        column->addWidget(field);
        controls->addLayout(column, field == m_month_box ? 3 : 2);
    }
    controls->addWidget(next, 0, Qt::AlignBottom);
    root->addLayout(controls);
    root->addSpacing(2);

    auto* message = style::make_label(m_message->value(), this, 10, false, style::PICKER_SECONDARY);
    message->setObjectName(QStringLiteral("pickerMessage"));
    message->setWordWrap(true);
    message->setMaximumWidth(360);
    accessibility::status_line(message, QStringLiteral("Calendar status"), m_message);
    root->addWidget(message);

    auto* days = new QWidget(this);
    days->setObjectName(QStringLiteral("dayGrid"));
    style::set_role(days, style::role::DAY_GRID);
    m_grid = new QGridLayout(days);
    m_grid->setContentsMargins(0, 0, 0, 0);
    // The gap between weeks lies inside the rows: a grid spaces only rows that hold something,
    // so the window would change height with the month and whenever the year box is cleared.
    m_grid->setHorizontalSpacing(DAY_GAP);
    m_grid->setVerticalSpacing(0);
    const int column_width =
        QFontMetrics(style::font(11)).horizontalAdvance(QStringLiteral("000")) + 16;
    for (int column = 0; column < 7; ++column) {
        auto* name = style::make_label(WEEKDAYS[column], days, 10, true, style::PICKER_SECONDARY);
        name->setAlignment(Qt::AlignCenter);
        m_grid->addWidget(name, 0, column);
        m_grid->setColumnStretch(column, 1);
        m_grid->setColumnMinimumWidth(column, column_width);
    }
    for (int row = 1; row <= WEEK_ROWS; ++row)
        m_grid->setRowMinimumHeight(row, WEEK_ROW_HEIGHT + DAY_GAP);
    root->addWidget(days);

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(0, 8, 0, 0);
    auto* clear = make_button(texts.clear, QStringLiteral("clearButton"), this, 11);
    auto* cancel = make_button(QStringLiteral("Cancel"), QStringLiteral("cancelButton"), this, 11);
    connect(clear, &QPushButton::clicked, this, &BirthdayPicker::clear_date);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    footer->addWidget(clear);
    footer->addStretch(1);
    footer->addWidget(cancel);
    root->addLayout(footer);

    // Redraw on every keystroke in the year box and every step of its arrows.
    // The spin box reports its arrows and acceptable text; its field reports every keystroke,
    // also one that empties it. Either may come first, so redraw once per new year text.
    const auto year_edited = [this] {
        if (m_year_box->text() != m_drawn_year)
            draw_calendar();
    };
    connect(m_year_box, &QSpinBox::textChanged, this, year_edited);
    connect(m_year_box->lineEdit(), &QLineEdit::textChanged, this, year_edited);
    connect(m_month, &ObservedText::changed, this, &BirthdayPicker::draw_calendar);
    connect(this, &QDialog::finished, this, &QObject::deleteLater);
    // Tab goes through the row as it reads: ‹, Month, Year, ›, then the days and the footer.
    setTabOrder(previous, m_month_box);
    setTabOrder(m_month_box, m_year_box);
    setTabOrder(m_year_box, next);
    setTabOrder(next, clear);
    setTabOrder(clear, cancel);
    draw_calendar();

    adjustSize();
    place_over_owner(this, owner);
    show();
    // On the chosen day when it is on show, so a screen reader starts from the date as it is;
    // otherwise in the year box, ready for typing.
    QPushButton* chosen = nullptr;
    for (QPushButton* day : std::as_const(m_days))
        if (day->isChecked())
            chosen = day;
    m_year_box->selectAll();
    if (chosen)
        chosen->setFocus(Qt::OtherFocusReason);
    else
        m_year_box->setFocus(Qt::OtherFocusReason);
}

std::optional<int> BirthdayPicker::selected_year() const
{
    const QString text = m_year_box->text().trimmed();
    if (!is_ascii_digits(text))
        return std::nullopt;
    const int year = text.toInt(); // 0 when too long to read
    if (year < 1 || year > m_latest.year())
        return std::nullopt;
    return year;
}

int BirthdayPicker::selected_month() const
{
    return std::max(0, static_cast<int>(month_names().indexOf(m_month->value()))) + 1;
}

void BirthdayPicker::draw_calendar()
{
    if (m_drawing_blocked)
        return;
    qDeleteAll(m_days);
    m_days.clear();
    m_drawn_year = m_year_box->text();

    const std::optional<int> year = selected_year();
    m_message->set(year ? QStringLiteral("Click a day to select it.")
                        : QStringLiteral("Enter a year from 1 to %1.").arg(m_latest.year()));
    if (!year)
        return;

    const int month = selected_month();
    const QDate first(*year, month, 1);
    const int offset = first.dayOfWeek() % 7; // Sunday first
    const QString current = m_value ? m_value->value().trimmed() : QString();
    QWidget* grid_widget = m_grid->parentWidget();
    QWidget* before = findChild<QWidget*>(QStringLiteral("nextMonth"));
    for (int day = 1; day <= first.daysInMonth(); ++day) {
        const QDate date(*year, month, day);
        auto* button = new QPushButton(QString::number(day), grid_widget);
        button->setObjectName(QStringLiteral("day_%1").arg(day));
        button->setAutoDefault(false);
        button->setFont(style::font(11));
        button->setCursor(Qt::PointingHandCursor);
        // Read as a whole date, and the current one as the chosen (checked) one.
        button->setAccessibleName(date.toString(QStringLiteral("dddd d MMMM ")) +
                                  QString::number(date.year()));
        button->setCheckable(true);
        button->setChecked(format_date(date) == current);
        button->setProperty("current", button->isChecked());
        button->setEnabled(date <= m_latest);
        setTabOrder(before, button);
        before = button;
        connect(button, &QPushButton::clicked, this, [this, date] { choose(date); });
        const int cell = offset + day - 1;
        m_grid->addWidget(button, 1 + cell / 7, cell % 7);
        m_days.insert(day, button);
    }
}

void BirthdayPicker::move_month(int step)
{
    const std::optional<int> year = selected_year();
    if (!year) {
        m_year_box->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Months counted from January of year 1; no wrap past either end.
    const int index = (*year - 1) * 12 + (selected_month() - 1) + step;
    const int last = (m_latest.year() - 1) * 12 + (m_latest.month() - 1);
    if (index < 0 || index > last)
        return;
    show_month(index / 12 + 1, index % 12 + 1);
}

void BirthdayPicker::show_month(int year, int month)
{
    m_drawing_blocked = true;
    m_year_box->setValue(year);
    m_month->set(month_names().at(month - 1));
    m_drawing_blocked = false;
    draw_calendar();
}

void BirthdayPicker::choose(const QDate& date)
{
    if (!date.isValid() || date > m_latest)
        return;
    if (m_value)
        m_value->set(format_date(date));
    accept();
}

void BirthdayPicker::clear_date()
{
    if (m_value)
        m_value->set(QString());
    accept();
}
