#include "records/emergency_card.h"

#include <algorithm>
#include <array>
#include <memory>

#include <qrencode.h>

#include "common/dates.h"
#include "common/text.h"
#include "medications/medication_refills.h"
#include "records/emergency_report.h"
#include "store/contact_format.h"
#include "store/member_fields.h"

namespace {

QString in_brackets(const QString& text)
{
    return text.isEmpty() ? text : QStringLiteral("(") + text + u')';
}

const QString CARD_DASH = QStringLiteral(" — ");

// Severity is free text; these words mark an allergy that can kill or needs help at once.
bool is_severe(const QString& severity)
{
    const QString folded = fold_case(severity.trimmed());
    if (folded.startsWith(u"not") || folded.startsWith(u"non") || folded.startsWith(u"no "))
        return false;
    for (const char16_t* word : {u"severe", u"life", u"anaphyla", u"critical", u"fatal"}) {
        if (folded.contains(QString::fromUtf16(word)))
            return true;
    }
    return false;
}

QString age_text(const QString& birth, const QDate& today)
{
    const auto born = parse_date(birth);
    if (!born || *born > today)
        return birth;
    int years = today.year() - born->year();
    if (today.month() < born->month() ||
        (today.month() == born->month() && today.day() < born->day()))
        --years;
    return birth + QStringLiteral(" (age %1)").arg(years);
}

CardSection allergies(const Json& member)
{
    CardSection section{QStringLiteral("Allergies"), QStringLiteral("Allergy"), {}};
    section.banded = true;
    for (const Json& allergy : list_of(member, "allergies")) {
        const QString name = text_field(allergy, "name");
        const QString severity = text_field(allergy, "severity");
        const QString reaction = text_field(allergy, "reaction");
        const QString treatment = text_field(allergy, "treatment");
        if (join_non_empty({name, severity, reaction, treatment}, {}).isEmpty())
            continue;
        const bool severe = is_severe(severity);
        const QString what = name.isEmpty() ? QStringLiteral("Allergy") : name;
        QString text = severe ? QStringLiteral("SEVERE: ") + what
                              : join_non_empty({what, in_brackets(severity)}, QStringLiteral(" "));
        text = join_non_empty({text, reaction, treatment}, CARD_DASH);
        section.items.push_back({text, severe});
    }
    // Severe ones first, otherwise in the order the profile lists them.
    std::stable_sort(section.items.begin(), section.items.end(),
                     [](const CardItem& a, const CardItem& b) { return a.severe && !b.severe; });
    if (section.items.empty())
        section.items.push_back({QStringLiteral("None recorded")});
    return section;
}

CardSection list_section(const QString& title, const QString& label, const Json& entries,
                         QString (*item)(const Json&))
{
    CardSection section{title, label, {}};
    for (const Json& entry : entries) {
        if (!entry.is_object())
            continue;
        const QString text = item(entry);
        if (!text.isEmpty())
            section.items.push_back({text});
    }
    return section;
}

QString condition_item(const Json& condition)
{
    return join_non_empty({text_field(condition, "name"), text_field(condition, "treatment")},
                          CARD_DASH);
}

QString medication_item(const Json& medication)
{
    if (is_inactive_status(text_field(medication, "status")))
        return {};
    return join_non_empty(
        {join_non_empty({text_field(medication, "name"), text_field(medication, "dose")},
                        QStringLiteral(" ")),
         text_field(medication, "schedule")},
        CARD_DASH);
}

QString contact_item(const Json& contact)
{
    if (!is_emergency_contact(contact))
        return {};
    return join_non_empty({text_field(contact, "name"),
                           in_brackets(text_field(contact, "relationship")),
                           format_phone(text_field(contact, "phone"))},
                          QStringLiteral(" "));
}

// One fact from the member's own columns: "Dr Lee, Elm Clinic — (555) 010-0000".
CardSection single(const QString& title, const QString& label, const QString& who,
                   const QString& where, const QString& phone)
{
    CardSection section{title, label, {}};
    const QString text = join_non_empty(
        {join_non_empty({who, where}, QStringLiteral(", ")), format_phone(phone)}, CARD_DASH);
    if (!text.isEmpty())
        section.items.push_back({text});
    return section;
}

// Cut at a word where one is near, on a code-point boundary, marked with an ellipsis.
QString clipped(const QString& text, qsizetype limit)
{
    if (code_points(text) <= limit)
        return text;
    const std::u32string all = text.toStdU32String();
    std::u32string kept = all.substr(0, size_t(std::max<qsizetype>(1, limit - 1)));
    const size_t space = kept.find_last_of(U' ');
    if (space != std::u32string::npos && space > kept.size() * 4 / 5)
        kept.erase(space);
    while (!kept.empty() && (kept.back() == U' ' || kept.back() == U','))
        kept.pop_back();
    return QString::fromStdU32String(kept) + QStringLiteral("…");
}

} // namespace

