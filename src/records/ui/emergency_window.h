#pragma once

#include <vector>

#include "records/emergency_report.h"
#include "records/ui/records_window.h"
#include "store/family_store.h"

class ChoiceCombobox;
class QPlainTextEdit;
class QPushButton;

// "Emergency Mode": the emergency report of every member or one, on screen, saved as text or
// as a PDF that then opens in the system's viewer.
class EmergencyWindow : public RecordsWindow
{
    Q_OBJECT
public:
    EmergencyWindow(QWidget* main_window, const FamilyStore& family);

    // Reads the members afresh on a worker and shows the report of the chosen one (or all);
    // a later choice overtakes an earlier one still reading.
    void show_report();
    // True while the report is being read; nothing can be saved meanwhile.
    bool loading() const { return m_read != m_shown; }
    void save_text_report();
    void save_pdf_report();

    QPlainTextEdit* view() const { return m_view; }
    const std::vector<ReportPart>& parts() const { return m_parts; }

private:
    FamilyStore m_family;
    Json m_members = Json::array(); // as offered in the member box
    ChoiceCombobox* m_member;
    QPlainTextEdit* m_view;
    QPushButton* m_save_text;
    QPushButton* m_save_pdf;
    std::vector<ReportPart> m_parts;
    quint64 m_read = 0;  // the generation of the latest read
    quint64 m_shown = 0; // the generation shown
    bool m_writing_pdf = false;

    void update_buttons();
};
