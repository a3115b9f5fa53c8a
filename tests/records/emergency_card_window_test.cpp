// The emergency card window, as keyboard and screen-reader users meet it.
#include <QCheckBox>
#include <QFile>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <gtest/gtest.h>

#include "records/card_pdf_tools.h"
#include "records/ui/emergency_card_window.h"
#include "store/family_store.h"
#include "support/accessibility_check.h"
#include "support/sample_household.h"
#include "support/test_support.h"
#include "support/waits.h"
#include "widgets/choice_combobox.h"
#include "widgets/file_dialogs.h"

namespace {

class EmergencyCardWindowTest : public DataFolderTest
{
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        family.emplace();
        ids = save_sample_household(*family);
    }
    void TearDown() override
    {
        delete window;
        family.reset();
        DataFolderTest::TearDown();
    }
    EmergencyCardWindow* open(const QString& member_id = {})
    {
        window = new EmergencyCardWindow(nullptr, *family, member_id);
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        return window;
    }
    template <typename T> T* find(const char* name)
    {
        return window->findChild<T*>(QLatin1String(name));
    }

    std::optional<FamilyStore> family;
    std::vector<qint64> ids;
    QPointer<EmergencyCardWindow> window;
};

TEST_F(EmergencyCardWindowTest, EveryControlIsNamedAndReachedByTab)
{
    open(QString::number(ids[2]));
    EXPECT_EQ(find<ChoiceCombobox>("cardMember")->currentIndex(), 2);
    EXPECT_TRUE(unnamed_controls(window).empty());
    QStringList order;
    for (QWidget* w : tab_round(window))
        order << w->objectName();
    // The preview scrolls like every scroll area here: by click, and the arrow keys after.
    EXPECT_EQ(order, (QStringList{"cardFormat", "includeInsurance", "printCard", "saveCard",
                                  "closeWindow"}));
    // The member's name comes from the saved record; insurance stays off until asked for.
    EXPECT_FALSE(find<QCheckBox>("includeInsurance")->isChecked());
    EXPECT_EQ(window->sheet()->content().name,
              QString::fromStdString(family->members()[2]["name"]));
}

TEST_F(EmergencyCardWindowTest, ChoicesRedrawTheCardAndSayWhatWasShortened)
{
    Json allergies = Json::array();
    for (int i = 0; i < 30; ++i)
        allergies.push_back({{"name", "Substance " + std::to_string(i)}, {"severity", "Mild"}});
    family->save({{"name", "Many Allergies"}, {"allergies", allergies}}, ids[6]);
    open(QString::number(ids[6]));
    AccessibleEvents events;
    auto* line = find<QLabel>("cardFit");
    auto* size = find<ChoiceCombobox>("cardFormat");
    size->setCurrentIndex(1); // the fridge sheet
    ASSERT_EQ(window->sheet()->format(), CardFormat::fridge);
    EXPECT_TRUE(reads_as_shown(line, events));
    const QString fridge = line->text();

    // The wallet card has less room: it says what it left out before anything is printed.
    events.clear();
    size->setCurrentIndex(0);
    ASSERT_EQ(window->sheet()->format(), CardFormat::wallet);
    EXPECT_TRUE(line->text().startsWith(QStringLiteral("Shortened to fit: Allergies")))
        << line->text().toStdString();
    EXPECT_TRUE(fridge.startsWith(QStringLiteral("Everything fits on the card.")))
        << fridge.toStdString();
    EXPECT_TRUE(reads_as_shown(line, events));

    auto* insurance = find<QCheckBox>("includeInsurance");
    insurance->setFocus();
    QTest::keyClick(insurance, Qt::Key_Space);
    EXPECT_TRUE(window->findChild<QLabel*>("cardPreview")->pixmap().width() > 0);
}

TEST_F(EmergencyCardWindowTest, SavesThePdfAndPrintsOnThePrintersPaper)
{
    SKIP_WITHOUT_TOOL("pdfinfo");
    open();
    const QString path = temp_path(QStringLiteral("card.pdf"));
    {
        FileDialogScript script({path});
        QTest::keyClick(find<QPushButton>("saveCard"), Qt::Key_Space);
        ASSERT_EQ(script.proposed.size(), 1u);
        EXPECT_TRUE(script.proposed[0].startsWith(QStringLiteral("Emergency card - ")));
    }
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(CardPdf(saved.readAll()).pages(), 1);

    // Printing lays the card out for the printer's paper.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(temp_path(QStringLiteral("printed.pdf")));
    printer.setPageSize(QPageSize(QPageSize::A4));
    window->print_on(printer);
    QFile printed(printer.outputFileName());
    ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
    const CardPdf read(printed.readAll());
    const QString info = CardPdf::run(QStringLiteral("pdfinfo"), {read.path()});
    EXPECT_TRUE(info.contains("(A4)")) << info.toStdString();

    // The print dialog is the system's; cancelling it prints nothing.
    WhenModal cancel([](QWidget* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
    QTest::keyClick(find<QPushButton>("printCard"), Qt::Key_Space);
    EXPECT_EQ(cancel.seen(), 1);
}

} // namespace

#include "profiles/ui/family_spaces_page.h"
#include "records/ui/emergency_window.h"

namespace {

// Emergency Mode opens the card of the member it shows.
TEST_F(EmergencyCardWindowTest, EmergencyModeOpensTheCardOfTheChosenMember)
{
    EmergencyWindow emergency(nullptr, *family);
    emergency.show();
    emergency.findChild<ChoiceCombobox*>("memberFilter")->setCurrentIndex(3); // the third member
    QTest::keyClick(emergency.findChild<QPushButton*>("openEmergencyCard"), Qt::Key_Space);
    auto* card = emergency.findChild<EmergencyCardWindow*>();
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->isVisible());
    EXPECT_EQ(card->sheet()->content().name, QString::fromStdString(family->members()[2]["name"]));
}

// Each member's space in Family Members has a named button for the member's card.
TEST_F(EmergencyCardWindowTest, FamilySpacesOfferEachMembersCard)
{
    std::vector<QString> asked;
    FamilySpacesPage page({[](const std::optional<Json>&) {}, [](const Json&) {}, [] {},
                           [&](const Json& member) { asked.push_back(text_field(member, "name")); },
                           [](const Json&) {}},
                          nullptr);
    const Json members = family->members();
    page.show_members(members, {});
    const auto buttons = page.findChildren<QPushButton*>(QStringLiteral("emergencyCardButton"));
    ASSERT_EQ(buttons.size(), qsizetype(members.size()));
    const QString second = text_field(members[1], "name");
    EXPECT_EQ(buttons[1]->accessibleName(), QStringLiteral("Emergency card of ") + second);
    QTest::keyClick(buttons[1], Qt::Key_Space);
    EXPECT_EQ(asked, std::vector<QString>{second});
}

} // namespace
