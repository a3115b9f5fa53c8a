/*
 * Shows one member's doses in a dialog, with a filter row for member, date range, medicine and
 * answer. member_chosen rebuilds the medicine choices, reload reads the doses for the chosen
 * member and range into m_lines, and show_lines filters m_lines into the table and the count line
 * without reading again. So member and date changes go to the store, while medicine and answer
 * changes only refilter. record_dose opens a modal form that logs a taken dose through
 * answer_dose, then reloads and emits doses_changed.
 */
#include "medications/ui/dose_history_window.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTimeEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/dates.h"
#include "common/text.h"
#include "store/medicine_key.h"
#include "store/preferences_store.h"
#include "widgets/accessibility.h"
#include "widgets/flow_layout.h"
#include "widgets/header_band.h"
#include "widgets/message_boxes.h"
#include "widgets/style.h"

namespace {

// This is the first entry of the medicine filter. show_lines treats index 0 as no filter, so this
// text is never compared with a dose name.
const QString ALL_MEDICINES = QStringLiteral("All medicines");
// This is entry 0 of the answer filter and means no filter, just as the medicine filter's first
// entry does.
const QString ALL_ANSWERS = QStringLiteral("All answers");

// A labelled control of the filter row: the label above the control, named by it.
QWidget* labelled(const QString& text, QWidget* control, QWidget* parent)
{
    // The label sits above the control and is its buddy, so its mnemonic moves focus to the
    // control. The control is also given the same text as its accessible name.
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* label = new QLabel(text, box);
    style::style_label(label, 10, true);
    label->setBuddy(control);
    control->setAccessibleName(text);
    control->setFont(style::font(11));
    column->addWidget(label);
    column->addWidget(control);
    return box;
}

QDateEdit* date_edit(const QDate& date, QWidget* parent)
{
    auto* edit = new QDateEdit(date, parent);
    // The display format matches the stored YYYY-MM-DD form of dates.
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    edit->setCalendarPopup(true);
    return edit;
}

} // namespace

