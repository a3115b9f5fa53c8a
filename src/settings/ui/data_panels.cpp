/*
 * Two settings panels about stored data. DataPanel shows the database path and runs the store's
 * integrity check on a background worker. Its button is disabled while the check runs, and the
 * result text depends on whether the check failed, found nothing, or listed problems. SummaryPanel
 * starts with a waiting line, which show_counts or show_error replaces once the counts arrive.
 */
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/background.h"
#include "common/text.h"
#include "settings/ui/settings_panels.h"
#include "widgets/style.h"

using settings_ui::text_label;

DataPanel::DataPanel(PreferencesStore store, const QString& path, QWidget* parent)
    : SettingsPanel(QStringLiteral("Data & Storage"),
                    QStringLiteral("Check that the local database can be read and its saved "
                                   "records are linked correctly."),
                    "dataPanel", parent),
      m_store(std::move(store))
{
    auto* where = text_label(QStringLiteral("Tillbrook data: ") + path +
                                 QStringLiteral("\nImported medical documents are stored inside "
                                                "this database."),
                             this, 10, false, "dataPath");
    where->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column()->addWidget(where);
    m_result = text_label(QStringLiteral("Data integrity has not been checked yet."), this, 11,
                          false, "integrityResult");
    column()->addWidget(m_result);
    m_button = new QPushButton(QStringLiteral("Check Data Integrity"), this);
    m_button->setObjectName(QStringLiteral("checkIntegrity"));
    style::style_secondary_button(m_button, 11);
    connect(m_button, &QPushButton::clicked, this, &DataPanel::check_integrity);
    column()->addWidget(m_button, 0, Qt::AlignLeft);
}

void DataPanel::check_integrity()
{
    // A click that arrives while the button is disabled does nothing, so only one check runs at a
    // time.
    if (!m_button->isEnabled())
        return;
    m_button->setEnabled(false);
    m_result->setText(QStringLiteral("Checking saved data…"));
    // The init-capture copies m_store, so the worker uses its own PreferencesStore object.
    run_in_background(
        this, [store = m_store] { return store.integrity(); },
        [this](const BackgroundResult<QStringList>& result) {
            m_button->setEnabled(true);
            if (!result.value)
                m_result->setText(QStringLiteral("Could not complete the check: ") + result.error);
            else if (result.value->isEmpty())
                m_result->setText(QStringLiteral(
                    "Check passed: the database and saved record links are readable."));
            else
                m_result->setText(result.value->join(u'\n'));
        });
}

SummaryPanel::SummaryPanel(QWidget* parent)
    : SettingsPanel(QStringLiteral("Saved Data Summary"),
                    QStringLiteral("Counts of saved records. Unfinished entries are not included."),
                    "summaryPanel", parent)
{
    // The counts are read on a worker.
    m_waiting =
        text_label(QStringLiteral("Counting your records…"), this, 11, false, "countsWaiting");
    column()->addWidget(m_waiting);
}

void SummaryPanel::show_counts(const RecordCounts& counts)
{
    // Deleting the waiting label takes it out of the layout. Setting the pointer to null makes the
    // delete in a later call do nothing.
    delete m_waiting;
    m_waiting = nullptr;
    auto* grid = new QGridLayout;
    grid->setSpacing(12);
    // Three equally stretched columns.
    for (int c = 0; c < 3; ++c)
        grid->setColumnStretch(c, 1);
    int index = 0;
    for (const auto& [label, count] : counts) {
        auto* tile = new QFrame(this);
        tile->setObjectName(QStringLiteral("count:") + label);
        style::set_role(tile, style::role::GREY_BOX);
        auto* inner = new QVBoxLayout(tile);
        inner->setContentsMargins(14, 10, 14, 10);
        inner->addWidget(text_label(QString::number(count), tile, 18, true, "countNumber"));
        inner->addWidget(text_label(label, tile, 12, false, "countLabel"));
        // Tiles fill row by row: index 4 lands in row 1, column 1.
        grid->addWidget(tile, index / 3, index % 3);
        ++index;
    }
    column()->addLayout(grid);
}

void SummaryPanel::show_error(const QString& error)
{
    delete m_waiting;
    m_waiting = nullptr;
    column()->addWidget(text_label(QStringLiteral("The records could not be counted: ") + error,
                                   this, 11, false, "countsError"));
}
