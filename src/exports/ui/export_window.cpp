/*
 * Builds the Export dialog. It offers a member choice, a date range with an optional custom pair
 * of dates, one check box per record section and a format, and it fills them from the saved
 * preferences, with a given member id taking priority. Pressing Export runs choices(), scope_of,
 * the save dialog and the destination check in that order, then hands the work to
 * run_with_progress. The dialog relies on two pieces of shared state: the member list, whose
 * combobox index is offset by one for the whole-family entry, and m_progress, whose being non-null
 * means an export is running and blocks closing.
 */
#include "exports/ui/export_window.h"

#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

#include "common/observed_text.h"
#include "common/text.h"
#include "exports/export_file.h"
#include "exports/export_run.h"
#include "store/preferences_store.h"
#include "widgets/accessibility.h"
#include "widgets/choice_combobox.h"
#include "widgets/file_dialogs.h"
#include "widgets/form_fields.h"
#include "widgets/message_boxes.h"
#include "widgets/progress_window.h"
#include "widgets/style.h"
#include "widgets/window_placement.h"
#include "widgets/wrap_check_box.h"

namespace {

const QString TITLE = QStringLiteral("Export");
// Used as the title of the warning and error boxes, and as the prefix of the failure line in the
// status text.
const QString FAILED = QStringLiteral("Could not export");

// Read-only combobox, 30 characters wide. Tests look it up by its object name, and screen readers
// use the accessible name because the visible label is a separate widget.
ChoiceCombobox* plain_choice(QWidget* parent, const QStringList& values, const char* name,
                             const QString& accessible_name)
{
    ChoiceCombobox::Options options;
    options.read_only = true;
    options.width_chars = 30;
    auto* box = new ChoiceCombobox(parent, nullptr, options);
    box->setObjectName(QLatin1String(name));
    box->set_values(values);
    box->setAccessibleName(accessible_name);
    return box;
}

// A null name leaves the object name unset, so only labels that are given a name can be found by
// it.
QLabel* body_text(const QString& text, QWidget* parent, const char* name = nullptr)
{
    auto* label = new QLabel(text, parent);
    style::style_label(label, 11, false, style::BODY_TEXT);
    label->setWordWrap(true);
    if (name)
        label->setObjectName(QLatin1String(name));
    return label;
}

QLabel* heading(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    style::style_label(label, 13, true);
    accessibility::mark_heading(label);
    return label;
}

} // namespace