DoseHistoryWindow::DoseHistoryWindow(FamilyStore family, std::optional<qint64> member_id,
                                     const QString& medicine, QWidget* parent, Clock clock)
    : QDialog(parent), m_family(std::move(family)), m_clock(std::move(clock))
{
    setObjectName(QStringLiteral("doseHistoryWindow"));
    // The dialog is deleted when it closes, so a pointer to it stops being valid after Close.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Dose history"));
    style::set_role(this, style::role::PAGE);
    resize(900, 600);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new HeaderBand(
        QStringLiteral("Dose history"),
        QStringLiteral("Doses answered from reminders or recorded here, and doses with no answer."),
        this));

    // The range starts at today.addDays(-29) and ends today. Both ends are included, so the first
    // view covers 30 days.
    const QDate today = m_clock().date();
    auto* filters = new QWidget(this);
    auto* flow = new FlowLayout(filters, 12, 8);
    m_member = new QComboBox(filters);
    m_member->setObjectName(QStringLiteral("doseMember"));
    m_from = date_edit(today.addDays(-29), filters);
    m_from->setObjectName(QStringLiteral("doseFrom"));
    m_to = date_edit(today, filters);
    m_to->setObjectName(QStringLiteral("doseTo"));
    m_medicine = new QComboBox(filters);
    m_medicine->setObjectName(QStringLiteral("doseMedicine"));
    m_answer = new QComboBox(filters);
    m_answer->setObjectName(QStringLiteral("doseAnswerFilter"));
    // The order here matters: entry 0 means all answers, and the rest are compared by text with
    // each line's answer.
    m_answer->addItems({ALL_ANSWERS, QString::fromLatin1(DOSE_TAKEN),
                        QString::fromLatin1(DOSE_SKIPPED), QString::fromLatin1(DOSE_NO_ANSWER),
                        QString::fromLatin1(DOSE_AS_NEEDED)});
    flow->addWidget(labelled(QStringLiteral("Family member"), m_member, filters));
    flow->addWidget(labelled(QStringLiteral("From"), m_from, filters));
    flow->addWidget(labelled(QStringLiteral("To"), m_to, filters));
    flow->addWidget(labelled(QStringLiteral("Medicine"), m_medicine, filters));
    flow->addWidget(labelled(QStringLiteral("Answer"), m_answer, filters));
    auto* body = new QVBoxLayout;
    body->setContentsMargins(24, 12, 24, 8);
    body->setSpacing(8);
    body->addWidget(filters);

    m_table = new QTreeWidget(this);
    m_table->setObjectName(QStringLiteral("doseTable"));
    m_table->setAccessibleName(QStringLiteral("Doses"));
    m_table->setRootIsDecorated(false);
    m_table->setUniformRowHeights(true);
    m_table->setSortingEnabled(true);
    m_table->setHeaderLabels({QStringLiteral("Date"), QStringLiteral("Time"),
                              QStringLiteral("Medicine"), QStringLiteral("Strength / Dose"),
                              QStringLiteral("Answer"), QStringLiteral("Note")});
    m_table->setFont(style::font(11));
    m_table->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_table->header()->setStretchLastSection(true);
    body->addWidget(m_table, 1);
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("doseCount"));
    style::style_label(m_count, 11);
    accessibility::status_line(m_count, QStringLiteral("Doses shown"));
    body->addWidget(m_count);
    column->addLayout(body, 1);

    auto* record = new QPushButton(QStringLiteral("Record a dose"), this);
    record->setObjectName(QStringLiteral("recordDose"));
    style::style_secondary_button(record, 11);
    record->setAutoDefault(false);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("doseHistoryClose"));
    style::style_accent_button(close, 11);
    close->setAutoDefault(false);
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(24, 8, 24, 16);
    footer->addWidget(record);
    footer->addStretch(1);
    footer->addWidget(close);
    column->addLayout(footer);
    connect(record, &QPushButton::clicked, this, &DoseHistoryWindow::record_dose);
    connect(close, &QPushButton::clicked, this, &QDialog::close);

    // If the read fails, m_members stays an empty array, so the member box stays empty and
    // chosen_member returns null.
    try {
        m_members = m_family.members();
    } catch (const std::exception& e) {
        m_count->setText(qs(e.what()));
    }
    for (const Json& member : m_members)
        m_member->addItem(text_field(member, "name"), text_field(member, "id"));
    if (member_id) {
        const int at = m_member->findData(QString::number(*member_id));
        // An unknown id makes findData return -1, and std::max turns that into 0, so the first
        // member is shown.
        m_member->setCurrentIndex(std::max(at, 0));
    }
    // This is called before the signals are connected. It fills the medicine box for the starting
    // member, so the requested medicine can be found next.
    member_chosen();
    if (!medicine.isEmpty())
        m_medicine->setCurrentIndex(std::max(m_medicine->findText(medicine), 0));

    // Connections are made only after the starting choices are set, so setting them above fires no
    // handler.
    connect(m_member, &QComboBox::currentIndexChanged, this, &DoseHistoryWindow::member_chosen);
    connect(m_from, &QDateEdit::dateChanged, this, &DoseHistoryWindow::reload);
    connect(m_to, &QDateEdit::dateChanged, this, &DoseHistoryWindow::reload);
    // Medicine and answer changes only refilter the lines already read. Date changes reload from
    // the store.
    connect(m_medicine, &QComboBox::currentIndexChanged, this, &DoseHistoryWindow::show_lines);
    connect(m_answer, &QComboBox::currentIndexChanged, this, &DoseHistoryWindow::show_lines);
    reload();
    accessibility::mark_window(this);
}

Json DoseHistoryWindow::chosen_member() const
{
    const int at = m_member->currentIndex();
    // An empty box (index -1) or an out-of-range index gives a null Json. Callers cope through
    // is_object or list_of.
    return at >= 0 && size_t(at) < m_members.size() ? m_members[size_t(at)] : Json();
}

