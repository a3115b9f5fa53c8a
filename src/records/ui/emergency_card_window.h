#pragma once

#include <memory>

#include "records/emergency_card_sheet.h"
#include "records/ui/records_window.h"
#include "store/family_store.h"

class ChoiceCombobox;
class QCheckBox;
class QLabel;
class QPrinter;
class QScrollArea;

// "Emergency card": choose a member and a size (wallet or fridge), see the card as it will
// print and which sections had to be shortened, then print it or save it as a PDF. Always from
// the saved record.
class EmergencyCardWindow : public RecordsWindow
{
    Q_OBJECT
public:
    // Opens on the member with `member_id` when given, else on the first.
    EmergencyCardWindow(QWidget* main_window, const FamilyStore& family,
                        const QString& member_id = {});

    // Reads the chosen member afresh and redraws the preview.
    void show_card();
    void print_card();
    void save_card();
    // Draws the card on a printer the user has set up (its paper decides the layout).
    void print_on(QPrinter& printer) const;

    const CardSheet* sheet() const { return m_sheet.get(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CardOptions options() const;
    void show_preview();

    FamilyStore m_family;
    Json m_members = Json::array();
    Json m_member; // as read for the card on show
    ChoiceCombobox* m_choice;
    ChoiceCombobox* m_format;
    QCheckBox* m_insurance;
    QLabel* m_fit;
    QScrollArea* m_scroll;
    QLabel* m_preview;
    std::unique_ptr<CardSheet> m_sheet;
};

// The size choices as the window offers them.
inline constexpr const char* WALLET_CHOICE = "Wallet card (folds to 85.6 × 54 mm)";
inline constexpr const char* FRIDGE_CHOICE = "Fridge sheet (one page, large type)";
