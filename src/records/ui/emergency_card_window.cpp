/*
 * Builds the emergency card window: a member box, a size box and an insurance checkbox. A change
 * to any of them calls show_card, which rebuilds the CardSheet, fills the status line and then
 * draws the scaled preview through show_preview. The sheet in m_sheet and the record in m_member
 * are state shared by every action: print_card, save_card and print_on do nothing while m_sheet is
 * empty, so show_card must have succeeded first. Printing lays the card out again from m_member
 * for the printer's paper. Saving a PDF uses the held sheet as it is. Each resize of the preview's
 * viewport redraws the image at the new width.
 */
#include "records/ui/emergency_card_window.h"

#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>

#include <stdexcept>

#include "common/text.h"
#include "widgets/accessibility.h"
#include "widgets/choice_combobox.h"
#include "widgets/file_dialogs.h"
#include "widgets/message_boxes.h"
#include "widgets/style.h"

namespace {

// Title of every error box this window raises, whether from reading members, printing or saving.
const QString PROBLEM = QStringLiteral("Could not make the emergency card");

// Makes a read-only choice box with the given values, object name and width in characters; callers
// set its accessible name themselves.
ChoiceCombobox* choice(QWidget* parent, const QStringList& values, const char* name,
                       int width_chars)
{
    ChoiceCombobox::Options options;
    options.read_only = true;
    options.width_chars = width_chars;
    auto* box = new ChoiceCombobox(parent, nullptr, options);
    box->setObjectName(QLatin1String(name));
    box->set_values(values);
    return box;
}

} // namespace

EmergencyCardWindow::EmergencyCardWindow(QWidget* main_window, const FamilyStore& family,
                                         const QString& member_id)
    : RecordsWindow(main_window, QStringLiteral("Emergency card"), QStringLiteral("Emergency Card"),
                    QStringLiteral("One page for a wallet or the fridge, from the saved record. "
                                   "Choose who it is for and its size, check the preview, then "
                                   "print it or save it as a PDF.")),
      m_family(family)
{
    setObjectName(QStringLiteral("emergencyCardWindow"));
    // A failed read is reported and leaves m_members as the empty array it starts as, so the boxes
    // stay empty and both buttons are disabled below.
    boxes::report_errors(this, PROBLEM, [&] { m_members = m_family.members(); });
    QStringList names;
    // Index of the member to open on; it stays 0, the first member, when no member's id matches
    // member_id.
    int first = 0;
    for (const Json& member : m_members) {
        // names.size() is read before this member's name is appended, so it is the index this
        // member gets; with duplicate ids the last match wins.
        if (text_field(member, "id") == member_id)
            first = int(names.size());
        names << text_field(member, "name");
    }
    m_choice = choice(this, names, "cardMember", 26);
    m_choice->setAccessibleName(QStringLiteral("Family member"));
    m_choice->setCurrentIndex(first);
    // Index 0 is the wallet card and index 1 the fridge sheet; options() depends on this order.
    m_format = choice(this, {QString::fromUtf8(WALLET_CHOICE), QString::fromUtf8(FRIDGE_CHOICE)},
                      "cardFormat", 34);
    m_format->setAccessibleName(QStringLiteral("Card size"));
    // Off by default: a lost card should not give away the numbers.
    m_insurance = new QCheckBox(QStringLiteral("Include insurance numbers"), this);
    m_insurance->setObjectName(QStringLiteral("includeInsurance"));
    m_insurance->setFont(style::font(11));

    auto* choices = new QHBoxLayout;
    choices->setSpacing(10);
    QLabel* who = member_label(m_choice);
    choices->addWidget(who);
    choices->addWidget(m_choice);
    auto* size_label = new QLabel(QStringLiteral("Size"), this);
    size_label->setTextFormat(Qt::PlainText);
    size_label->setFont(style::font(11));
    size_label->setBuddy(m_format);
    choices->addStretch(1);
    content()->addLayout(choices);
    // The size on a row of its own, so both boxes keep their words at any text size.
    auto* size_row = new QHBoxLayout;
    size_row->setSpacing(10);
    // Giving the size label the member label's minimum width lines the two boxes up, one above the
    // other.
    size_label->setMinimumWidth(who->minimumWidth());
    size_row->addWidget(size_label);
    size_row->addWidget(m_format);
    size_row->addStretch(1);
    content()->addLayout(size_row);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(10);
    auto* print = make_button(QStringLiteral("Print…"), "printCard");
    auto* save = make_button(QStringLiteral("Save PDF…"), "saveCard");
    actions->addWidget(m_insurance);
    actions->addSpacing(12);
    actions->addWidget(print);
    actions->addWidget(save);
    actions->addStretch(1);
    content()->addLayout(actions);

    m_fit = new QLabel(this);
    m_fit->setObjectName(QStringLiteral("cardFit"));
    m_fit->setTextFormat(Qt::PlainText);
    m_fit->setWordWrap(true);
    m_fit->setFont(style::font(11));
    accessibility::status_line(m_fit, QStringLiteral("What fits on the card"));
    content()->addWidget(m_fit);

    m_preview = new QLabel(this);
    m_preview->setObjectName(QStringLiteral("cardPreview"));
    m_preview->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("cardPreviewArea"));
    m_scroll->setAccessibleName(QStringLiteral("Card preview"));
    m_scroll->setWidget(m_preview);
    m_scroll->setWidgetResizable(true);
    content()->addWidget(m_scroll, 1);
    // This filter is what lets eventFilter see the viewport's resizes and redraw the preview.
    m_scroll->viewport()->installEventFilter(this);

    setTabOrder(m_choice, m_format);
    setTabOrder(m_format, m_insurance);
    setTabOrder(m_insurance, print);
    setTabOrder(print, save);
    setTabOrder(save, m_scroll);

    // The signals are connected only after the starting index is set, so construction draws the
    // card once, through the explicit show_card call at the end.
    connect(m_choice, &QComboBox::currentIndexChanged, this, &EmergencyCardWindow::show_card);
    connect(m_format, &QComboBox::currentIndexChanged, this, &EmergencyCardWindow::show_card);
    connect(m_insurance, &QCheckBox::toggled, this, &EmergencyCardWindow::show_card);
    connect(print, &QPushButton::clicked, this, &EmergencyCardWindow::print_card);
    connect(save, &QPushButton::clicked, this, &EmergencyCardWindow::save_card);
    print->setEnabled(!m_members.empty());
    save->setEnabled(!m_members.empty());
    show_card();
}

