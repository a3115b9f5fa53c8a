/*
 * Turns a member's JSON record into the emergency card's content and shrinks it to fit.
 * card_content builds ranked sections whose items each carry three lengths (full, name and short
 * name) and shows every item at full length. fit_content takes a caller's fits predicate and, in a
 * fixed order, clips care notes, drops lesser sections, shortens and then hides essential names,
 * and finally gives back whatever room is left. qr_text runs the same fitting against a UTF-8 byte
 * limit on the text qr_join builds. qr_matrix encodes that text with libqrencode into a grid of
 * dark modules.
 */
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
    // An empty text stays empty, so join_non_empty drops it instead of showing "()".
    return text.isEmpty() ? text : QStringLiteral("(") + text + u')';
}

// Separates a fact's parts; qr_join also splits the made line at its first occurrence.
const QString CARD_DASH = QStringLiteral(" — ");

// Severity is free text; these words mark an allergy that can kill or needs help at once.
bool is_severe(const QString& severity)
{
    const QString folded = fold_case(severity.trimmed());
    // Negations win over the severity words: "Not severe" and "non-life-threatening" are not
    // severe, and "none" falls under "non". "Anaphylaxis" matches through "anaphyla".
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
    // An unreadable or future birth date is shown as written, with no age.
    if (!born || *born > today)
        return birth;
    int years = today.year() - born->year();
    // The age is one year less until this year's birthday is reached: a year difference of 14 with
    // the birthday a day away gives age 13.
    if (today.month() < born->month() ||
        (today.month() == born->month() && today.day() < born->day()))
        --years;
    return birth + QStringLiteral(" (age %1)").arg(years);
}

// A fact with its three lengths; the shorter ones never longer than the one before.
CardItem card_item(const QString& full, const QString& name, const QString& short_name,
                   bool severe = false)
{
    // An empty length falls back to the next longer one, so an item given only its full text shows
    // the same text at every length.
    const QString named = name.isEmpty() ? full : name;
    return {full, severe, full, named, short_name.isEmpty() ? named : short_name};
}

CardSection allergies(const Json& member)
{
    CardSection section{QStringLiteral("Allergies"), QStringLiteral("Allergies"), {}};
    section.banded = true;
    for (const Json& allergy : list_of(member, "allergies")) {
        const QString name = text_field(allergy, "name");
        const QString severity = text_field(allergy, "severity");
        const QString reaction = text_field(allergy, "reaction");
        const QString treatment = text_field(allergy, "treatment");
        // An entry with all four fields empty is left out.
        if (join_non_empty({name, severity, reaction, treatment}, {}).isEmpty())
            continue;
        const bool severe = is_severe(severity);
        const QString what = name.isEmpty() ? QStringLiteral("Allergy") : name;
        // A severe allergy loses its severity text but keeps the SEVERE: mark even at its shortest
        // length, so shrinking never hides it. Peanut, Anaphylaxis, Hives gives full text "SEVERE:
        // Peanut — Hives" and short text "SEVERE: Peanut". Dust, Mild gives "Dust (Mild)" and
        // short text "Dust".
        const QString named =
            severe ? QStringLiteral("SEVERE: ") + what
                   : join_non_empty({what, in_brackets(severity)}, QStringLiteral(" "));
        section.items.push_back(card_item(join_non_empty({named, reaction, treatment}, CARD_DASH),
                                          named, severe ? named : what, severe));
    }
    // Severe ones first, otherwise in the order the profile lists them.
    std::stable_sort(section.items.begin(), section.items.end(),
                     [](const CardItem& a, const CardItem& b) { return a.severe && !b.severe; });
    // The placeholder keeps the allergies section from being empty, so card_content never erases
    // it and the card always states allergies.
    if (section.items.empty())
        section.items.push_back(card_item(QStringLiteral("None recorded"), {}, {}));
    return section;
}

CardSection list_section(const QString& title, const QString& label, const Json& entries,
                         CardItem (*item)(const Json&))
{
    CardSection section{title, label, {}};
    for (const Json& entry : entries) {
        // Non-object entries are skipped. An item with empty full text, such as the empty item
        // returned for a skipped entry, is left out.
        if (!entry.is_object())
            continue;
        CardItem made = item(entry);
        if (!made.full.isEmpty())
            section.items.push_back(std::move(made));
    }
    return section;
}

CardItem condition_item(const Json& condition)
{
    const QString name = text_field(condition, "name");
    return card_item(join_non_empty({name, text_field(condition, "treatment")}, CARD_DASH), name,
                     {});
}

