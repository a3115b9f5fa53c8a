#pragma once

#include <QDate>
#include <QDialog>
#include <QPointer>

#include <vector>

#include "exports/export_choices.h"
#include "store/family_store.h"
#include "widgets/progress_window.h"

class ChoiceCombobox;
class ObservedText;
class QCheckBox;
class QLabel;
class QPushButton;
class QWidget;

// "Export": a chosen member (or the whole family), range of dates, parts of the record and
// format, saved where the user picks. The file is written on a worker behind the progress
// window; the window remembers the last choices. Opens on `member_id` when given.
class ExportWindow : public QDialog
{
    Q_OBJECT
public:
    ExportWindow(QWidget* owner, const FamilyStore& family, const QString& member_id = {},
                 const QDate& today = QDate::currentDate());

    // The choices as the controls hold them.
    ExportChoices choices() const;
    // "Export…": checks the choices, asks where to save and starts the work.
    void start_export();

    ProgressWindow* progress_window() const { return m_progress; }
    bool busy() const { return m_progress != nullptr; }

Q_SIGNALS:
    // An export ended (its file saved, or its failure shown).
    void export_finished(bool saved);

protected:
    void reject() override;

private:
    void show_choices(const ExportChoices& choices);
    void range_chosen();
    void run(const ExportChoices& choices, const ExportScope& scope, const QString& path);
    void report(const QString& text);

    FamilyStore m_family;
    QDate m_today;
    Json m_members = Json::array();
    ChoiceCombobox* m_member;
    ChoiceCombobox* m_range;
    QWidget* m_custom;
    ObservedText* m_from;
    ObservedText* m_to;
    std::vector<std::pair<ExportSection, QCheckBox*>> m_sections;
    ChoiceCombobox* m_format;
    QLabel* m_status;
    QPushButton* m_export;
    QPointer<ProgressWindow> m_progress;
};