void DoseHistoryWindow::member_chosen()
{
    // The filter keeps its choice when the new member has a medicine of the same name. Otherwise
    // it falls back to "All medicines".
    const QString kept = m_medicine->currentText();
    // Signals are blocked while the box is cleared and refilled, so show_lines does not run at
    // each step on the old member's lines. reload at the end shows the result once.
    m_medicine->blockSignals(true);
    m_medicine->clear();
    m_medicine->addItem(ALL_MEDICINES);
    for (const Json& medication : list_of(chosen_member(), "medications")) {
        const QString name = text_field(medication, "name");
        // Blank names are skipped and repeated names are listed once. Two entries with the same
        // name therefore share one filter choice, because show_lines compares by name.
        if (!name.isEmpty() && m_medicine->findText(name) < 0)
            m_medicine->addItem(name);
    }
    m_medicine->setCurrentIndex(std::max(m_medicine->findText(kept), 0));
    m_medicine->blockSignals(false);
    reload();
}

void DoseHistoryWindow::reload()
{
    // The lines are cleared first, so with no member chosen the table shows nothing.
    m_lines.clear();
    const Json member = chosen_member();
    if (member.is_object()) {
        try {
            // The preferences are read again on every reload, alongside the doses.
            const Json settings = PreferencesStore(m_family).load();
            m_lines =
                member_doses(m_family, member, settings, m_from->date(), m_to->date(), m_clock());
        } catch (const std::exception& e) {
            // On failure the table is emptied and the method returns before show_lines, so this
            // error text stays in the count line.
            m_table->clear();
            m_count->setText(QStringLiteral("The doses cannot be read now: ") + qs(e.what()));
            return;
        }
    }
    show_lines();
}

void DoseHistoryWindow::set_range(const QDate& from, const QDate& to)
{
    // The blockers stop each setDate from reloading on its own. This gives one reload with both
    // new dates, rather than one with a new start and the old end.
    const QSignalBlocker hold_from(m_from);
    const QSignalBlocker hold_to(m_to);
    m_from->setDate(from);
    m_to->setDate(to);
    reload();
}

void DoseHistoryWindow::show_lines()
{
    // Index 0 is the "all" entry, so it gives an empty filter, which matches every line.
    const QString medicine = m_medicine->currentIndex() > 0 ? m_medicine->currentText() : QString();
    const QString answer = m_answer->currentIndex() > 0 ? m_answer->currentText() : QString();
    // Sorting is off while the table is refilled. It is then turned back on and applied with the
    // header's current column and order, so the user's chosen sort survives a refilter.
    m_table->setSortingEnabled(false);
    m_table->clear();
    QList<QTreeWidgetItem*> items;
    for (const DoseLine& line : m_lines) {
        // Both filters are exact text matches against the dose name and the stored answer.
        if ((!medicine.isEmpty() && line.dose.name != medicine) ||
            (!answer.isEmpty() && line.answer != answer))
            continue;
        // Item texts are plain: nothing typed is read as markup.
        items << new QTreeWidgetItem(QStringList{line.dose.date, line.dose.time, line.dose.name,
                                                 line.dose.dose, line.answer_text(), line.note});
    }
    m_table->addTopLevelItems(items);
    m_table->setSortingEnabled(true);
    m_table->sortByColumn(m_table->header()->sortIndicatorSection(),
                          m_table->header()->sortIndicatorOrder());
    // The counts are built from the same filter as the table, so they describe only the doses
    // shown.
    const DoseCounts counts = count_doses([&] {
        std::vector<DoseLine> shown;
        for (const DoseLine& line : m_lines) {
            if ((medicine.isEmpty() || line.dose.name == medicine) &&
                (answer.isEmpty() || line.answer == answer))
                shown.push_back(line);
        }
        return shown;
    }());
    // The text reads, for example, "1 dose shown · …" or "3 doses shown · …", followed by the
    // counts text.
    m_count->setText(QStringLiteral("%1 shown \u00b7 %2")
                         .arg(items.size() == 1 ? QStringLiteral("1 dose")
                                                : QStringLiteral("%1 doses").arg(items.size()),
                              counts_text(counts)));
}