CardContent card_content(const Json& member, const CardOptions& options)
{
    CardContent card;
    card.name = text_field(member, "name");
    const QString birth = text_field(member, "birth_date");
    card.born = birth.isEmpty() ? QString() : age_text(birth, options.today);
    const QString blood = text_field(member, "blood_type");
    card.blood = blood == u"Unknown" ? QString() : blood;

    const auto found = member.find("care_support");
    const Json care = found != member.end() && found->is_object() ? *found : Json::object();
    // The ticked needs read as one fact: short labels, many of them, best kept together.
    CardSection needs{QStringLiteral("Care needs"), QStringLiteral("Care"), {}};
    QStringList ticked;
    for (const FieldSpec& need : CARE_SUPPORT_FIELDS) {
        if (text_field(care, need.key) == u"Yes")
            ticked << QString::fromUtf8(need.label);
    }
    if (!ticked.isEmpty())
        needs.items.push_back({ticked.join(QStringLiteral("; "))});
    CardSection notes{QStringLiteral("Care notes"), QStringLiteral("Care notes"), {}};
    notes.notes = true;
    if (const QString text = text_field(care, "notes").simplified(); !text.isEmpty())
        notes.items.push_back({text});

    CardSection insurance{QStringLiteral("Insurance"), QStringLiteral("Insurance"), {}};
    if (options.include_insurance) {
        const QString number = join_non_empty(
            {text_field(member, "health_insurance"), text_field(member, "conversion_code")},
            QStringLiteral(" "));
        const QString expiry = text_field(member, "insurance_expiry");
        if (!number.isEmpty())
            insurance.items.push_back({join_non_empty(
                {number, expiry.isEmpty() ? QString() : QStringLiteral("expires ") + expiry},
                QStringLiteral(", "))});
    }

    card.sections = {
        needs,
        notes,
        allergies(member),
        list_section(QStringLiteral("Conditions"), QStringLiteral("Condition"),
                     list_of(member, "conditions"), condition_item),
        list_section(QStringLiteral("Medications"), QStringLiteral("Med"),
                     list_of(member, "medications"), medication_item),
        list_section(QStringLiteral("Emergency contacts"), QStringLiteral("Contact"),
                     list_of(member, "contacts"), contact_item),
        single(QStringLiteral("Doctor"), QStringLiteral("Doctor"),
               text_field(member, "doctor_name"), text_field(member, "doctor_clinic"),
               text_field(member, "doctor_phone")),
        single(QStringLiteral("Pharmacy"), QStringLiteral("Pharmacy"),
               text_field(member, "pharmacy"), text_field(member, "pharmacy_location"),
               text_field(member, "pharmacy_phone")),
        insurance,
    };
    // What matters most when space runs out, in the order of the sections above.
    constexpr int RANKS[]{4, 6, 0, 3, 2, 1, 5, 7, 8};
    for (size_t i = 0; i < card.sections.size(); ++i)
        card.sections[i].rank = RANKS[i];
    std::erase_if(card.sections, [](const CardSection& s) { return s.items.empty(); });
    for (CardSection& section : card.sections) {
        for (CardItem& item : section.items)
            item.text = item.text.simplified(); // one fact, one line of text to wrap
        section.shown = section.items.size();
    }
    card.made = QStringLiteral("Made ") + format_date(options.today) +
                QStringLiteral(" — check it is current");
    return card;
}

QString CardContent::identity() const
{
    return join_non_empty({born.isEmpty() ? QString() : QStringLiteral("Born ") + born,
                           blood.isEmpty() ? QString() : QStringLiteral("Blood type ") + blood},
                          QStringLiteral(" · "));
}

QString more_line(size_t hidden)
{
    return QStringLiteral("+%1 more — see the full emergency report").arg(hidden);
}

QStringList shortened_sections(const CardContent& content)
{
    QStringList titles;
    for (const CardSection& section : content.sections) {
        if (section.shortened())
            titles << section.title;
    }
    return titles;
}

void cap_items(CardContent& content, qsizetype limit)
{
    for (CardSection& section : content.sections) {
        for (CardItem& item : section.items) {
            const QString cut = clipped(item.text, limit);
            if (cut != item.text) {
                item.text = cut;
                section.cut_short = true;
            }
        }
    }
}