CardItem medication_item(const Json& medication)
{
    // An inactive medication returns an empty item, which list_section drops. An active one reads
    // "name dose — schedule" in full, "name dose" at name length and the bare name at its
    // shortest.
    if (is_inactive_status(text_field(medication, "status")))
        return {};
    const QString name = text_field(medication, "name");
    const QString with_dose =
        join_non_empty({name, text_field(medication, "dose")}, QStringLiteral(" "));
    return card_item(join_non_empty({with_dose, text_field(medication, "schedule")}, CARD_DASH),
                     with_dose, name);
}

CardItem contact_item(const Json& contact)
{
    // Only emergency contacts are listed. The relationship appears only in the full text; the name
    // length keeps the name and phone, and the short length equals it.
    if (!is_emergency_contact(contact))
        return {};
    const QString name = text_field(contact, "name");
    const QString phone = format_phone(text_field(contact, "phone"));
    return card_item(join_non_empty({name, in_brackets(text_field(contact, "relationship")), phone},
                                    QStringLiteral(" ")),
                     join_non_empty({name, phone}, QStringLiteral(" ")), {});
}

// One fact from the member's own columns: "Dr Lee, Elm Clinic — (555) 010-0000".
CardSection single(const QString& title, const QString& label, const QString& who,
                   const QString& where, const QString& phone)
{
    CardSection section{title, label, {}};
    const QString text = join_non_empty(
        {join_non_empty({who, where}, QStringLiteral(", ")), format_phone(phone)}, CARD_DASH);
    if (!text.isEmpty())
        section.items.push_back(card_item(text, {}, {}));
    return section;
}