void DoseHistoryWindow::record_dose()
{
    const Json member = chosen_member();
    // list refers into the local copy member, which lives until record_dose returns. The modal
    // exec below keeps that copy alive while the save lambda indexes it.
    const Json& list = list_of(member, "medications");
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("recordDoseDialog"));
    dialog.setWindowTitle(QStringLiteral("Record a dose"));
    style::set_role(&dialog, style::role::PAGE);
    auto* form = new QFormLayout(&dialog);
    form->setContentsMargins(24, 20, 24, 16);
    auto* medicine = new QComboBox(&dialog);
    medicine->setObjectName(QStringLiteral("recordMedicine"));
    // Each item stores its position in the full list. Blank-named entries are skipped but still
    // count, so the stored position indexes the member's medications directly.
    for (size_t position = 0; position < list.size(); ++position) {
        const QString name = text_field(list[position], "name");
        if (!name.isEmpty())
            medicine->addItem(
                QStringLiteral("%1 %2").arg(name, text_field(list[position], "dose")).trimmed(),
                qint64(position));
    }
    const QDateTime now = m_clock();
    auto* date = date_edit(now.date(), &dialog);
    date->setObjectName(QStringLiteral("recordDate"));
    // The time starts at the current hour and minute, with the seconds dropped.
    auto* time = new QTimeEdit(QTime(now.time().hour(), now.time().minute()), &dialog);
    time->setObjectName(QStringLiteral("recordTime"));
    time->setDisplayFormat(QStringLiteral("HH:mm"));
    auto* note = new QLineEdit(&dialog);
    note->setObjectName(QStringLiteral("recordNote"));
    // The note is capped at DOSE_NOTE_MAX characters as it is typed.
    note->setMaxLength(int(DOSE_NOTE_MAX));
    auto* error = new QLabel(&dialog);
    error->setObjectName(QStringLiteral("recordError"));
    style::style_label(error, 11, true);
    error->setWordWrap(true);
    accessibility::status_line(error, QStringLiteral("Record a dose"));
    const std::array<std::pair<const char*, QWidget*>, 4> fields{
        {{"Medicine", medicine}, {"Date", date}, {"Time", time}, {"Note (optional)", note}}};
    for (const auto& [label, field] : fields) {
        field->setAccessibleName(QString::fromLatin1(label));
        field->setFont(style::font(11));
        auto* text = new QLabel(QString::fromLatin1(label), &dialog);
        style::style_label(text, 11, true);
        text->setBuddy(field);
        form->addRow(text, field);
    }
    form->addRow(error);
    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* save =
        buttons->addButton(QStringLiteral("Record taken"), QDialogButtonBox::AcceptRole);
    save->setObjectName(QStringLiteral("recordSave"));
    buttons->addButton(QDialogButtonBox::Cancel);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    connect(save, &QPushButton::clicked, &dialog, [&] {
        // With no member, or no named medicine, the box is empty and its index is -1. The user
        // sees the message and the dialog stays open.
        if (medicine->currentIndex() < 0) {
            accessibility::announce(error,
                                    QStringLiteral("This member has no medicine to record."));
            return;
        }
        const qsizetype position = medicine->currentData().toLongLong();
        const Json& medication = list[size_t(position)];
        // The dose is keyed by medicine_key from the member, the position and the entry, and
        // carries the chosen date and time in the stored text forms.
        const ScheduledDose dose =
            scheduled_dose(member, medicine_key(member, position, medication), medication,
                           format_date(date->date()), format_time(time->time()));
        try {
            // The dose is recorded as taken, stamped with the clock's current time, with the note.
            // An error is announced in the dialog, which stays open so the user can change the
            // fields.
            answer_dose(m_family, dose, QString::fromLatin1(DOSE_TAKEN), m_clock(), note->text());
        } catch (const std::exception& e) {
            accessibility::announce(error, qs(e.what()));
            return;
        }
        dialog.accept();
    });
    // Only an accepted dialog reloads and emits doses_changed. Cancel changes nothing.
    if (dialog.exec() == QDialog::Accepted) {
        reload();
        Q_EMIT doses_changed();
    }
}