bool fit_content(CardContent& content, const std::function<bool(const CardContent&)>& fits)
{
    if (fits(content))
        return true;
    // Care notes are free text of any length: they give way first.
    for (const qsizetype limit : {400, 200, 100, 50}) {
        bool changed = false;
        for (CardSection& section : content.sections) {
            if (!section.notes || section.items.empty())
                continue;
            const QString cut = clipped(section.items.front().text, limit);
            changed = changed || cut != section.items.front().text;
            section.items.front().text = cut;
            section.cut_short = section.cut_short || changed;
        }
        if (changed && fits(content))
            return true;
    }
    // Then the longest list gives up its last item, one at a time; single facts go last.
    const auto before = [](const CardSection& a, const CardSection& b) {
        return a.shown != b.shown ? a.shown > b.shown : a.rank > b.rank;
    };
    for (;;) {
        CardSection* next = nullptr;
        for (CardSection& section : content.sections) {
            if (section.shown > 0 && (!next || before(section, *next)))
                next = &section;
        }
        if (!next)
            return false;
        if (next->shown == 1) {
            // Every list is down to one fact: the least important section goes whole.
            for (CardSection& section : content.sections) {
                if (section.shown == 1 && section.rank > next->rank)
                    next = &section;
            }
        }
        --next->shown;
        if (fits(content))
            break;
    }
    // A fact taken away may have freed no room (its "+1 more" line took its place): the most
    // important ones come back wherever they now fit.
    std::vector<CardSection*> by_rank;
    for (CardSection& section : content.sections)
        by_rank.push_back(&section);
    std::sort(by_rank.begin(), by_rank.end(),
              [](const CardSection* a, const CardSection* b) { return a->rank < b->rank; });
    // Every section's first fact before any section's second.
    for (const bool first_facts : {true, false}) {
        for (bool grew = true; grew;) {
            grew = false;
            for (CardSection* section : by_rank) {
                if (section->hidden() == 0 || (first_facts && section->shown > 0))
                    continue;
                ++section->shown;
                if (fits(content))
                    grew = true;
                else
                    --section->shown;
            }
        }
    }
    return true;
}

// ---- QR code ------------------------------------------------------------------------------

namespace {

// A fact in the QR text keeps this many characters, so one long note cannot push out the rest.
constexpr qsizetype QR_FACT_LIMIT = 80;
constexpr qsizetype QR_NAME_LIMIT = 40;

QString qr_join(const CardContent& content)
{
    QStringList lines{QStringLiteral("Name: ") + clipped(content.name, QR_NAME_LIMIT)};
    if (!content.born.isEmpty())
        lines << QStringLiteral("Born: ") + content.born;
    if (!content.blood.isEmpty())
        lines << QStringLiteral("Blood: ") + content.blood;
    bool shortened = false;
    for (const CardSection& section : content.sections) {
        for (size_t i = 0; i < section.shown; ++i)
            lines << section.qr_label + QStringLiteral(": ") + section.items[i].text;
        shortened = shortened || section.shortened();
    }
    if (shortened)
        lines << QStringLiteral("(shortened)");
    lines << content.made.section(CARD_DASH, 0, 0);
    return lines.join(u'\n');
}

} // namespace

QrText qr_text(const CardContent& content)
{
    CardContent facts = content;
    for (CardSection& section : facts.sections)
        section.shown = section.items.size();
    cap_items(facts, QR_FACT_LIMIT);
    fit_content(facts,
                [](const CardContent& c) { return qr_join(c).toUtf8().size() <= QR_TEXT_LIMIT; });
    return {qr_join(facts), !shortened_sections(facts).isEmpty()};
}

QrMatrix qr_matrix(const QByteArray& utf8)
{
    QrMatrix matrix;
    const std::unique_ptr<QRinput, void (*)(QRinput*)> input(QRinput_new2(0, QR_ECLEVEL_M),
                                                             QRinput_free);
    // The UTF-8 designator: without it readers guess the bytes' encoding, and guess wrong
    // ("…" read as Shift JIS).
    constexpr unsigned ECI_UTF8 = 26;
    if (!input || QRinput_appendECIheader(input.get(), ECI_UTF8) != 0 ||
        QRinput_append(input.get(), QR_MODE_8, int(utf8.size()),
                       reinterpret_cast<const unsigned char*>(utf8.constData())) != 0)
        return matrix;
    const std::unique_ptr<QRcode, void (*)(QRcode*)> code(QRcode_encodeInput(input.get()),
                                                          QRcode_free);
    if (!code)
        return matrix;
    matrix.width = code->width;
    matrix.version = code->version;
    matrix.dark.resize(size_t(code->width) * size_t(code->width));
    for (size_t i = 0; i < matrix.dark.size(); ++i)
        matrix.dark[i] = (code->data[i] & 1) != 0;
    return matrix;
}
