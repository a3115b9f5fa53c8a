#pragma once

#include <QHash>
#include <QPointer>

#include <functional>
#include <optional>

#include "records/medical_records_store.h"
#include "records/ui/records_window.h"
#include "widgets/record_page.h"
#include "widgets/section_page.h"

class ChoiceCombobox;
class DocumentWindow;

// "Medical Records & Reports": the household's recent medical activity with a description of
// the selected entry, and the cards that open the document window and Emergency Mode. At
// most one of those windows is open at a time.
class MedicalRecordsPage : public RecordListPage
{
    Q_OBJECT
public:
    MedicalRecordsPage(const SectionContext& context, QWidget* parent = nullptr);
    ~MedicalRecordsPage() override;

    void refresh() override;
    void open_documents();
    // The emergency window; `on_close` runs when it closes (else the list refreshes).
    void open_report(std::function<void()> on_close = {});
    void delete_selected();

    RecordsWindow* open_window() const { return m_window; }
    bool can_close() override;
    bool store_unfinished() override;

protected:
    QString details_for(const QString& key) const override;
    void fill_details(const QString& key) override;

private:
    const ActivityEntry* activity_of(const QString& key) const;
    bool raise_window();
    void show_window(RecordsWindow* window, std::function<void()> on_close);
    void member_chosen();

    std::optional<MedicalRecordsStore> m_store;
    Json m_members = Json::array();
    std::vector<ActivityEntry> m_activity;
    QHash<QString, qsizetype> m_activity_index; // activity key: position in m_activity
    ChoiceCombobox* m_member = nullptr;
    QPointer<RecordsWindow> m_window;
};
