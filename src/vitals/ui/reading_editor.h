#pragma once

#include <optional>

#include "vitals/vitals_store.h"
#include "widgets/autosave_editor.h"

class ChoiceCombobox;

// The reading window: a new reading or changes to a saved one, stored as an unfinished entry
// under its key while it is typed.
class ReadingEditor : public AutosaveEditor
{
    Q_OBJECT
public:
    struct Setup
    {
        VitalsStore store;
        QString key;                     // "new", the id, or a left-behind entry's key
        std::optional<qint64> record_id; // none for a new reading
        Json values;                     // the first values of the fields
        Json members;                    // by id
    };

    ReadingEditor(QWidget* owner, const Setup& setup);

Q_SIGNALS:
    void reading_saved(qint64 id);

protected:
    void store_draft(const Json& values) override;
    void save_record(const Json& values) override;

private:
    // The unit list of a type; with `replace_unit`, a unit outside it gives way.
    void follow_type(const QString& type, bool replace_unit);

    VitalsStore m_store;
    QString m_key;
    std::optional<qint64> m_record_id;
    ChoiceCombobox* m_unit_box = nullptr;
};