// The dialog keeps its own FamilyStore copy and the date, so every scope and file name it computes
// uses the same date.
ExportWindow::ExportWindow(QWidget* owner, const FamilyStore& family, const QString& member_id,
                           const QDate& today)
    : QDialog(owner), m_family(family), m_today(today)
{
    setObjectName(QStringLiteral("exportWindow"));
    setWindowTitle(QStringLiteral("Export — Tillbrook PHR"));
    setWindowModality(Qt::WindowModal);
    style::set_role(this, style::role::PAGE);
    ExportChoices remembered;
    // If members() throws before it assigns, m_members keeps its empty default, which later
    // disables Export and shows the no-members notice. If only the preferences fail, remembered
    // keeps its default choices.
    boxes::report_errors(owner, FAILED, [&] {
        m_members = m_family.members();
        remembered = export_choices_from(PreferencesStore(m_family).load());
    });
    // An empty member_id leaves the remembered member in place.
    if (!member_id.isEmpty())
        remembered.member_id = member_id;

    // Zero margins let the scroll area reach the dialog's edges; the footer buttons are added to
    // this column below the scroll area, so they never scroll away.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Everything but the buttons scrolls, so Extra Large text fits a small window.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("exportScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    style::set_role(body, style::role::PAGE);
    auto* form = new QVBoxLayout(body);
    form->setContentsMargins(24, 20, 24, 12);
    form->setSpacing(10);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);

    auto* title = new QLabel(QStringLiteral("Export records"), body);
    style::style_label(title, 17, true);
    accessibility::mark_heading(title);
    form->addWidget(title);
    form->addWidget(body_text(QStringLiteral("An export holds health information, so Tillbrook "
                                             "saves it readable only by your user account on "
                                             "this computer."),
                              body, "exportNotice"));

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    grid->setColumnStretch(1, 1);
    // Index 0 is the whole family and member i sits at index i+1; show_choices() and choices()
    // both depend on this offset.
    QStringList names{QStringLiteral("The whole family")};
    for (const Json& member : m_members)
        names << text_field(member, "name");
    m_member = plain_choice(body, names, "exportMember", QStringLiteral("Family member"));
    grid->addWidget(form::label(QStringLiteral("Family member"), m_member, body), 0, 0);
    grid->addWidget(m_member, 0, 1, Qt::AlignLeft);
    QStringList ranges;
    // The combobox indices follow EXPORT_RANGES in order, because choices() and range_chosen()
    // index that table directly with the current index.
    for (const auto& range : EXPORT_RANGES)
        ranges << QString::fromUtf8(range.label);
    m_range = plain_choice(body, ranges, "exportRange", QStringLiteral("Dates"));
    grid->addWidget(form::label(QStringLiteral("Dates"), m_range, body), 1, 0);
    grid->addWidget(m_range, 1, 1, Qt::AlignLeft);
    form->addLayout(grid);

    // The custom range: two dates with the program's date picker; a blank one leaves that
    // side open.
    m_custom = new QWidget(body);
    m_custom->setObjectName(QStringLiteral("customDates"));
    auto* custom = new QGridLayout(m_custom);
    custom->setContentsMargins(0, 0, 0, 0);
    custom->setHorizontalSpacing(12);
    // The date texts belong to the dialog rather than to the custom row, so they keep their values
    // while that row is hidden, and choices() reads them whatever range is chosen.
    m_from = new ObservedText({}, this);
    m_to = new ObservedText({}, this);
    // form::date_field fills these with its line edits, and they are dereferenced just below.
    QLineEdit* from_field = nullptr;
    QLineEdit* to_field = nullptr;
    QWidget* from_row =
        form::date_field(m_from, m_custom, QStringLiteral("start date"), &from_field);
    QWidget* to_row = form::date_field(m_to, m_custom, QStringLiteral("end date"), &to_field);
    from_field->setObjectName(QStringLiteral("exportFrom"));
    to_field->setObjectName(QStringLiteral("exportTo"));
    from_field->setPlaceholderText(QStringLiteral("YYYY-MM-DD"));
    to_field->setPlaceholderText(QStringLiteral("YYYY-MM-DD"));
    from_field->setMinimumWidth(form::chars_wide(from_field, 12));
    to_field->setMinimumWidth(form::chars_wide(to_field, 12));
    custom->addWidget(form::label(QStringLiteral("From"), from_field, m_custom), 0, 0);
    custom->addWidget(from_row, 0, 1, Qt::AlignLeft);
    custom->addWidget(form::label(QStringLiteral("To"), to_field, m_custom), 1, 0);
    custom->addWidget(to_row, 1, 1, Qt::AlignLeft);
    custom->setColumnStretch(1, 1);
    form->addWidget(m_custom);
    form->addWidget(body_text(QStringLiteral("The dates choose the appointments, readings, "
                                             "documents and doses, and the medications taken "
                                             "in that time. Everything else is always whole."),
                              body));

    form->addWidget(heading(QStringLiteral("Parts of the record"), body));
    auto* parts = new QGridLayout;
    parts->setHorizontalSpacing(16);
    parts->setVerticalSpacing(6);
    int position = 0;
    for (const auto& section : EXPORT_SECTIONS) {
        auto* box = new WrapCheckBox(QString::fromUtf8(section.label), body);
        box->setObjectName(QStringLiteral("section-") + QLatin1String(section.key));
        box->setFont(style::font(11));
        // Fills two columns row by row: with five sections the positions go to rows 0, 0, 1, 1, 2,
        // and the fifth box stands alone on the left.
        parts->addWidget(box, position / 2, position % 2);
        // Each pair keeps a section with its box, so show_choices() can set the boxes and
        // choices() can read them back in the same order.
        m_sections.emplace_back(section.section, box);
        ++position;
    }
    parts->setColumnStretch(0, 1);
    parts->setColumnStretch(1, 1);
    form->addLayout(parts);

    QStringList formats;
    for (const auto& format : EXPORT_FORMATS)
        formats << QString::fromUtf8(format.label);
    m_format = plain_choice(body, formats, "exportFormat", QStringLiteral("Format"));
    auto* format_row = new QHBoxLayout;
    format_row->setSpacing(12);
    format_row->addWidget(form::label(QStringLiteral("Format"), m_format, body));
    format_row->addWidget(m_format);
    format_row->addStretch(1);
    form->addLayout(format_row);

    m_status = body_text({}, body, "exportStatus");
    accessibility::status_line(m_status, QStringLiteral("Export status"));
    form->addWidget(m_status);
    form->addStretch(1);

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(24, 8, 24, 16);
    footer->setSpacing(10);
    m_export = new QPushButton(QStringLiteral("Export…"), this);
    m_export->setObjectName(QStringLiteral("startExport"));
    style::style_accent_button(m_export, 11);
    // Neither button becomes the dialog's default, so Enter in a field does not start an export or
    // close the window.
    m_export->setAutoDefault(false);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("closeExport"));
    style::style_secondary_button(close, 11);
    close->setAutoDefault(false);
    footer->addStretch(1);
    footer->addWidget(m_export);
    footer->addWidget(close);
    column->addLayout(footer);

    // Connected before show_choices(), which still calls range_chosen() itself because setting an
    // index that is already current emits no change.
    connect(m_range, &QComboBox::currentIndexChanged, this, &ExportWindow::range_chosen);
    connect(m_export, &QPushButton::clicked, this, &ExportWindow::start_export);
    connect(close, &QPushButton::clicked, this, &ExportWindow::reject);
    show_choices(remembered);
    // With no members there is nothing to export; start_export() checks the same condition again.
    m_export->setEnabled(!m_members.empty());
    if (m_members.empty())
        report(QStringLiteral("There are no saved family members to export yet."));

    // Within the owner's window, so nothing falls off a small screen.
    QSize size(720, 700);
    // For example, an owner window of 600×500 bounds 720×700 down to 560×460. A 400×300 owner
    // gives 360×260, which is then raised to the 420×320 minimum.
    if (owner)
        size = size.boundedTo(owner->window()->size() - QSize(40, 40)).expandedTo(QSize(420, 320));
    resize(size);
    place_over_owner(this, owner ? owner->window() : nullptr);
    m_member->setFocus();
}