// Index 1 gives the fridge sheet, and anything else gives the wallet card, including -1 from an
// empty box; the date is read again at each call.
CardOptions EmergencyCardWindow::options() const
{
    return {m_format->currentIndex() == 1 ? CardFormat::fridge : CardFormat::wallet,
            m_insurance->isChecked(), QDate::currentDate()};
}

void EmergencyCardWindow::show_card()
{
    // Cleared first so that after every early return the print and save actions find no sheet and
    // do nothing.
    m_sheet.reset();
    const int position = m_choice->currentIndex();
    // The range check also catches -1, which an empty box reports.
    if (position < 0 || position >= int(m_members.size())) {
        accessibility::announce(m_fit, QStringLiteral("No saved family members yet."));
        m_preview->clear();
        return;
    }
    // The saved record as it is now, never an unfinished profile.
    const QString id = text_field(m_members[size_t(position)], "id");
    // The members are read again from the store rather than taken from m_members, so the card
    // matches the record as saved now. If the member is gone, or the read throws, m_sheet stays
    // empty.
    boxes::report_errors(this, PROBLEM, [&] {
        for (const Json& member : m_family.members()) {
            if (text_field(member, "id") == id) {
                m_member = member;
                m_sheet = std::make_unique<CardSheet>(member, options());
            }
        }
    });
    if (!m_sheet) {
        accessibility::announce(m_fit, QStringLiteral("This family member could not be read."));
        m_preview->clear();
        return;
    }
    // With two shortened sections, the message names both, joined by a comma; with none, it says
    // everything fits.
    const QStringList sections = shortened_sections(m_sheet->content());
    QString fit = sections.isEmpty()
                      ? QStringLiteral("Everything fits on the card.")
                      : QStringLiteral("Shortened to fit: %1. The card says how many more there "
                                       "are; the full emergency report has them all.")
                            .arg(sections.join(QStringLiteral(", ")));
    if (m_sheet->qr().shortened)
        fit += QStringLiteral(" The QR code holds the most important facts and ends with "
                              "\"(shortened)\".");
    accessibility::announce(m_fit, fit);
    show_preview();
}

