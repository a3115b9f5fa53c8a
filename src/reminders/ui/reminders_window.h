#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QDateTime>
#include <QWidget>

#include "reminders/due_reminders.h"
#include "store/family_store.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

// The window that shows due reminders: not modal, above the main window while that is shown.
// Each dose a reminder asks about gets its own "Taken" and "Skip" buttons; an answer is written
// to the dose log at once and can be changed until the window closes.
class RemindersWindow : public QWidget
{
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    // Without `family` the doses cannot be answered and get no buttons.
    RemindersWindow(std::vector<DueReminder> reminders, std::optional<FamilyStore> family,
                    Clock clock, QWidget* owner = nullptr);

    QPlainTextEdit* text() const { return m_text; }
    const std::vector<DueReminder>& reminders() const { return m_reminders; }
    // The doses with answer buttons, in the order shown.
    const std::vector<ScheduledDose>& doses() const { return m_doses; }

private:
    struct DoseRow
    {
        QPushButton* taken;
        QPushButton* skip;
        QLabel* state;
    };
    void add_dose_rows(QVBoxLayout* column);
    void answer(size_t index, const QString& answer);

    std::vector<DueReminder> m_reminders;
    std::optional<FamilyStore> m_family;
    Clock m_clock;
    QPlainTextEdit* m_text;
    std::vector<ScheduledDose> m_doses;
    std::vector<DoseRow> m_rows;
    QLabel* m_error = nullptr;
};