void ExportWindow::show_choices(const ExportChoices& choices)
{
    // If no member id matches, including an empty id, the choice stays at 0, the whole family.
    int member = 0;
    for (size_t i = 0; i < m_members.size(); ++i) {
        if (text_field(m_members[i], "id") == choices.member_id)
            member = int(i) + 1;
    }
    m_member->setCurrentIndex(member);
    // An unknown range or format leaves that combobox at its current index, because only a match
    // sets it.
    for (size_t i = 0; i < EXPORT_RANGES.size(); ++i) {
        if (EXPORT_RANGES[i].range == choices.range)
            m_range->setCurrentIndex(int(i));
    }
    m_from->set(choices.from);
    m_to->set(choices.to);
    // ExportScope decodes the stored sections, so each box is ticked exactly when its section is
    // present.
    ExportScope scope;
    scope.sections = choices.sections;
    for (const auto& [section, box] : m_sections)
        box->setChecked(scope.has(section));
    for (size_t i = 0; i < EXPORT_FORMATS.size(); ++i) {
        if (EXPORT_FORMATS[i].format == choices.format)
            m_format->setCurrentIndex(int(i));
    }
    range_chosen();
}

void ExportWindow::range_chosen()
{
    // A combobox with no items returns -1, which keeps the custom dates hidden instead of indexing
    // the table.
    const int range = m_range->currentIndex();
    m_custom->setVisible(range >= 0 && EXPORT_RANGES[size_t(range)].range == ExportRange::Custom);
}

ExportChoices ExportWindow::choices() const
{
    ExportChoices choices;
    const int member = m_member->currentIndex();
    // Index 0 or any index past the list leaves member_id empty, which means the whole family.
    if (member > 0 && member <= int(m_members.size()))
        choices.member_id = text_field(m_members[size_t(member - 1)], "id");
    // std::max turns an index of -1 into 0, so the table lookup stays within bounds.
    choices.range = EXPORT_RANGES[size_t(std::max(0, m_range->currentIndex()))].range;
    choices.from = m_from->value().trimmed();
    choices.to = m_to->value().trimmed();
    ExportScope scope;
    for (const auto& [section, box] : m_sections)
        scope.set(section, box->isChecked());
    choices.sections = scope.sections;
    choices.format = EXPORT_FORMATS[size_t(std::max(0, m_format->currentIndex()))].format;
    return choices;
}

