/*
 * Checks how the emergency report is built and laid out: sections() turns a JSON array of members
 * and a moment into a list of ReportPart values, each a kind and a text, and plain_text() joins
 * those parts into fixed-width lines. The report tests pass one fixed moment so the Prepared line
 * is known, then compare either the whole text or one section cut out by section_of. The
 * DetailWrapping suite feeds one detail part at a time to pin down wrapping, tab stops and the two
 * columns, where a label ending at the first ": " is padded to thirty characters and its value
 * starts after them.
 */
#include <QStringList>
#include <gtest/gtest.h>

#include <ostream>

#include "records/emergency_report.h"
#include "support/test_support.h"

// Lets gtest print a ReportPart in failure messages, with its kind as a number and its text in
// quotes, so a mismatch in a parts comparison is readable.
void PrintTo(const ReportPart& part, std::ostream* out)
{
    *out << "{kind " << static_cast<int>(part.kind) << ", \"" << part.text.toStdString() << "\"}";
}

namespace {

using Kind = ReportPart::Kind;

// Fixed at 21:05, which the Prepared line must show as "09:05 PM" in twelve-hour form.
const QDateTime REPORT_NOW(QDate(2025, 3, 4), QTime(21, 5));
// Rules of REPORT_WIDTH characters: equals signs sit under the report title and above and below
// each member's name, dashes under each section title.
const QString EQUALS(REPORT_WIDTH, u'=');
const QString DASHES(REPORT_WIDTH, u'-');

QString lines(const QStringList& list)
{
    return list.join(u'\n');
}

// Builds the plain text of the given members as prepared at REPORT_NOW.
QString report_of(const Json& members)
{
    return plain_text(sections(members, REPORT_NOW));
}

QString report_of_member(const Json& member)
{
    return report_of(Json::array({member}));
}

// The lines of one section, from its title to the line before the blank that precedes the
// next title (or to the end).
QString section_of(const QString& report, const QString& title)
{
    // Traced on "…, PHARMACY, DASHES, "", Pharmacy, Phone…, "", CARE & SUPPORT, DASHES, …": end
    // starts two lines past the title, stops on CARE & SUPPORT because the line after it is
    // DASHES, and steps back to the blank, so mid gives PHARMACY through the Phone line.
    const QStringList all = report.split(u'\n');
    qsizetype start = all.indexOf(title);
    if (start < 0)
        return QStringLiteral("(no section %1)").arg(title);
    qsizetype end = start + 2;
    while (end < all.size() && !(end + 1 < all.size() && all[end + 1] == DASHES))
        ++end;
    // For the last section the loop runs to the end of the report, and there is no following blank
    // to drop.
    if (end < all.size())
        --end; // the blank line before the next title
    return lines(all.mid(start, end - start));
}

TEST(EmergencyReport, NoMembersGiveTheTitleAndOneSentence)
{
    // With no members there is no blank line before the sentence, unlike the member layout below.
    EXPECT_EQ(report_of(Json::array()),
              lines({"EMERGENCY HEALTH INFORMATION", EQUALS, "Prepared: 2025-03-04 09:05 PM",
                     "No saved family members yet."}));
}

TEST(EmergencyReport, PreparedLineUsesTwelveHourTimeWithTwoDigitHour)
{
    // Just after midnight the hour reads 12 with AM; parts[1] is the meta part that holds the
    // Prepared line.
    const auto parts = sections(Json::array(), QDateTime(QDate(2026, 12, 15), QTime(0, 7)));
    EXPECT_EQ(parts[1], (ReportPart{Kind::meta, "Prepared: 2026-12-15 12:07 AM"}));
}

TEST(EmergencyReport, MemberWithNothingRecordedShowsNotRecordedUnderEverySection)
{
    // Layout of one member: a blank after the Prepared line, the name between two equals rules,
    // then for each of the eight sections a blank, the title, a dash rule and its lines.
    QStringList expected{"EMERGENCY HEALTH INFORMATION",
                         EQUALS,
                         "Prepared: 2025-03-04 09:05 PM",
                         "",
                         EQUALS,
                         "Ann Lee",
                         EQUALS};
    for (const char* title : {"ALLERGIES & WHAT TO DO", "EMERGENCY CONTACTS", "MEDICAL CONDITIONS",
                              "MEDICATIONS — CURRENT, AS NEEDED OR STATUS NOT RECORDED",
                              "FAMILY DOCTOR", "SPECIALISTS", "PHARMACY", "CARE & SUPPORT"})
        expected << "" << title << DASHES << "Not recorded";
    // Entries whose every field is empty count as nothing recorded.
    const Json member = {{"name", "Ann Lee"},
                         {"allergies", Json::array({{{"name", ""}, {"notes", ""}}})},
                         {"care_support", {{"walker", ""}, {"notes", ""}}}};
    EXPECT_EQ(report_of_member(member), lines(expected));
}

TEST(EmergencyReport, OnlyMedicationsThatMayBeInUseAreListed)
{
    Json medications = Json::array();
    // The statuses mix cases: Stopped, completed and ON HOLD are left out, while As needed,
    // Current and an empty status are kept in their given order.
    for (const char* status : {"Stopped", "completed", "ON HOLD", "As needed", "Current", ""})
        medications.push_back(
            {{"name", std::string("Pill ") + (*status ? status : "unknown")}, {"status", status}});
    const QString report = report_of_member({{"name", "Ann"}, {"medications", medications}});
    EXPECT_EQ(section_of(report, "MEDICATIONS — CURRENT, AS NEEDED OR STATUS NOT RECORDED"),
              lines({"MEDICATIONS — CURRENT, AS NEEDED OR STATUS NOT RECORDED", DASHES, "",
                     "Pill As needed", "Current or past medication:   As needed", "",
                     "Pill Current", "Current or past medication:   Current", "", "Pill unknown"}));
}

TEST(EmergencyReport, OnlyEmergencyContactsAreListedWithTheirType)
{
    // Only the two entries whose category reads as emergency contacts are listed; the Family entry
    // is dropped even though it has a name.
    const Json contacts =
        Json::array({{{"category", "Emergency Contacts"},
                      {"name", "Grace Whitfield"},
                      {"phone", "(902) 555-0142"}},
                     {{"category", "Family"}, {"name", "Tom Lee"}},
                     {{"category", "emergency contact"}, {"relationship", "Neighbour"}}});
    const QString report = report_of_member({{"name", "Ann"}, {"contacts", contacts}});
    EXPECT_EQ(section_of(report, "EMERGENCY CONTACTS"),
              lines({"EMERGENCY CONTACTS", DASHES, "", "Grace Whitfield",
                     "Contact type:                 Emergency Contacts",
                     "Phone Number:                 (902) 555-0142", "", "Emergency contact",
                     "Contact type:                 emergency contact",
                     "Relationship:                 Neighbour"}));
}

TEST(EmergencyReport, DoctorWithOnlyAClinicIsHeadedFamilyDoctor)
{
    const QString report =
        report_of_member({{"name", "Ann"}, {"doctor_clinic", "Harbourview Family Practice"}});
    EXPECT_EQ(section_of(report, "FAMILY DOCTOR"),
              lines({"FAMILY DOCTOR", DASHES, "", "Family doctor",
                     "Clinic:                       Harbourview Family Practice"}));
}

TEST(EmergencyReport, PersonalFactsAndPharmacyAppearWhenGiven)
{
    const QString report = report_of_member({{"name", "Ann"},
                                             {"birth_date", "1950-02-03"},
                                             {"phone_number", "(902) 555-0100"},
                                             {"pharmacy_phone", "(902) 555-0199"}});
    const QStringList all = report.split(u'\n');
    EXPECT_EQ(all.mid(5, 5), QStringList({"Ann", EQUALS, "Date of birth:                1950-02-03",
                                          "Phone:                        (902) 555-0100", ""}));
    EXPECT_EQ(section_of(report, "PHARMACY"),
              lines({"PHARMACY", DASHES, "", "Pharmacy",
                     "Phone:                        (902) 555-0199"}));
}

TEST(EmergencyReport, LongLabelsStandOnTheirOwnLineAndDateHintsAreDropped)
{
    const Json medication = {{"name", "Metformin"},
                             {"quantity", "90 tablets"},
                             {"filled_date", "2025-01-02"},
                             {"daily_amount", "2"}};
    const QString report =
        report_of_member({{"name", "Ann"}, {"medications", Json::array({medication})}});
    EXPECT_EQ(
        section_of(report, "MEDICATIONS — CURRENT, AS NEEDED OR STATUS NOT RECORDED"),
        lines({"MEDICATIONS — CURRENT, AS NEEDED OR STATUS NOT RECORDED", DASHES, "", "Metformin",
               "Quantity supplied (e.g. 30 tablets):", "  90 tablets",
               "Date filled:                  2025-01-02", "Amount used per day (same units): 2"}));
}

TEST(EmergencyReport, CareNeedsAsBulletsAndANoteOfSeveralLines)
{
    const Json care = {{"walker", "Yes"},
                       {"hearing", "Yes"},
                       {"mobility", "Yes"},
                       {"cane", "yes"},
                       {"notes", "Wears a hearing aid in the left ear.\nKeep the walker within "
                                 "reach at night; gets up alone and has fallen twice this "
                                 "year.\n\nCall her daughter first."}};
    const QString report = report_of_member({{"name", "Ann"}, {"care_support", care}});
    const QString indent(30, u' ');
    EXPECT_EQ(section_of(report, "CARE & SUPPORT"),
              lines({"CARE & SUPPORT", DASHES, "• Needs mobility assistance", "• Uses walker",
                     "• Needs hearing support",
                     "Notes:                        Wears a hearing aid in the left ear.",
                     indent + "Keep the walker within reach at night; gets up",
                     indent + "alone and has fallen twice this year.", "",
                     indent + "Call her daughter first."}));
}

TEST(EmergencyReport, UnnamedEntriesTakeTheGroupTitleWithoutTrailingS)
{
    const Json member = {{"name", "Ann"},
                         {"allergies", Json::array({{{"severity", "Severe"}}})},
                         {"conditions", Json::array({{{"notes", "x"}}})},
                         {"medications", Json::array({{{"dose", "5 mg"}}})},
                         {"specialists", Json::array({{{"specialty", "Cardiology"}}})}};
    const auto parts = sections(Json::array({member}), REPORT_NOW);
    // Only the item parts, the entry headings, are gathered so the four unnamed entries can be
    // compared alone.
    QStringList items;
    for (const ReportPart& part : parts) {
        if (part.kind == Kind::item)
            items << part.text;
    }
    // Titles ending in s lose it and take sentence case, as Medical condition and Specialist; the
    // allergies and medications titles do not end in s and are kept whole in sentence case.
    EXPECT_EQ(items, QStringList({"Allergies & what to do", "Medical condition",
                                  "Medications — current, as needed or status not recorded",
                                  "Specialist"}));
}

TEST(EmergencyReport, UserTextIsNeverInterpreted)
{
    const QString report = report_of_member({{"name", "<b>Ann</b> & {name}"}});
    EXPECT_EQ(report.split(u'\n')[5], "<b>Ann</b> & {name}");
}

// Wrapping and the two columns, one detail part at a time.
struct WrapCase
{
    // Suffix of the generated test name for this case.
    const char* name;
    QString detail;
    QStringList expected;
};

class DetailWrapping : public ::testing::TestWithParam<WrapCase>
{
};

TEST_P(DetailWrapping, IsExact)
{
    // Each case is a single detail part with nothing before it, so the expected lines are the
    // whole output.
    EXPECT_EQ(plain_text({{Kind::detail, GetParam().detail}}), lines(GetParam().expected));
}

// X76 fills one full line of 76 characters; PAD30 is the blank label column that continued content
// starts after.
const QString X76(76, u'x');
const QString A70(70, u'a');
const QString PAD30(30, u' ');

// Worked widths: "see x"+X76 puts "see " (4) plus 72 x's on a line of 76 and five on the next; a
// 28-letter label plus ":" is 29 and takes one blank to reach 30, 32 letters plus ":" keeps one
// blank, 33 plus ":" is 34 and stands alone; "Notes: "+A70 gives 76-30=46 a's on the first line.
// Tab stops count from the content's start, so "a\tb" after Notes: puts b eight columns past a.
INSTANTIATE_TEST_SUITE_P(
    EmergencyReport, DetailWrapping,
    ::testing::Values(
        WrapCase{"WordLongerThanALineIsCut", X76 + "yyyy", {X76, "yyyy"}},
        WrapCase{"WordOfALineGoesWhole", "see " + X76, {"see", X76}},
        WrapCase{"LongWordFillsTheRestOfTheLine", "see x" + X76, {"see " + X76.left(72), "xxxxx"}},
        WrapCase{
            "BreakAfterTheHyphenOfAHyphenatedWord", A70 + " well-known", {A70 + " well-", "known"}},
        WrapCase{"NoBreakInsideNumbers", A70 + " 555-0142", {A70, "555-0142"}},
        WrapCase{"NoBreakAfterASingleLetter", A70 + " an X-ray", {A70 + " an", "X-ray"}},
        WrapCase{"BreakBeforeADoubleHyphenDash", A70 + " word--next", {A70 + " word", "--next"}},
        WrapCase{"LongWordCutAfterAHyphen",
                 QString(60, u'1') + "-" + QString(40, u'2'),
                 {QString(60, u'1') + "-", QString(40, u'2')}},
        WrapCase{"TabsToStopsOfEight", "a\tbc\td", {"a       bc      d"}},
        WrapCase{"TabStopsCountFromTheContent",
                 "Notes: a\tb",
                 {"Notes:" + PAD30.left(24) + "a       b"}},
        WrapCase{"InnerBlanksKeptBlanksAtBreaksDropped",
                 "a  b" + QString(70, u'c') + "     d",
                 {"a  b" + QString(70, u'c'), "d"}},
        WrapCase{"TrailingBlanksDropped", "end   ", {"end"}},
        WrapCase{"BlanksOnlyGiveOneEmptyLine", "   ", {""}},
        WrapCase{"LineBreaksOfEveryKind", "one\r\ntwo\rthree\n", {"one", "two", "three", ""}},
        WrapCase{"ControlCharactersBecomeBlanks", QString("a") + QChar(7) + "b", {"a b"}},
        WrapCase{"ALeadingZeroWidthNoBreakSpaceIsKept",
                 QChar(0xFEFF) + QString("Ann"),
                 {QChar(0xFEFF) + QString("Ann")}},
        WrapCase{"LabelOfTwentyNineEndsAtTheColumn",
                 QString(28, u'L') + ": v",
                 {QString(28, u'L') + ":" + " v"}},
        WrapCase{"LabelOfThirtyThreeKeepsOneBlank",
                 QString(32, u'L') + ": v",
                 {QString(32, u'L') + ": v"}},
        WrapCase{"LabelOfThirtyFourStandsAlone",
                 QString(33, u'L') + ": v",
                 {QString(33, u'L') + ":", "  v"}},
        WrapCase{"LongLabelWrapsAndContentIndentsByTwo",
                 QString(50, u'L') + " " + QString(40, u'M') + ": " + A70 + " more words",
                 {QString(50, u'L'), QString(40, u'M') + ":", "  " + A70, "  more words"}},
        WrapCase{"ContentContinuesAtColumnThirtyOne",
                 "Notes: " + A70,
                 {"Notes:" + PAD30.left(24) + A70.left(46), PAD30 + A70.mid(46)}},
        WrapCase{"EmptyContentGivesTheLabelAlone", "Notes: ", {"Notes:"}},
        WrapCase{"EmptyLaterParagraphGivesAnEmptyLine",
                 "Notes: a\n\nb",
                 {"Notes:                        a", "", PAD30 + "b"}},
        WrapCase{"SplitAtTheFirstColonOnly",
                 "Notes: see: this",
                 {"Notes:                        see: this"}},
        WrapCase{"NoColonBlankMeansNoColumns", "• Uses walker", {"• Uses walker"}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