void EmergencyCardWindow::show_preview()
{
    if (!m_sheet)
        return;
    // The page as wide as the view, drawn for this screen's pixels.
    const QSizeF paper = m_sheet->paper().size(QPageSize::Point);
    // The preview is 24 pixels narrower than the viewport, and never narrower than 200 pixels.
    const int width = std::max(200, m_scroll->viewport()->width() - 24);
    const qreal ratio = devicePixelRatioF();
    // The second argument works as dots per inch and makes the page width × ratio device pixels
    // wide. Example: a 600-pixel viewport gives a width of 576; at ratio 2 on a 612-point page
    // this is 1152 / 612 × 72 ≈ 135.5, which gives 1152 pixels.
    QImage image = card_image(*m_sheet, width * ratio / paper.width() * 72);
    if (m_sheet->format() == CardFormat::wallet) {
        // Only the card and its marks: the rest of the sheet is blank.
        const qreal bottom = m_sheet->front_side().bottom() + 48;
        // The same fraction of rows is kept as bottom is of the page height. For example, a card
        // ending 300 points down a 792-point page keeps 348/792 of the image.
        image = image.copy(0, 0, image.width(), int(image.height() * bottom / paper.height()));
    }
    QPixmap picture = QPixmap::fromImage(image);
    // Setting the ratio back makes the pixmap show at the view's logical width while keeping its
    // full device-pixel detail.
    picture.setDevicePixelRatio(ratio);
    m_preview->setPixmap(picture);
}

bool EmergencyCardWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The preview is drawn as wide as the view it is shown in.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        show_preview();
    return RecordsWindow::eventFilter(watched, event);
}

void EmergencyCardWindow::print_on(QPrinter& printer) const
{
    if (!m_sheet)
        return;
    // With full-page mode on, drawing coordinates start at the paper's corner rather than at the
    // printable area.
    printer.setFullPage(true);
    // Laid out again for the paper in the printer (Letter or A4).
    const CardSheet sheet(m_member, options(), printer.pageLayout().pageSize());
    QPainter painter;
    if (!painter.begin(&printer))
        throw std::runtime_error("The printer could not be started.");
    // Converts points to printer dots; at 1200 dpi, one point is about 16.7 dots.
    sheet.draw(painter, printer.resolution() / 72.0);
    painter.end();
}

void EmergencyCardWindow::print_card()
{
    if (!m_sheet)
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("Emergency card"));
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("Print emergency card"));
    // A cancelled dialog prints nothing.
    if (dialog.exec() != QDialog::Accepted)
        return;
    boxes::report_errors(this, PROBLEM, [&] { print_on(printer); });
}

void EmergencyCardWindow::save_card()
{
    if (!m_sheet)
        return;
    // simplified() collapses the runs of whitespace in the name; an empty name is replaced by
    // "member" in the suggested file name.
    const QString name = text_field(m_member, "name").simplified();
    const QString path =
        files::choose_to_save(this, QStringLiteral("Save emergency card"),
                              QStringLiteral("Emergency card - %1.pdf")
                                  .arg(name.isEmpty() ? QStringLiteral("member") : name)
                                  .remove(u'/'),
                              QStringLiteral("PDF (*.pdf)"), QStringLiteral("pdf"));
    if (path.isEmpty())
        return;
    // report_errors returns false when the save threw, and then the "Saved" status is skipped.
    if (!boxes::report_errors(this, PROBLEM, [&] { save_private_file(path, card_pdf(*m_sheet)); }))
        return;
    accessibility::announce(m_fit, QStringLiteral("Saved: ") + QDir::toNativeSeparators(path));
}
