#pragma once

#include <optional>

#include "store/entry_tables.h"
#include "vitals/vitals_store.h"
#include "widgets/record_page.h"
#include "widgets/section_page.h"

class TrendChart;

// The household's health readings with the general adult guidance, the reading editor and a
// chart of one member's readings of one type.
class VitalsPage : public RecordListPage
{
    Q_OBJECT
public:
    VitalsPage(const SectionContext& context, QWidget* parent = nullptr);

    void refresh() override;
    void open_editor(std::optional<qint64> id = std::nullopt, const QString& draft_key = {});
    void continue_unfinished();
    void delete_selected();
    TrendChart* trend_chart() const { return m_chart; }

protected:
    QString details_for(const QString& key) const override;
    void fill_details(const QString& key) override;

private:
    Json member_of(const QString& member_id) const;
    void edit_selected();
    void open_source();
    void show_chart();

    std::optional<VitalsStore> m_store;
    Json m_members = Json::array();
    EntryList m_entries;
    TrendChart* m_chart = nullptr;
    QString m_saved_key; // the reading just saved, selected after the refresh when shown
};
