#pragma once

#include <optional>

#include <QStringList>

#include "appointments/appointment_store.h"
#include "widgets/autosave_editor.h"

// The appointment window: a new appointment or changes to a saved one, stored as an
// unfinished entry under its key while it is typed.
class AppointmentEditor : public AutosaveEditor
{
    Q_OBJECT
public:
    struct Setup
    {
        AppointmentStore store;
        QString key;                     // "new", the id, or a left-behind entry's key
        std::optional<qint64> record_id; // none for a new appointment
        Json values;                     // the first values of the fields
        Json members;                    // by id
        QStringList providers;
        QStringList locations;
    };

    AppointmentEditor(QWidget* owner, const Setup& setup);

protected:
    void store_draft(const Json& values) override;
    void save_record(const Json& values) override;

private:
    AppointmentStore m_store;
    QString m_key;
    std::optional<qint64> m_record_id;
};
