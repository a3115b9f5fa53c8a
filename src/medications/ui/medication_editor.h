#pragma once

#include <optional>
#include <vector>

#include <QStringList>

#include "medications/medication_editor_store.h"
#include "medications/medication_records.h"
#include "widgets/autosave_editor.h"

class QLabel;
class QLineEdit;
class QPushButton;

// The medication window: one medication added to a member's list or an entry changed, in
// four sections (two folded), with the next refill date worked out while the supply details
// are typed. What is typed is kept as an unfinished edit under its entry key.
class MedicationEditor : public AutosaveEditor
{
    Q_OBJECT
public:
    static inline const QString FIRST_HINT =
        QStringLiteral("Fill in the three supply details above. I’ll work out the refill date.");
    static inline const QString FAILED_HINT = QStringLiteral(
        "Add the refill date, amount received, and daily amount. For as-needed medicine, choose "
        "the next refill date yourself.");
    static inline const QString CHOSEN_HINT =
        QStringLiteral("Your chosen refill date is saved with this medicine.");

    struct Setup
    {
        MedicationEditorStore store;
        QString key;  // "new", "<member id>:<position>", "None:<position>"
        Json payload; // member_id, index, original, values
        std::vector<MedicationProfile> profiles;
        QStringList prescribers;
    };

    MedicationEditor(QWidget* owner, const Setup& setup);

    QString refill_hint() const;
    QSize sizeHint() const override;

Q_SIGNALS:
    // The unfinished edit under this key was thrown away and the window closed.
    void edit_discarded(const QString& key);
    // The saved change took the medicine's dose times to its new identity.
    void dose_times_moved();

protected:
    Json snapshot() const override;
    bool ready_to_save() override;
    void store_draft(const Json& values) override;
    void save_record(const Json& values) override;
    void showEvent(QShowEvent* event) override;

private:
    void estimate();
    void refill_date_changed();
    void member_chosen();
    void discard();

    MedicationEditorStore m_store;
    QString m_key;
    Json m_index;
    Json m_original;
    std::vector<MedicationProfile> m_profiles;
    ObservedText* m_member_id; // "" none chosen, "None" the unfinished new member, or the id
    std::optional<QString> m_last_estimate;
    bool m_estimating = false;
    bool m_ready = false;
    bool m_opened = false;
    QLabel* m_hint;
    QWidget* m_name_box;
    QPushButton* m_discard;
};
