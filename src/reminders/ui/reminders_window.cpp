/*
 * Shows due reminders as one read-only text joined by SEPARATOR and, when a family store is given,
 * a row for each distinct scheduled dose with Taken and Skip buttons. add_dose_rows collects the
 * distinct doses into m_doses, the member names into a parallel list and the row widgets into
 * m_rows, all under one index that each button's lambda passes to answer. answer stores the choice
 * through answer_dose and announces it on the row's status label, or shows the error line when the
 * store throws. Each row opens with any answer already in the log for that dose.
 */
#include "reminders/ui/reminders_window.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

#include "common/dates.h"
#include "widgets/accessibility.h"
#include "widgets/header_band.h"
#include "widgets/style.h"

namespace {

const QString SEPARATOR =
    QStringLiteral("\n\n") + QString(20, QChar(0x2500)) + QStringLiteral("\n\n");

const QString NOT_SAVED =
    QStringLiteral("Your answer could not be saved. Please try again in a moment.");

// "Lisinopril 10 mg at 08:00 for Ada": what an answer button acts on.
QString dose_words(const ScheduledDose& dose, const QString& member, const QDate& today)
{
    // For a dose of "10 mg" at 08:00 today this gives "<name> 10 mg at 08:00"; a dose dated
    // another day adds " on <date>", and a known member adds " for <member>".
    const QString medicine =
        dose.dose.isEmpty() ? dose.name : QStringLiteral("%1 %2").arg(dose.name, dose.dose);
    QString words = QStringLiteral("%1 at %2").arg(medicine, dose.time);
    if (dose.date != format_date(today))
        words += QStringLiteral(" on %1").arg(dose.date);
    return member.isEmpty() ? words : QStringLiteral("%1 for %2").arg(words, member);
}

// The member's name from a dose reminder's first line ("Medication reminder — Ada").
QString member_of(const QString& message)
{
    const QString first = message.section(u'\n', 0, 0);
    const qsizetype dash = first.indexOf(QStringLiteral(" \u2014 "));
    // mid skips the three-character separator; a first line without it gives an empty name, and
    // the words then name no member.
    return dash < 0 ? QString() : first.mid(dash + 3);
}

// The answer already in the log for a dose, as it is shown: "Taken at 08:04".
QString logged_answer(const FamilyStore& family, const ScheduledDose& dose)
{
    const auto day = parse_date(dose.date);
    if (!day)
        return {};
    // The log is read for that one day and matched by time, since one medicine can have several
    // times a day.
    for (const LoggedDose& row : answered_doses(family, dose.member_id, dose.key, *day, *day)) {
        if (row.dose.time == dose.time)
            return DoseLine{dose, row.answer, row.answered_at, row.note}.answer_text();
    }
    return {};
}

} // namespace

RemindersWindow::RemindersWindow(std::vector<DueReminder> reminders,
                                 std::optional<FamilyStore> family, Clock clock, QWidget* owner)
    : QWidget(owner, Qt::Window), m_reminders(std::move(reminders)), m_family(std::move(family)),
      m_clock(std::move(clock))
{
    setObjectName(QStringLiteral("remindersWindow"));
    // Deleted once closed; the service's QPointer to it then turns null, so the next reminders
    // open a new window.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Tillbrook reminders"));
    style::set_role(this, style::role::PAGE);
    resize(560, 420);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new HeaderBand(QStringLiteral("Your reminders"), {}, this));

    QStringList messages;
    for (const DueReminder& reminder : m_reminders)
        messages << reminder.message;
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("remindersText"));
    m_text->setAccessibleName(QStringLiteral("Your reminders"));
    m_text->setReadOnly(true);
    // Keyboard users can still move through the text and copy from it.
    m_text->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    m_text->setFrameShape(QFrame::NoFrame);
    m_text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text->setFont(style::font(12));
    style::set_role(m_text, style::role::READING_PANE);
    // The messages are joined by SEPARATOR, a line of 20 characters between blank lines.
    m_text->setPlainText(messages.join(SEPARATOR));
    auto* body = new QVBoxLayout;
    body->setContentsMargins(24, 16, 16, 8);
    body->addWidget(m_text, 3);
    column->addLayout(body, 1);
    // Opens on the reminders themselves, so a screen reader reads them; Tab goes on to the
    // answers, then Close.
    m_text->setTabChangesFocus(true);
    if (m_family)
        add_dose_rows(body);

    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("remindersClose"));
    // Return presses Close while it has the focus.
    close->setAutoDefault(true);
    style::style_accent_button(close);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(24, 8, 24, 20);
    footer->addStretch(1);
    footer->addWidget(close);
    column->addLayout(footer);
    // Escape closes it, as it does every other window of the program.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
            &QWidget::close);
    // The rows were made before Close, so the chain is set here: the text, then each row's Taken
    // and Skip, then Close last.
    QWidget* previous = m_text;
    for (const DoseRow& row : m_rows) {
        setTabOrder(previous, row.taken);
        setTabOrder(row.taken, row.skip);
        previous = row.skip;
    }
    setTabOrder(previous, close);
    m_text->setFocus(Qt::OtherFocusReason);
    accessibility::mark_window(this);
}

