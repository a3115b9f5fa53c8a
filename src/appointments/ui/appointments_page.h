#pragma once

#include <optional>

#include "app/routes.h"
#include "appointments/appointment_store.h"
#include "widgets/record_page.h"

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
    const Json* record_of(const QString& key) const;
    void edit_selected();

    std::optional<AppointmentStore> m_store;
    Json m_members = Json::array();
    Json m_records = Json::array();
    Json m_drafts = Json::object();
    QHash<QString, int> m_positions; // id as text -> index in m_records
};
