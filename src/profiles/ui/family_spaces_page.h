#pragma once

#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "common/json.h"
#include "profiles/ui/wizard_page.h"

class QFrame;
class QGridLayout;
class QVBoxLayout;

// The household's seven family spaces: a member's space opens their profile, an empty one the
// new profile, and each member's space can delete them. When the records cannot be read it
// says so and offers a retry instead of spaces that would look as if everyone were gone.
class FamilySpacesPage : public WizardPage
{
    Q_OBJECT
public:
    struct Actions
    {
        // Opens a member's profile, or the new profile when none is given.
        std::function<void(const std::optional<Json>& member)> open;
        std::function<void(const Json& member)> remove;
        // "Try again" after the records could not be read.
        std::function<void()> retry;
        // Opens the member's printable emergency card.
        std::function<void(const Json& member)> emergency_card;
        // Opens the export window on the member.
        std::function<void(const Json& member)> export_records;
    };

    FamilySpacesPage(Actions actions, QWidget* parent);

    // The spaces of these members, with their unfinished profiles.
    void show_members(const Json& members, const std::map<QString, Json>& drafts);
    // The records could not be read.
    void show_unreadable();

    QString title() const override;
    QString description() const override;
    QString help() const override { return m_help; }
    bool offers_help() const override { return false; }
    std::vector<RailAction> rail_actions() override;
    // The first rail action takes the focus while spaces are on show.
    bool rail_takes_focus() const override { return m_state == State::Members; }

private:
    enum class State { Empty, Members, Unreadable };

    // A fresh, empty column for what the page shows now; the old one goes once idle.
    QVBoxLayout* fresh_column();
    // Three spaces to a row where their buttons keep whole words, otherwise two.
    void place_spaces();
    void resizeEvent(QResizeEvent* event) override;

    Actions m_actions;
    State m_state = State::Empty;
    QString m_help;
    int m_count = 0;
    bool m_has_new = false;
    QWidget* m_content = nullptr;
    QGridLayout* m_grid = nullptr;
    std::vector<QFrame*> m_spaces;
    int m_columns = 0;
};