void RemindersWindow::add_dose_rows(QVBoxLayout* column)
{
    std::vector<QString> members;
    for (const DueReminder& reminder : m_reminders) {
        // A repeat or a late showing asks about the same dose: one row answers it.
        if (reminder.dose &&
            std::find(m_doses.begin(), m_doses.end(), *reminder.dose) == m_doses.end()) {
            m_doses.push_back(*reminder.dose);
            // members stays index-aligned with m_doses, and m_rows is pushed in the same order
            // below.
            members.push_back(member_of(reminder.message));
        }
    }
    // With no dose among the reminders, no panel is added.
    if (m_doses.empty())
        return;

    auto* area = new QScrollArea(this);
    area->setObjectName(QStringLiteral("doseAnswers"));
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    // The area itself takes no focus, so Tab goes straight from the text to the first answer
    // button.
    area->setFocusPolicy(Qt::NoFocus);
    auto* panel = new QWidget(area);
    style::set_role(panel, style::role::PAGE);
    auto* rows = new QVBoxLayout(panel);
    rows->setContentsMargins(0, 8, 8, 0);
    rows->setSpacing(6);
    auto* heading = new QLabel(QStringLiteral("Did you take these doses?"), panel);
    style::style_label(heading, 12, true);
    accessibility::mark_heading(heading);
    rows->addWidget(heading);

    for (size_t i = 0; i < m_doses.size(); ++i) {
        const ScheduledDose& dose = m_doses[i];
        // The date that decides the " on <date>" part is read from the clock for each row.
        const QString words = dose_words(dose, members[i], m_clock().date());
        auto* line = new QWidget(panel);
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        auto* what = new QLabel(words, line);
        style::style_label(what, 11);
        what->setWordWrap(true);
        auto* taken = new QPushButton(QStringLiteral("Taken"), line);
        auto* skip = new QPushButton(QStringLiteral("Skip"), line);
        auto* state = new QLabel(line);
        style::style_label(state, 11, true);
        accessibility::status_line(state, QStringLiteral("Answer: ") + words);
        const QString number = QString::number(i);
        taken->setObjectName(QStringLiteral("doseTaken") + number);
        skip->setObjectName(QStringLiteral("doseSkip") + number);
        state->setObjectName(QStringLiteral("doseAnswer") + number);
        taken->setAccessibleName(QStringLiteral("Taken: ") + words);
        skip->setAccessibleName(QStringLiteral("Skip: ") + words);
        for (QPushButton* button : {taken, skip}) {
            // Return on the focused button answers with it.
            button->setAutoDefault(true);
            style::style_secondary_button(button, 11);
        }
        // The lambda keeps the index, which stays valid because m_doses and m_rows are not changed
        // after this loop.
        connect(taken, &QPushButton::clicked, this,
                [this, i] { answer(i, QString::fromLatin1(DOSE_TAKEN)); });
        connect(skip, &QPushButton::clicked, this,
                [this, i] { answer(i, QString::fromLatin1(DOSE_SKIPPED)); });
        row->addWidget(what, 1);
        row->addWidget(state);
        row->addWidget(taken);
        row->addWidget(skip);
        rows->addWidget(line);
        m_rows.push_back({taken, skip, state});
        try {
            // If the log cannot be read, the state stays empty.
            state->setText(logged_answer(*m_family, dose));
        } catch (const std::exception&) {
            // Unreadable now: the buttons still answer.
        }
    }
    m_error = new QLabel(panel);
    m_error->setObjectName(QStringLiteral("doseError"));
    style::style_label(m_error, 11, true);
    m_error->setWordWrap(true);
    accessibility::status_line(m_error, QStringLiteral("Dose answers"));
    m_error->hide();
    rows->addWidget(m_error);
    rows->addStretch(1);
    area->setWidget(panel);
    column->addWidget(area, 2);
}

void RemindersWindow::answer(size_t index, const QString& answer)
{
    const QDateTime now = m_clock();
    try {
        // A failed write leaves the row's state as it was and shows the error line; the same
        // button can be pressed again.
        answer_dose(*m_family, m_doses[index], answer, now);
    } catch (const std::exception&) {
        m_error->show();
        accessibility::announce(m_error, NOT_SAVED);
        return;
    }
    // A success clears an error left by an earlier answer.
    m_error->hide();
    m_error->clear();
    // The answer is shown with the current time and no note, in the same form logged_answer gives
    // for a stored answer.
    DoseLine shown{m_doses[index], answer, iso_timestamp(now), {}};
    accessibility::announce(m_rows[index].state, shown.answer_text());
}
