// The emergency card: what it holds, how it gives way when space runs out, and the PDF read
// back by poppler and by a QR reader.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "records/card_pdf_tools.h"
#include "records/emergency_card.h"
#include "records/emergency_card_sheet.h"
#include "support/sample_household.h"
#include "support/test_support.h"

namespace {

const QDate TODAY(2026, 12, 16);

CardOptions options(CardFormat format = CardFormat::wallet, bool insurance = false)
{
    return {format, insurance, TODAY};
}

Json full_member()
{
    Json member = sample_full_members(1)[0];
    member["health_insurance"] = "1234 567 890";
    member["conversion_code"] = "AB";
    member["insurance_expiry"] = "2028-01-31";
    member["contacts"][1]["phone"] = "9025550168"; // formatted as the record formats phones
    return member;
}

Json sparse_member()
{
    return {{"name", "Sam"}};
}

Json member_with_allergies(int count)
{
    Json member = sparse_member();
    for (int i = 0; i < count; ++i)
        member["allergies"].push_back({{"name", "Substance number " + std::to_string(i)},
                                       {"reaction", "Rash and swelling"},
                                       {"severity", i == count - 1 ? "Severe" : "Mild"}});
    return member;
}

Json member_with_medications(int count)
{
    Json member = full_member();
    member["medications"] = Json::array();
    for (int i = 0; i < count; ++i)
        member["medications"].push_back({{"name", "Medicine " + std::to_string(i)},
                                         {"dose", "10 mg"},
                                         {"schedule", "Every morning"}});
    return member;
}

Json non_latin_member()
{
    Json member = full_member();
    member["name"] = "王小明 · अनिल कुमार";
    member["contacts"][0]["name"] = "李华";
    member["conditions"][1] = {{"name", "الربو المزمن"}}; // right to left, on a line of its own
    member["allergies"][1]["name"] = "मूंगफली";
    return member;
}

// Poppler reads vowel signs that shaping moves (Devanagari "ि") out of the PDF's text wrongly,
// though they are drawn right: the text check keeps to words it reads back faithfully.
Json non_latin_text_member()
{
    Json member = non_latin_member();
    member["name"] = "王小明";
    return member;
}

// A member whose QR text, with a code of `limit` bytes, comes to exactly `bytes`: conditions
// of made-up names, the last one lengthened to the byte.
Json member_with_qr_bytes(qsizetype bytes, int limit)
{
    Json member = sparse_member();
    member["conditions"] = Json::array();
    for (;;) {
        const qsizetype size = qr_text(card_content(member, options()), limit).text.toUtf8().size();
        const qsizetype room = bytes - size;
        if (room <= 0)
            break;
        Json& list = member["conditions"];
        if (!list.empty() && (room < 16 || list.back()["name"].get<std::string>().size() < 30)) {
            const size_t grow = size_t(std::min<qsizetype>(room, 40));
            list.back()["name"] = list.back()["name"].get<std::string>() + std::string(grow, 'c');
            continue;
        }
        list.push_back({{"name", std::string(size_t(std::min<qsizetype>(room - 15, 30)), 'c')}});
    }
    return member;
}

const CardSection* section(const CardContent& card, const QString& title)
{
    for (const CardSection& s : card.sections)
        if (s.title == title)
            return &s;
    return nullptr;
}

QStringList texts(const CardSection* s)
{
    QStringList out;
    if (s)
        for (const CardItem& item : s->items)
            out << item.text;
    return out;
}

TEST(EmergencyCardContent, HoldsTheSavedFactsInOrder)
{
    const CardContent card = card_content(full_member(), options());
    EXPECT_EQ(card.name, QStringLiteral("Margaret Ellis"));
    EXPECT_EQ(card.identity(), QStringLiteral("Born 1968-04-01 (age 58) · Blood type O+"));
    QStringList titles;
    for (const CardSection& s : card.sections)
        titles << s.title;
    // The names a paramedic needs first, the rest after them.
    EXPECT_EQ(titles, (QStringList{"Allergies", "Medications", "Conditions", "Emergency contacts",
                                   "Care needs", "Care notes", "Doctor", "Pharmacy"}));
    // Severe allergies first and marked in words, not only by the band's look.
    EXPECT_EQ(texts(section(card, "Allergies")).value(0).left(20),
              QStringLiteral("SEVERE: Penicillin —"));
    EXPECT_TRUE(section(card, "Allergies")->items[0].severe);
    EXPECT_EQ(texts(section(card, "Allergies")).value(1),
              QStringLiteral("Peanuts (Mild) — Itchy rash"));
    // The stopped medicine is left out by the shared inactive-status rule.
    EXPECT_EQ(texts(section(card, "Medications")),
              (QStringList{"Metformin 500 mg — 2 times a day, with breakfast and supper",
                           "Salbutamol inhaler 500 mg — 2 times a day, with breakfast and supper",
                           "Atorvastatin 500 mg — 2 times a day, with breakfast and supper"}));
    // Only emergency contacts, their phones in the record's format.
    EXPECT_EQ(texts(section(card, "Emergency contacts")),
              (QStringList{"Grace Whitfield (Neighbour) (902) 555-0142",
                           "Daniel Mercer (Friend) (902) 555-0168"}));
    EXPECT_EQ(texts(section(card, "Pharmacy")),
              QStringList{"Seaside Pharmacy, 5640 Spring Garden Rd, Halifax — (902) 555-0199"});
    EXPECT_EQ(card.made, QStringLiteral("Made 2026-12-16 — check it is current"));
    EXPECT_TRUE(shortened_sections(card).isEmpty());
}

TEST(EmergencyCardContent, InsuranceNumbersOnlyWhenAskedFor)
{
    EXPECT_EQ(section(card_content(full_member(), options()), "Insurance"), nullptr);
    EXPECT_EQ(
        texts(section(card_content(full_member(), options(CardFormat::wallet, true)), "Insurance")),
        QStringList{"1234 567 890 AB, expires 2028-01-31"});
}

TEST(EmergencyCardContent, ANameAloneStillSaysNoAllergiesAreRecorded)
{
    const CardContent card = card_content(sparse_member(), options());
    EXPECT_EQ(card.identity(), QString());
    ASSERT_EQ(card.sections.size(), 1u);
    EXPECT_EQ(texts(&card.sections[0]), QStringList{"None recorded"});
}

TEST(EmergencyCardFit, NotesGiveWayFirstThenOtherFactsThenDetailsThenNames)
{
    Json member = member_with_allergies(6);
    member["care_support"] = {{"notes", std::string(1000, 'x')}};
    member["doctor_name"] = "Dr Lee";
    member["medications"] = Json::array({{{"name", "Levetiracetam"}, {"dose", "500 mg"}},
                                         {{"name", "Warfarin"}, {"dose", "5 mg"}}});
    const auto size = [](const CardContent& c) {
        qsizetype total = 0;
        for (const CardSection& s : c.sections) {
            for (size_t i = 0; !s.dropped && i < s.shown; ++i)
                total += s.items[i].text.size();
            if (s.hidden() > 0)
                total += 10;
        }
        return total;
    };
    const auto shown = [](const CardContent& c, const QString& title) {
        QStringList out;
        for (const CardSection& s : c.sections)
            for (size_t i = 0; s.title == title && !s.dropped && i < s.shown; ++i)
                out << s.items[i].text;
        return out;
    };
    struct Case
    {
        qsizetype room;
        QStringList shortened;
        QStringList medications;
        int allergies_shown;
    } cases[] = {
        // The notes are cut back, and nothing else is.
        {520, {"Care notes"}, {"Levetiracetam 500 mg", "Warfarin 5 mg"}, 6},
        // The notes and the doctor go whole; the allergies lose their reactions first.
        {260, {"Allergies", "Care notes"}, {"Levetiracetam 500 mg", "Warfarin 5 mg"}, 6},
        // Then names shorten before any is hidden; what room is left goes back to them.
        {190, {"Allergies", "Medications", "Care notes"}, {"Levetiracetam", "Warfarin 5 mg"}, 6},
        // Then the longest list hides names, two at a time, the severe allergy kept.
        {150, {"Allergies", "Medications", "Care notes"}, {"Levetiracetam", "Warfarin 5 mg"}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.room);
        CardContent card = card_content(member, options());
        ASSERT_TRUE(fit_content(card, [&](const CardContent& f) { return size(f) <= c.room; }));
        EXPECT_EQ(shortened_sections(card), c.shortened);
        EXPECT_EQ(shown(card, "Medications"), c.medications);
        const CardSection* allergies = section(card, "Allergies");
        EXPECT_EQ(int(allergies->shown), c.allergies_shown);
        EXPECT_TRUE(allergies->items[0].severe);
        EXPECT_NE(allergies->hidden(), 1u) << "a +1 more line takes the room of the name";
    }
}

// A paramedic reads every name first: each allergy, current medicine and condition is named on
// the card and in its QR code, for a small record on the wallet card and for a realistic worst
// case on the fridge sheet; only a record too big for even the fridge sheet hides names, and
// then says how many.
TEST(EmergencyCardFit, EveryNameIsOnTheCardAndInTheQrCode)
{
    const auto member = [](int allergies, int conditions, int medications) {
        Json m = {{"name", "Alex Rivera"}, {"birth_date", "1950-03-04"}, {"blood_type", "A+"}};
        const char* drugs[] = {"Warfarin",   "Levetiracetam",    "Metoprolol", "Atorvastatin",
                               "Furosemide", "Insulin glargine", "Sertraline", "Omeprazole",
                               "Amlodipine", "Ramipril",         "Gabapentin", "Prednisone"};
        const char* substances[] = {"Morphine",    "Codeine",    "Lidocaine",  "Penicillin",
                                    "Latex",       "Peanuts",    "Shellfish",  "Sulfa drugs",
                                    "Aspirin",     "Iodine",     "Eggs",       "Bee stings",
                                    "Tree nuts",   "Soy",        "Ibuprofen",  "Naproxen",
                                    "Amoxicillin", "Cephalexin", "Vancomycin", "Contrast dye"};
        for (int i = 0; i < allergies; ++i)
            m["allergies"].push_back({{"name", substances[i]},
                                      {"severity", i % 3 == 0 ? "Severe" : "Moderate"},
                                      {"reaction", "Hives, swelling of the throat, wheezing"},
                                      {"treatment", "EpiPen in the thigh, then call 911"}});
        for (int i = 0; i < conditions; ++i)
            m["conditions"].push_back({{"name", "Condition " + std::to_string(i + 1)},
                                       {"treatment", "Seen by the specialist every three months"}});
        for (int i = 0; i < medications; ++i)
            m["medications"].push_back({{"name", drugs[i]},
                                        {"dose", "500 mg"},
                                        {"schedule", "Twice a day with breakfast and supper"}});
        m["contacts"] = Json::array(
            {{{"name", "Jo Rivera"}, {"phone", "9025550100"}, {"emergency_contact", "Yes"}}});
        return m;
    };
    const struct
    {
        const char* what;
        Json member;
        CardFormat format;
    } cases[] = {
        {"3 / 2 / 3 on the wallet card", member(3, 2, 3), CardFormat::wallet},
        {"20 / 8 / 12 on the fridge sheet", member(20, 8, 12), CardFormat::fridge},
        {"nothing recorded", member(0, 0, 0), CardFormat::wallet},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CardSheet sheet(c.member, options(c.format));
        QStringList names;
        for (const char* list : {"allergies", "conditions", "medications"})
            for (const Json& entry : list_of(c.member, list))
                names << text_field(entry, "name");
        QStringList on_card;
        for (const CardSection& s : sheet.content().sections)
            for (size_t i = 0; i < s.shown; ++i)
                on_card << s.items[i].text;
        for (const QString& name : names) {
            EXPECT_TRUE(on_card.join(u'\n').contains(name)) << "card: " << name.toStdString();
            EXPECT_TRUE(sheet.qr().text.contains(name)) << "QR: " << name.toStdString();
        }
        EXPECT_FALSE(sheet.qr().shortened);
        EXPECT_FALSE(sheet.qr().text.contains(QStringLiteral("(shortened)")));
        // What a phone reads from a draft print or a fax is the whole text.
        if (!QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty()) {
            const CardPdf pdf(card_pdf(sheet));
            for (const int dpi : {100, 150})
                EXPECT_EQ(pdf.qr(dpi), sheet.qr().text) << dpi << " dpi";
        }
    }
    // A record no card can hold names what fits and counts the rest.
    const CardSheet crowded(member(20, 8, 12), options(CardFormat::wallet));
    EXPECT_TRUE(crowded.qr().shortened);
    EXPECT_TRUE(crowded.qr().text.contains(QStringLiteral("more")));
    EXPECT_TRUE(crowded.qr().text.contains(QStringLiteral("Morphine")));
    EXPECT_TRUE(crowded.qr().text.contains(QStringLiteral("Warfarin")));
}

TEST(EmergencyCardQr, TheLimitIsTheLargestCodeAllowed)
{
    for (const auto& [limit, version] : {std::pair{QR_TEXT_LIMIT, QR_MAX_VERSION},
                                         std::pair{FRIDGE_QR_TEXT_LIMIT, FRIDGE_QR_MAX_VERSION}}) {
        SCOPED_TRACE(version);
        EXPECT_EQ(qr_matrix(QByteArray(limit, 'a')).version, version);
        EXPECT_GT(qr_matrix(QByteArray(limit + 1, 'a')).version, version);
    }
}

TEST(EmergencyCardQr, TextHasShortLabelsAndIsShortenedWithinTheLimit)
{
    const QrText sparse = qr_text(card_content(sparse_member(), options()));
    EXPECT_EQ(sparse.text, QStringLiteral("Name: Sam\nAllergies: None recorded\nMade 2026-12-16"));
    EXPECT_FALSE(sparse.shortened);

    const QrText full = qr_text(card_content(full_member(), options()));
    EXPECT_LE(full.text.toUtf8().size(), QR_TEXT_LIMIT);
    EXPECT_FALSE(full.shortened);
    // One line a list; every name fits, with as much of each as the bytes left allow, and the
    // other facts make way.
    EXPECT_EQ(full.text,
              QStringLiteral("Name: Margaret Ellis\nBorn: 1968-04-01 (age 58)\nBlood: O+\n"
                             "Allergies: SEVERE: Penicillin; Peanuts (Mild)\n"
                             "Meds: Metformin 500 mg; Salbutamol inhaler; Atorvastatin\n"
                             "Conditions: Type 2 diabetes; Asthma\n"
                             "Contacts: Grace Whitfield (902) 555-0142; Daniel Mercer (902) "
                             "555-0168\nMade 2026-12-16"));
}

struct QrCase
{
    const char* what;
    Json member;
    CardFormat format;
};

class EmergencyCardPdf : public ::testing::TestWithParam<CardFormat>
{
};

// The QR code read from the printed page holds exactly the card's QR text, for every kind of
// record, in both formats.
TEST_P(EmergencyCardPdf, QrCodeReadFromThePageHoldsTheCardText)
{
    SKIP_WITHOUT_TOOL("zbarimg");
    SKIP_WITHOUT_TOOL("pdftoppm");
    const int limit = GetParam() == CardFormat::wallet ? QR_TEXT_LIMIT : FRIDGE_QR_TEXT_LIMIT;
    const Json at_limit = member_with_qr_bytes(limit, limit);
    // One to four bytes more than the code holds: a name gives way, and the text says so.
    for (int over = 1; over <= 4; ++over) {
        Json padded = at_limit;
        padded["conditions"].back()["name"] =
            padded["conditions"].back()["name"].get<std::string>() + std::string(size_t(over), 'p');
        const QrText text = qr_text(card_content(padded, options()), limit);
        EXPECT_LE(text.text.toUtf8().size(), limit) << over;
        EXPECT_TRUE(text.shortened) << over;
        EXPECT_TRUE(text.text.contains(QStringLiteral("(shortened)"))) << over;
    }
    const QrCase cases[]{{"full", full_member(), GetParam()},
                         {"sparse", sparse_member(), GetParam()},
                         {"allergies overflow", member_with_allergies(40), GetParam()},
                         {"non-Latin", non_latin_member(), GetParam()},
                         {"at the limit", at_limit, GetParam()}};
    for (const QrCase& c : cases) {
        SCOPED_TRACE(c.what);
        const CardSheet sheet(c.member, options(c.format));
        if (std::string(c.what) == "at the limit") {
            EXPECT_EQ(sheet.qr().text.toUtf8().size(), limit);
            EXPECT_FALSE(sheet.qr().shortened);
        }
        const CardPdf pdf(card_pdf(sheet));
        EXPECT_EQ(pdf.qr(), sheet.qr().text);
    }
}

// Every fact the card shows is in the PDF as text, on one page, however much the record holds.
TEST_P(EmergencyCardPdf, OnePageHoldingEveryShownFact)
{
    SKIP_WITHOUT_TOOL("pdftotext");
    const std::pair<const char*, Json> members[]{{"full", full_member()},
                                                 {"sparse", sparse_member()},
                                                 {"40 medications", member_with_medications(40)},
                                                 {"non-Latin", non_latin_text_member()}};
    for (const auto& [what, member] : members) {
        SCOPED_TRACE(what);
        const CardSheet sheet(member, options(GetParam(), true));
        const CardPdf pdf(card_pdf(sheet));
        EXPECT_EQ(pdf.pages(), 1);
        // Text is compared without line breaks and spacing (the card wraps it), ligatures and
        // presentation forms as the letters they stand for, without direction marks.
        const auto squeezed = [](const QString& text) {
            return text.normalized(QString::NormalizationForm_KC)
                .remove(QRegularExpression(
                    QStringLiteral("[\\s\\x{200E}\\x{200F}\\x{202A}-\\x{202E}]+")));
        };
        const QString text = squeezed(pdf.text());
        const CardContent& card = sheet.content();
        QStringList facts{card.name, card.identity(), card.made};
        for (const CardSection& s : card.sections) {
            if (s.dropped)
                continue;
            facts << s.title.toUpper();
            for (size_t i = 0; i < s.shown; ++i)
                facts << s.items[i].text;
            if (s.hidden() > 0)
                facts << more_line(s.hidden());
        }
        for (const QString& fact : facts)
            EXPECT_TRUE(text.contains(squeezed(fact))) << fact.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, EmergencyCardPdf,
                         ::testing::Values(CardFormat::wallet, CardFormat::fridge),
                         [](const auto& info) {
                             return info.param == CardFormat::wallet ? "wallet" : "fridge";
                         });

TEST(EmergencyCardSheet, OverflowIsCountedAndReported)
{
    const CardSheet wallet(member_with_allergies(40), options(CardFormat::wallet));
    const CardSection* allergies = section(wallet.content(), "Allergies");
    ASSERT_NE(allergies, nullptr);
    EXPECT_GT(allergies->hidden(), 0u);
    EXPECT_TRUE(allergies->items[0].severe);
    EXPECT_TRUE(wallet.shortened().contains(QStringLiteral("Allergies")));
    EXPECT_TRUE(wallet.shortened().contains(QStringLiteral("QR code")));

    // The fridge sheet has room for the whole full member, and its code for every name.
    const CardSheet fridge(full_member(), options(CardFormat::fridge));
    EXPECT_EQ(fridge.shortened(), QStringList{});
}

// Legible at arm's length: the fridge sheet's name at 24 pt or more and the rest at 14 pt or
// more; nothing on the wallet card under 7 pt.
TEST(EmergencyCardSheet, TypeIsLargeEnoughToRead)
{
    for (const CardFormat format : {CardFormat::wallet, CardFormat::fridge}) {
        const CardSheet sheet(member_with_medications(40), options(format, true));
        const qreal body = format == CardFormat::fridge ? 14 : 7;
        ASSERT_FALSE(sheet.lines().empty());
        EXPECT_EQ(sheet.lines().front().text, QStringLiteral("Margaret Ellis"));
        EXPECT_GE(sheet.lines().front().size, format == CardFormat::fridge ? 24 : 7);
        for (const CardSheet::Line& line : sheet.lines())
            EXPECT_GE(line.size, body) << line.text.toStdString();
    }
}

// Reads a binary PGM (as pdftoppm -gray writes it).
QImage read_pgm(const QString& path)
{
    QImage image;
    EXPECT_TRUE(image.load(path, "PGM")) << path.toStdString();
    return image.convertToFormat(QImage::Format_Grayscale8);
}

TEST(EmergencyCardSheet, WalletSidesMeasureAPaymentCardWhenPrinted)
{
    SKIP_WITHOUT_TOOL("pdftoppm");
    const CardSheet sheet(full_member(), options(CardFormat::wallet));
    const CardPdf pdf(card_pdf(sheet));
    // 254 dpi: ten pixels to the millimetre.
    const QImage page = read_pgm(pdf.page_image(254, true));
    ASSERT_FALSE(page.isNull());
    const QRectF front = sheet.front_side();
    const auto px = [](qreal points) { return int(points / 72 * 254); };
    const auto dark = [&](int x, int y) { return qGray(page.pixel(x, y)) < 128; };
    // Above the card only the cut marks are drawn: their columns are the card's edges and fold.
    const int row = px(front.top()) - 60; // 6 mm above the card
    std::vector<int> columns;
    for (int x = 1; x < page.width(); ++x)
        if (dark(x, row) && !dark(x - 1, row))
            columns.push_back(x);
    ASSERT_EQ(columns.size(), 3u);
    EXPECT_NEAR((columns[1] - columns[0]) / 10.0, 85.6, 0.3);
    EXPECT_NEAR((columns[2] - columns[1]) / 10.0, 85.6, 0.3);
    // Left of the card the marks give its top and bottom edges.
    const int column = columns[0] - 60;
    std::vector<int> rows;
    for (int y = 1; y < page.height(); ++y)
        if (dark(column, y) && !dark(column, y - 1))
            rows.push_back(y);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_NEAR((rows[1] - rows[0]) / 10.0, 54.0, 0.3);
}

TEST(EmergencyCardFile, WrittenWholeAndOwnerOnly)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("card.pdf"));
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    old.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);

    save_private_file(path, "%PDF-new");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("%PDF-new"));
    struct stat info
    {
    };
    ASSERT_EQ(stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"card.pdf"});

    EXPECT_NE(failure_of([&] { save_private_file(folder.filePath("missing/card.pdf"), "x"); }),
              "(no error)");
}

} // namespace
