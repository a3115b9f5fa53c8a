#pragma once

#include <functional>
#include <optional>

#include <QDateTime>
#include <QDialog>

#include "common/json.h"
#include "medications/dose_log.h"
#include "store/family_store.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QTreeWidget;

// One member's doses over a date range (the last 30 days to begin with): the schedule's doses
// with their answers, "No answer" where there is none, and doses recorded by hand. Filtered by
// medicine and answer, sortable, with a count line. "Record a dose" logs a dose taken (an
// as-needed one, say) at a date and time of the user's choosing.
class DoseHistoryWindow : public QDialog
{
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    // `member_id`: the member shown first (the first member when none or unknown); `medicine`:
    // the medicine filter's first choice (all when empty).
    DoseHistoryWindow(
        FamilyStore family, std::optional<qint64> member_id, const QString& medicine,
        QWidget* parent = nullptr, Clock clock = [] { return QDateTime::currentDateTime(); });

    QTreeWidget* table() const { return m_table; }
    QLabel* count_line() const { return m_count; }
    // Reads the member's doses again and shows them.
    void reload();
    // Shows the doses from `from` to `to` (dates included).
    void set_range(const QDate& from, const QDate& to);
    // Asks for a dose to record (a modal window).
    void record_dose();

Q_SIGNALS:
    // A dose was recorded here.
    void doses_changed();

private:
    void member_chosen();
    void show_lines();
    Json chosen_member() const;

    FamilyStore m_family;
    Clock m_clock;
    Json m_members = Json::array();
    std::vector<DoseLine> m_lines;
    QComboBox* m_member;
    QDateEdit* m_from;
    QDateEdit* m_to;
    QComboBox* m_medicine;
    QComboBox* m_answer;
    QTreeWidget* m_table;
    QLabel* m_count;
};
