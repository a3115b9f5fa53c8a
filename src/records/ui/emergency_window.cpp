/*
 * Builds the Emergency Mode window: a member filter, two save buttons, a button that opens
 * EmergencyCardWindow, and a text view of the report. show_report reads the members again on a
 * worker thread, keeps the chosen member (or all of them), builds the report parts and renders
 * them as text. The generation counters m_read and m_shown drop stale results and decide when
 * saving is allowed. The text report is saved from what the view shows, and the PDF from m_parts
 * on a second worker; both are written through write_report.
 */
#include "records/ui/emergency_window.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <stdexcept>

#include "common/background.h"
#include "common/durable_file.h"
#include "common/text.h"
#include "records/emergency_report.h"
#include "records/ui/emergency_card_window.h"
#include "records/ui/report_view.h"
#include "widgets/choice_combobox.h"
#include "widgets/file_dialogs.h"
#include "widgets/message_boxes.h"
#include "widgets/style.h"

namespace {

// Written whole or not at all: a failed write leaves no half report behind.
void write_report(const QString& path, const QByteArray& bytes, bool text)
{
    // Text mode writes the platform's line ends.
    durable_file::save(
        path,
        [&](QIODevice& out) {
            // A short write throws with the device's error text, which then reaches the user
            // through report_errors or the background result.
            if (out.write(bytes) != bytes.size())
                throw std::runtime_error(out.errorString().toStdString());
        },
        {}, text ? QIODevice::Text : QIODevice::OpenMode{});
}

} // namespace

EmergencyWindow::EmergencyWindow(QWidget* main_window, const FamilyStore& family)
    : RecordsWindow(main_window, QStringLiteral("Emergency Mode"),
                    QStringLiteral("Emergency Information"),
                    QStringLiteral("Saved family information. Choose a family member to see "
                                   "their summary.")),
      m_family(family)
{
    setObjectName(QStringLiteral("emergencyWindow"));
    // A failed read leaves m_members empty, so the filter and the report have no members.
    boxes::report_errors(this, QStringLiteral("Could not save report"),
                         [&] { m_members = m_family.members(); });
    m_member = member_filter(this, m_members, 26);

    auto* bar = new QHBoxLayout;
    bar->setSpacing(10);
    auto* save_text = m_save_text = make_button(QStringLiteral("Save text report"), "saveText");
    auto* save_pdf = m_save_pdf = make_button(QStringLiteral("Print / Save as PDF"), "savePdf");
    auto* card = make_button(QStringLiteral("Emergency card…"), "openEmergencyCard");
    // The labelled filter on a row of its own, so the buttons keep their words at any size.
    auto* filter_row = new QHBoxLayout;
    filter_row->addWidget(member_label(m_member));
    filter_row->addWidget(m_member);
    filter_row->addStretch(1);
    content()->addLayout(filter_row);
    bar->addWidget(save_text);
    bar->addWidget(save_pdf);
    bar->addWidget(card);
    bar->addStretch(1);
    content()->addLayout(bar);

    m_view = new QPlainTextEdit(this);
    m_view->setObjectName(QStringLiteral("reportView"));
    m_view->setPlaceholderText(QStringLiteral("Loading…"));
    m_view->setAccessibleName(QStringLiteral("Emergency report"));
    content()->addWidget(m_view, 1);

    connect(m_member, &QComboBox::currentIndexChanged, this, &EmergencyWindow::show_report);
    connect(save_text, &QPushButton::clicked, this, &EmergencyWindow::save_text_report);
    connect(save_pdf, &QPushButton::clicked, this, &EmergencyWindow::save_pdf_report);
    // The one-page card of the member shown (the first when all are).
    connect(card, &QPushButton::clicked, this, [this] {
        auto* window =
            new EmergencyCardWindow(this, m_family, chosen_member_id(m_member, m_members));
        window->show();
    });
    show_report();
}

void EmergencyWindow::show_report()
{
    // Each call takes a new generation. If reads 1 and 2 are both running, the result of read 1
    // arrives while m_read is 2 and is dropped, so only the latest choice is shown.
    const quint64 generation = ++m_read;
    // m_read now differs from m_shown, so loading() is true and both save buttons are off until a
    // result is taken.
    update_buttons();
    run_in_background(
        this,
        [family = m_family, chosen = chosen_member_id(m_member, m_members)] {
            Json members = Json::array();
            for (const Json& member : family.members())
                if (chosen.isEmpty() || text_field(member, "id") == chosen)
                    members.push_back(member);
            return sections(members);
        },
        [this, generation](BackgroundResult<std::vector<ReportPart>> result) {
            if (generation != m_read)
                return;
            // m_shown is set before the error check, so the buttons come back even after a failed
            // read; on failure, m_parts and the view keep the previous report.
            m_shown = generation;
            update_buttons();
            if (!result.value) {
                boxes::show_error(this, QStringLiteral("Could not save report"), result.error);
                return;
            }
            m_parts = std::move(*result.value);
            render_text(m_view, m_parts);
        });
}

void EmergencyWindow::update_buttons()
{
    m_save_text->setEnabled(!loading());
    // The PDF button also waits for a running PDF write, so two writes never overlap.
    m_save_pdf->setEnabled(!loading() && !m_writing_pdf);
}

void EmergencyWindow::save_text_report()
{
    const QString path = files::choose_to_save(
        this, QStringLiteral("Save text report"), QStringLiteral("Tillbrook-summary.txt"),
        QStringLiteral("Text report (*.txt)"), QStringLiteral("txt"));
    if (path.isEmpty())
        return;
    boxes::report_errors(this, QStringLiteral("Could not save report"),
                         [&] { write_report(path, m_view->toPlainText().toUtf8(), true); });
}

void EmergencyWindow::save_pdf_report()
{
    const QString path =
        files::choose_to_save(this, QStringLiteral("Print / Save as PDF"),
                              QStringLiteral("Tillbrook-emergency-report.pdf"),
                              QStringLiteral("PDF report (*.pdf)"), QStringLiteral("pdf"));
    if (path.isEmpty())
        return;
    // A family's report runs to many pages: it is drawn on a worker, and the button waits.
    m_writing_pdf = true;
    update_buttons();
    report_font_family(); // chosen once, here, where the fonts were loaded
    run_in_background(
        this,
        [path, parts = m_parts] {
            write_report(path, pdf_bytes(parts), false);
            return true;
        },
        [this, path](BackgroundResult<bool> result) {
            // Cleared before the result check, so the button comes back whether or not the write
            // failed.
            m_writing_pdf = false;
            update_buttons();
            if (!result.value) {
                boxes::show_error(this, QStringLiteral("Could not save report"), result.error);
                return;
            }
            // open_with_system is given the path and a callback that tells the user where the file
            // was saved.
            files::open_with_system(path, this, [this, path] {
                boxes::show_info(this, QStringLiteral("PDF saved"),
                                 QStringLiteral("Your report was saved. Open it from your chosen "
                                                "folder to view or print it.\n") +
                                     QDir::toNativeSeparators(path));
            });
        });
}
