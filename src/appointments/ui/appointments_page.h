#pragma once

#include <optional>

#include "appointments/appointment_store.h"
#include "store/entry_tables.h"
#include "widgets/record_page.h"
#include "widgets/section_page.h"

// The household's appointments: filtered by member and searched, with the editor.
class AppointmentsPage : public RecordListPage
{
    Q_OBJECT
public:
    AppointmentsPage(const SectionContext& context, QWidget* parent = nullptr);

    void refresh() override;
    // The editor for the appointment with this id, or for a new one (no id). `draft_key`
    // names an unfinished entry whose appointment is gone, continued as a new one.
    void open_editor(std::optional<qint64> id = std::nullopt, const QString& draft_key = {});
    void continue_unfinished();

protected:
    QString details_for(const QString& key) const override;

private:
    void edit_selected();

    std::optional<AppointmentStore> m_store;
    Json m_members = Json::array();
    EntryList m_entries;
};
