#pragma once

#include <QHash>
#include <QPointer>

#include <array>
#include <optional>
#include <vector>

#include "medications/medication_editor_store.h"
#include "medications/medication_records.h"
#include "medications/ui/dose_history_window.h"
#include "widgets/record_page.h"
#include "widgets/section_page.h"

class QLabel;

// Every medication of the household with its refill date, four counters over the rows shown,
// and the medication editor.
class MedicationsPage : public RecordListPage
{
    Q_OBJECT
public:
    MedicationsPage(const SectionContext& context, QWidget* parent = nullptr);

    void refresh() override;
    // The editor for a row, for a new medication (no row), or resuming the unfinished edit
    // stored under `resume_key`.
    void open_editor(const MedicationRow* row = nullptr, const QString& resume_key = {});
    void continue_unfinished();
    // The dose history of the selected medicine's member (or the member the filter shows).
    void open_dose_history();
    DoseHistoryWindow* dose_history() const { return m_history; }
    QLabel* status_line() const { return m_status; }

    const MedicationCounters& counters() const { return m_counters; }
    // The gathered row shown under this key, or null.
    const MedicationRow* row_of(const QString& key) const;

protected:
    QString details_for(const QString& key) const override;
    void shown_rows_changed() override;

private:
    void edit_selected();
    void rebuild_member_filter();

    std::optional<MedicationEditorStore> m_store;
    QPointer<DoseHistoryWindow> m_history;
    QLabel* m_status = nullptr;
    std::vector<MedicationRow> m_rows;
    QHash<QString, size_t> m_positions;
    QString m_first_edit; // key of the first unfinished edit, stored order
    MedicationCounters m_counters;
    std::array<QLabel*, 4> m_counter_numbers{};
    std::array<QWidget*, 4> m_counter_cards{};
};