// Cut at a word where one is near, on a code-point boundary, marked with an ellipsis.
QString clipped(const QString& text, qsizetype limit)
{
    // Keeps limit − 1 code points, at least one, to leave room for the ellipsis. A last space is
    // used only when it lies in the last fifth of what is kept. With limit 50, 49 are kept: a
    // space at position 45 cuts there, while one at position 10 is ignored. Trailing spaces and
    // commas then go.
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
    // A blood type of "Unknown" counts as none, so identity and the QR text leave it out.
    card.blood = blood == u"Unknown" ? QString() : blood;

    const auto found = member.find("care_support");
    // A missing or non-object care_support gives an empty object, so every lookup below finds
    // nothing.
    const Json care = found != member.end() && found->is_object() ? *found : Json::object();
    // The ticked needs read as one fact: short labels, many of them, best kept together.
    CardSection needs{QStringLiteral("Care needs"), QStringLiteral("Care"), {}};
    QStringList ticked;
    for (const FieldSpec& need : CARE_SUPPORT_FIELDS) {
        // Only needs whose value is exactly "Yes" are listed, by their table label, and they are
        // joined with "; " into one item.
        if (text_field(care, need.key) == u"Yes")
            ticked << QString::fromUtf8(need.label);
    }
    if (!ticked.isEmpty())
        needs.items.push_back(card_item(ticked.join(QStringLiteral("; ")), {}, {}));
    CardSection notes{QStringLiteral("Care notes"), QStringLiteral("Care notes"), {}};
    // The notes flag makes fit_content clip this section's text before anything else.
    notes.notes = true;
    if (const QString text = text_field(care, "notes").simplified(); !text.isEmpty())
        notes.items.push_back(card_item(text, {}, {}));

    CardSection insurance{QStringLiteral("Insurance"), QStringLiteral("Insurance"), {}};
    if (options.include_insurance) {
        const QString number = join_non_empty(
            {text_field(member, "health_insurance"), text_field(member, "conversion_code")},
            QStringLiteral(" "));
        const QString expiry = text_field(member, "insurance_expiry");
        // Without an insurance number there is no item, even when an expiry is recorded.
        if (!number.isEmpty())
            insurance.items.push_back(card_item(
                join_non_empty(
                    {number, expiry.isEmpty() ? QString() : QStringLiteral("expires ") + expiry},
                    QStringLiteral(", ")),
                {}, {}));
    }

    // The names a paramedic needs come first; the rest as room remains. Ranked in this order.
    card.sections = {
        allergies(member),
        list_section(QStringLiteral("Medications"), QStringLiteral("Meds"),
                     list_of(member, "medications"), medication_item),
        list_section(QStringLiteral("Conditions"), QStringLiteral("Conditions"),
                     list_of(member, "conditions"), condition_item),
        list_section(QStringLiteral("Emergency contacts"), QStringLiteral("Contacts"),
                     list_of(member, "contacts"), contact_item),
        needs,
        notes,
        single(QStringLiteral("Doctor"), QStringLiteral("Doctor"),
               text_field(member, "doctor_name"), text_field(member, "doctor_clinic"),
               text_field(member, "doctor_phone")),
        single(QStringLiteral("Pharmacy"), QStringLiteral("Pharmacy"),
               text_field(member, "pharmacy"), text_field(member, "pharmacy_location"),
               text_field(member, "pharmacy_phone")),
        insurance,
    };
    // Ranks are set from this order before empty sections are erased, so ranks 0 to 3 remain the
    // four essential lists whichever sections go.
    for (size_t i = 0; i < card.sections.size(); ++i)
        card.sections[i].rank = int(i);
    std::erase_if(card.sections, [](const CardSection& s) { return s.items.empty(); });
    for (CardSection& section : card.sections) {
        // One fact, one line of text to wrap.
        for (CardItem& item : section.items) {
            for (QString* form : {&item.full, &item.name, &item.short_name})
                *form = form->simplified();
            // Every item starts at its full length, and every section shows all its items.
            item.text = item.full;
        }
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

// The allergies, medications, conditions and emergency contacts, ranked first.
constexpr int ESSENTIAL_SECTIONS = 4;

// This compares the rank, not the position in sections, which shifts when empty sections are
// erased.
bool CardSection::essential() const
{
    return rank < ESSENTIAL_SECTIONS;
}

bool CardSection::shortened() const
{
    // A section counts as shortened when it is dropped, when names are hidden, when any length was
    // clipped, or when any item shows less than its full text.
    return dropped || hidden() > 0 || cut_short ||
           std::any_of(items.begin(), items.end(),
                       [](const CardItem& item) { return item.text != item.full; });
}

void cap_items(CardContent& content, qsizetype limit)
{
    for (CardSection& section : content.sections) {
        for (CardItem& item : section.items) {
            // This is read before clipping, since afterwards text no longer equals the clipped
            // full text. An item at full length stays at full length; any other item drops to its
            // clipped name.
            const bool whole = item.text == item.full;
            for (QString* form : {&item.full, &item.name, &item.short_name}) {
                const QString cut = clipped(*form, limit);
                section.cut_short = section.cut_short || cut != *form;
                *form = cut;
            }
            item.text = whole ? item.full : item.name;
        }
    }
}

namespace {

// Sets every item of the essential sections, least important section first, to one of its
// lengths, until the card fits; whether it does.
bool essential_items_to(std::vector<CardSection*>& least_first, QString CardItem::*form,
                        const std::function<bool(const CardContent&)>& fits,
                        const CardContent& content)
{
    // least_first runs from the highest rank down, so contacts shrink before conditions,
    // conditions before medications, and allergies last. fits is checked after each whole section.
    for (CardSection* section : least_first) {
        if (!section->essential())
            continue;
        for (CardItem& item : section->items)
            item.text = item.*form;
        if (fits(content))
            return true;
    }
    return false;
}

// Hides the last shown names of the longest list (the less important on a tie) until the card
// fits. A hidden name leaves a "+N more" line, so one name alone is never hidden: that line
// would take its room. Whether it fits.
bool hide_names(CardContent& content, const std::function<bool(const CardContent&)>& fits)
{
    for (;;) {
        CardSection* next = nullptr;
        for (CardSection& section : content.sections) {
            // Dropped sections and those with fewer than two names shown are passed over.
            if (section.dropped || section.shown < 2)
                continue;
            if (!next || section.shown > next->shown ||
                (section.shown == next->shown && section.rank > next->rank))
                next = &section;
        }
        // No section has two names left to hide, so the card cannot be made to fit this way.
        if (!next)
            return false;
        --next->shown;
        // A section never ends with exactly one hidden, so the first cut of a list hides two. Five
        // shown of five becomes three shown with "+2 more", then two shown with "+3 more". A
        // two-item list goes straight to none shown with "+2 more".
        if (next->hidden() == 1)
            --next->shown;
        if (fits(content))
            return true;
    }
}

} // namespace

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
    std::vector<CardSection*> least_first;
    for (CardSection& section : content.sections)
        least_first.push_back(&section);
    std::sort(least_first.begin(), least_first.end(),
              [](const CardSection* a, const CardSection* b) { return a->rank > b->rank; });

    bool fitted = false;
    // The other facts go whole, least important first.
    for (CardSection* section : least_first) {
        // Lesser sections are dropped whole, one at a time from the lowest rank, until a drop
        // makes the card fit; the remaining sections are left as they are.
        if (section->essential() || fitted)
            continue;
        section->dropped = true;
        section->shown = 0;
        fitted = fits(content);
    }
    // Next, essential items go to their name length, then to their short length, and then names
    // are hidden. If none of these fits, false is returned with the content left at its most
    // shrunk.
    fitted = fitted || essential_items_to(least_first, &CardItem::name, fits, content) ||
             essential_items_to(least_first, &CardItem::short_name, fits, content) ||
             hide_names(content, fits);
    if (!fitted)
        return false;

    // What room is left goes back: hidden names first, then longer names and details, then
    // the other facts, the most important first each time.
    const std::vector<CardSection*> most_first(least_first.rbegin(), least_first.rend());
    for (CardSection* section : most_first) {
        // Never back to one hidden: its "+1 more" line would take the room of its name.
        while (!section->dropped && section->hidden() > 0) {
            // With exactly two names hidden, both return together; otherwise they return one at a
            // time, so a section never ends with one hidden. The first step that no longer fits is
            // undone and ends the work on this section.
            const size_t step = section->hidden() == 2 ? 2 : 1;
            section->shown += step;
            if (!fits(content)) {
                section->shown -= step;
                break;
            }
        }
    }
    for (QString CardItem::*form : {&CardItem::name, &CardItem::full}) {
        for (CardSection* section : most_first) {
            if (!section->essential())
                continue;
            for (CardItem& item : section->items) {
                const QString before = item.text;
                item.text = item.*form;
                // Each item tries its name length, then its full length. A change is kept only
                // when the new text is longer in UTF-16 units and the card still fits.
                if (before.size() >= item.text.size() || !fits(content))
                    item.text = before;
            }
        }
    }
    for (CardSection* section : most_first) {
        if (!section->dropped)
            continue;
        // A dropped section comes back only whole, with every item shown, and stays dropped when
        // that does not fit.
        section->dropped = false;
        section->shown = section->items.size();
        if (!fits(content)) {
            section->dropped = true;
            section->shown = 0;
        }
    }
    return true;
}

// ---- QR code ------------------------------------------------------------------------------

namespace {

// A fact in the QR text keeps this many characters, so one long note cannot push out the rest.
constexpr qsizetype QR_FACT_LIMIT = 80;
constexpr qsizetype QR_NAME_LIMIT = 40;

// Whether an allergy, medicine, condition or emergency contact is not named.
bool names_missing(const CardContent& content)
{
    // Essential sections are never dropped, so only hidden names count here.
    return std::any_of(content.sections.begin(), content.sections.end(),
                       [](const CardSection& s) { return s.essential() && s.hidden() > 0; });
}

QString qr_join(const CardContent& content)
{
    // The name is clipped to 40 code points; the other identity lines are not clipped.
    QStringList lines{QStringLiteral("Name: ") + clipped(content.name, QR_NAME_LIMIT)};
    if (!content.born.isEmpty())
        lines << QStringLiteral("Born: ") + content.born;
    if (!content.blood.isEmpty())
        lines << QStringLiteral("Blood: ") + content.blood;
    // One line a section, its facts joined: a label on every fact would take the room of
    // names.
    for (const CardSection& section : content.sections) {
        if (section.dropped)
            continue;
        QStringList facts;
        // The first `shown` items are listed, and the rest appear as one "+N more".
        for (size_t i = 0; i < section.shown; ++i)
            facts << section.items[i].text;
        if (section.hidden() > 0)
            facts << QStringLiteral("+%1 more").arg(section.hidden());
        lines << section.qr_label + QStringLiteral(": ") + facts.join(QStringLiteral("; "));
    }
    // "(shortened)" marks missing names only; clipped text or dropped lesser sections do not add
    // it.
    if (names_missing(content))
        lines << QStringLiteral("(shortened)");
    // Only the part before the first " — " goes into the QR text: "Made" and the date.
    lines << content.made.section(CARD_DASH, 0, 0);
    return lines.join(u'\n');
}

} // namespace

QrText qr_text(const CardContent& content, int limit)
{
    // Works on a copy whose sections show every item again, so the card's own fitting does not
    // limit the QR text.
    CardContent facts = content;
    for (CardSection& section : facts.sections)
        section.shown = section.items.size();
    cap_items(facts, QR_FACT_LIMIT);
    // The limit counts UTF-8 bytes, the form in which qr_matrix encodes the text.
    fit_content(facts,
                [limit](const CardContent& c) { return qr_join(c).toUtf8().size() <= limit; });
    return {qr_join(facts), names_missing(facts)};
}

QrMatrix qr_matrix(const QByteArray& utf8)
{
    QrMatrix matrix;
    // Version 0 lets libqrencode pick the smallest version that holds the data, at error
    // correction level M. The unique_ptr frees the input on every return.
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
    // Encoding returns null when it fails, for instance when the data is too large for any
    // version.
    if (!code)
        return matrix;
    matrix.width = code->width;
    matrix.version = code->version;
    matrix.dark.resize(size_t(code->width) * size_t(code->width));
    // libqrencode gives one byte per module, row after row, width × width of them; the lowest bit
    // marks a dark module.
    for (size_t i = 0; i < matrix.dark.size(); ++i)
        matrix.dark[i] = (code->data[i] & 1) != 0;
    return matrix;
}