void ExportWindow::report(const QString& text)
{
    accessibility::announce(m_status, text);
}

void ExportWindow::start_export()
{
    // The busy() check guards against a second click while an export runs; no members means
    // nothing to export.
    if (busy() || m_members.empty())
        return;
    const ExportChoices chosen = choices();
    ExportScope scope;
    // A failure to build the scope from the choices, such as a bad custom date, goes to the status
    // line only, and nothing is asked or written.
    try {
        scope = scope_of(chosen, m_today);
    } catch (const std::exception& e) {
        report(qs(e.what()));
        return;
    }
    // Every format in the choices comes from EXPORT_FORMATS, so a match exists and the iterator is
    // dereferenced without checking it.
    const auto format = std::find_if(EXPORT_FORMATS.begin(), EXPORT_FORMATS.end(),
                                     [&](const auto& f) { return f.format == chosen.format; });
    const QString name = suggested_export_name(chosen.format, m_today);
    // This is the text after the last dot: "x.pdf" gives "pdf". The filter then reads as the
    // format's label followed by "(*.pdf)".
    const QString suffix = name.section(u'.', -1);
    QString path = files::choose_to_save(
        this, QStringLiteral("Export as"), name,
        QStringLiteral("%1 (*.%2)").arg(QString::fromUtf8(format->label), suffix), suffix);
    // An empty path means the save dialog was cancelled.
    if (path.isEmpty())
        return;
    // Spreadsheet files go into one archive here; a bare name would mean a folder.
    if (chosen.format == ExportFormat::Csv &&
        !path.endsWith(QStringLiteral(".zip"), Qt::CaseInsensitive))
        path += QStringLiteral(".zip");
    try {
        // A rejected destination is reported twice: in the status line, and in a warning box that
        // names the cause.
        export_file::check_destination(path, m_family.data_folder());
    } catch (const std::exception& e) {
        report(qs(e.what()));
        boxes::show_warning(this, FAILED, qs(e.what()));
        return;
    }
    run(chosen, scope, path);
}

void ExportWindow::run(const ExportChoices& chosen, const ExportScope& scope, const QString& path)
{
    // The work lambda captures only copies, never this, so it does not touch the dialog. The time
    // is read once here, so the export uses the moment Export was confirmed.
    const FamilyStore family = m_family;
    const QDateTime now = QDateTime::currentDateTime();
    m_export->setEnabled(false);
    report(QStringLiteral("Exporting…"));
    m_progress = run_with_progress(
        this, QStringLiteral("Exporting"),
        [family, chosen, scope, path, now] {
            try {
                remember_export_choices(family, chosen);
            } catch (const std::exception&) {
                // Remembering is a convenience: unreadable preferences must not stop the export.
            }
            run_export(family, chosen.format, scope, path, now);
            // Returning true puts a value in the result; failures reach the result lambda without
            // a value and with error text.
            return true;
        },
        [this, path](const BackgroundResult<bool>& result) {
            // The QPointer is null if the progress window is already gone; clearing it ends
            // busy(), which re-enables Close.
            if (m_progress) {
                m_progress->finish();
                m_progress->deleteLater();
                m_progress = nullptr;
            }
            m_export->setEnabled(true);
            if (result.value) {
                report(QStringLiteral("Export saved: ") + QDir::toNativeSeparators(path));
            } else {
                report(FAILED + QStringLiteral(": ") + result.error);
                boxes::show_error(this, FAILED, result.error);
            }
            // The signal reports true only when the result holds a value.
            Q_EMIT export_finished(result.value.has_value());
        });
}

// Escape and the Close button both come here, so neither one closes the dialog while the work
// runs.
void ExportWindow::reject()
{
    // The export cannot be stopped halfway; the progress window says to wait.
    if (busy())
        return;
    QDialog::reject();
}
