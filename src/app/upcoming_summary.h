#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QDate>
#include <QFrame>

#include "reminders/upcoming.h"
#include "store/family_store.h"

class QTextEdit;

// The dashboard's wide card: scheduled appointments from today on and the refill dates of
// the medicines in use, read-only. Redraws only when the content changed, keeping the
// reader's place.
class UpcomingSummary : public QFrame
{
    Q_OBJECT
public:
    using Today = std::function<QDate()>;

    // Without a store (the records could not be opened) it says it cannot load them.
    UpcomingSummary(
        QWidget* parent, std::optional<FamilyStore> store,
        Today today = [] { return QDate::currentDate(); });

    // Reloads on a worker, and redraws when anything changed. A later reload overtakes an
    // earlier one still reading.
    void refresh();
    // True while a reload is reading.
    bool loading() const { return m_read != m_shown; }

    QTextEdit* text_area() const { return text; }

private:
    void draw(const std::vector<SummarySection>& sections);

    std::optional<FamilyStore> store;
    std::optional<std::vector<SummarySection>> previous;
    QTextEdit* text;
    Today m_today;
    quint64 m_read = 0;  // the generation of the latest reload
    quint64 m_shown = 0; // the generation drawn (or found unchanged)
};
