#include "records/emergency_report.h"

#include <cmath>
#include <stdexcept>
#include <string>
#include <string_view>

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include "common/dates.h"
#include "common/pdf_page.h"
#include "common/text.h"
#include "medications/medication_refills.h"
#include "store/member_fields.h"

namespace {

using Kind = ReportPart::Kind;

// ---- Building the parts -------------------------------------------------------------------

const QString NOT_RECORDED = QStringLiteral("Not recorded");

void add(std::vector<ReportPart>& parts, Kind kind, const QString& text)
{
    parts.push_back({kind, text});
}

template <typename Fields> bool all_empty(const Json& entry, const Fields& fields)
{
    for (const FieldSpec& field : fields) {
        if (!text_field(entry, field.key).isEmpty())
            return false;
    }
    return true;
}

// One "label: value" detail for each field with a value; `skip` names a field shown elsewhere.
template <typename Fields>
void add_facts(std::vector<ReportPart>& parts, const Json& entry, const Fields& fields,
               const char* skip = nullptr)
{
    for (const FieldSpec& field : fields) {
        if (skip && std::string_view(field.key) == skip)
            continue;
        const QString value = text_field(entry, field.key);
        if (value.isEmpty())
            continue;
        QString label = QString::fromUtf8(field.label);
        label.remove(QStringLiteral(" (YYYY-MM-DD)"));
        add(parts, Kind::detail, label + QStringLiteral(": ") + value);
    }
}

// A titled group of entries, each headed by its name; entries with nothing recorded are left
// out.
template <typename Fields>
void add_group(std::vector<ReportPart>& parts, const QString& title, const Json& entries,
               const Fields& fields)
{
    add(parts, Kind::section, title);
    QString unnamed = title;
    while (unnamed.endsWith(u's'))
        unnamed.chop(1);
    bool any = false;
    for (const Json& entry : entries) {
        if (!entry.is_object() || all_empty(entry, fields))
            continue;
        any = true;
        const QString name = text_field(entry, "name");
        add(parts, Kind::item, name.isEmpty() ? unnamed : name);
        add_facts(parts, entry, fields, "name");
    }
    if (!any)
        add(parts, Kind::detail, NOT_RECORDED);
}

Json only(const Json& list, bool (*keep)(const Json&))
{
    Json kept = Json::array();
    for (const Json& entry : list) {
        if (entry.is_object() && keep(entry))
            kept.push_back(entry);
    }
    return kept;
}

bool may_be_in_use(const Json& medication)
{
    return !is_inactive_status(text_field(medication, "status"));
}

// The member's own columns gathered into one entry of a group.
template <typename Fields>
Json entry_from(const Json& member, const Fields& fields, const std::array<const char*, 3>& columns)
{
    Json entry = Json::object();
    for (size_t i = 0; i < columns.size(); ++i)
        entry[fields[i].key] = text_field(member, columns[i]).toStdString();
    return Json::array({entry});
}

constexpr std::array<FieldSpec, 3> PERSON_FIELDS{{
    {"birth_date", "Date of birth"},
    {"blood_type", "Blood type"},
    {"phone_number", "Phone"},
}};
constexpr std::array<FieldSpec, 3> DOCTOR_FIELDS{{
    {"name", "Name"},
    {"clinic", "Clinic"},
    {"phone", "Phone"},
}};
constexpr std::array<FieldSpec, 3> PHARMACY_FIELDS{{
    {"name", "Name"},
    {"location", "Location"},
    {"phone", "Phone"},
}};

void add_care(std::vector<ReportPart>& parts, const Json& member)
{
    add(parts, Kind::section, QStringLiteral("Care & support"));
    const auto found = member.find("care_support");
    const Json care = found != member.end() && found->is_object() ? *found : Json::object();
    bool any = false;
    for (const FieldSpec& need : CARE_SUPPORT_FIELDS) {
        if (text_field(care, need.key) == u"Yes") {
            add(parts, Kind::detail, QStringLiteral("• ") + QString::fromUtf8(need.label));
            any = true;
        }
    }
    const QString notes = text_field(care, "notes");
    if (!notes.isEmpty()) {
        add(parts, Kind::detail, QStringLiteral("Notes: ") + notes);
        any = true;
    }
    if (!any)
        add(parts, Kind::detail, NOT_RECORDED);
}

void add_member(std::vector<ReportPart>& parts, const Json& member)
{
    add(parts, Kind::member, text_field(member, "name"));
    add_facts(parts, member, PERSON_FIELDS);
    add_group(parts, QStringLiteral("Allergies & what to do"), list_of(member, "allergies"),
              ALLERGY_FIELDS);
    add_group(parts, QStringLiteral("Emergency contacts"),
              only(list_of(member, "contacts"), is_emergency_contact), CONTACT_FIELDS);
    add_group(parts, QStringLiteral("Medical conditions"), list_of(member, "conditions"),
              CONDITION_FIELDS);
    add_group(parts, QStringLiteral("Medications — current, as needed or status not recorded"),
              only(list_of(member, "medications"), may_be_in_use), MEDICATION_FIELDS);
    add_group(parts, QStringLiteral("Family doctor"),
              entry_from(member, DOCTOR_FIELDS, {"doctor_name", "doctor_clinic", "doctor_phone"}),
              DOCTOR_FIELDS);
    add_group(parts, QStringLiteral("Specialists"), list_of(member, "specialists"),
              SPECIALIST_FIELDS);
    add_group(
        parts, QStringLiteral("Pharmacy"),
        entry_from(member, PHARMACY_FIELDS, {"pharmacy", "pharmacy_location", "pharmacy_phone"}),
        PHARMACY_FIELDS);
    add_care(parts, member);
}

// ---- Plain text ---------------------------------------------------------------------------

using Text = std::u32string; // code points: one column each in the fixed-width text

constexpr int TAB_STOP = 8;
constexpr size_t LABEL_WIDTH = 29;    // the label and colon are padded to this, then one blank
constexpr size_t LONGEST_PREFIX = 34; // a longer label stands on lines of its own

bool is_letter(char32_t c)
{
    return QChar::isLetter(c) || c == U'_';
}

bool is_word_char(char32_t c)
{
    return QChar::isLetterOrNumber(c) || c == U'_';
}

bool is_word_punct(char32_t c)
{
    return is_word_char(c) || std::u32string_view(U"!\"'&.,?").find(c) != Text::npos;
}

// Line breaks end a paragraph; other control characters (tabs aside) become blanks, so they
// can neither shift columns nor reach the PDF as stray glyphs.
std::vector<Text> paragraphs_of(const QString& text)
{
    std::vector<Text> paragraphs(1);
    const Text all = text.toStdU32String();
    for (size_t i = 0; i < all.size(); ++i) {
        const char32_t c = all[i];
        if (c == U'\r' || c == U'\n') {
            if (c == U'\r' && i + 1 < all.size() && all[i + 1] == U'\n')
                ++i;
            paragraphs.emplace_back();
        } else if (c == U'\t') {
            paragraphs.back().append(TAB_STOP - paragraphs.back().size() % TAB_STOP, U' ');
        } else {
            paragraphs.back().push_back(QChar::category(c) == QChar::Other_Control ? U' ' : c);
        }
    }
    return paragraphs;
}

// The end of a dash written as two or more hyphens between words ("word--word") starting at
// `i`, or 0 when there is none.
size_t dash_end(const Text& s, size_t i)
{
    if (i == 0 || !is_word_punct(s[i - 1]))
        return 0;
    size_t end = i;
    while (end < s.size() && s[end] == U'-')
        ++end;
    return end - i >= 2 && end < s.size() && is_word_char(s[end]) ? end : 0;
}

// Where the word starting at `start` ends: at a blank or the text's end, after the hyphen of
// a hyphenated word ("well-known" breaks as "well-" "known", "X-ray" and "555-0142" do not),
// or before a dash.
size_t word_end(const Text& s, size_t start)
{
    const auto at = [&](size_t i) { return i < s.size() ? s[i] : U'\0'; };
    for (size_t k = start + 1;; ++k) {
        if (at(k) == U'-' && k >= 2) {
            const bool letters_before =
                (is_letter(s[k - 1]) && is_letter(s[k - 2])) ||
                (k >= 3 && is_letter(s[k - 1]) && s[k - 2] == U'-' && is_letter(s[k - 3]));
            const bool letters_after =
                is_letter(at(k + 1)) &&
                (is_letter(at(k + 2)) || (at(k + 2) == U'-' && is_letter(at(k + 3))));
            if (letters_before && letters_after)
                return k + 1;
        }
        if (k >= s.size() || s[k] == U' ' || dash_end(s, k))
            return k;
    }
}

// Blanks, words and dashes, in order: the pieces a line is filled with.
std::vector<Text> chunks_of(const Text& s)
{
    std::vector<Text> chunks;
    size_t i = 0;
    while (i < s.size()) {
        size_t end = i;
        if (s[i] == U' ') {
            while (end < s.size() && s[end] == U' ')
                ++end;
        } else if (const size_t dash = dash_end(s, i)) {
            end = dash;
        } else {
            end = word_end(s, i);
        }
        chunks.push_back(s.substr(i, end - i));
        i = end;
    }
    return chunks;
}

// Back to UTF-16 one code point at a time: a UTF-32 decoder would take a leading U+FEFF
// for a byte-order mark and drop it from the user's text.
QString to_qstring(const Text& line)
{
    QString text;
    text.reserve(qsizetype(line.size()));
    for (const char32_t c : line)
        text += QChar::fromUcs4(c);
    return text;
}

void rstrip(Text& line)
{
    const size_t last = line.find_last_not_of(U' ');
    line.erase(last == Text::npos ? 0 : last + 1);
}

bool is_blank(const Text& chunk)
{
    return chunk.find_first_not_of(U' ') == Text::npos;
}

// Greedy filling of lines of REPORT_WIDTH columns, the first line starting with `first` and
// every other with `rest`. Returns no lines for a text of blanks only.
std::vector<Text> wrap(const Text& text, const Text& first, const Text& rest)
{
    std::vector<Text> chunks = chunks_of(text);
    std::vector<Text> lines;
    size_t next = 0;
    while (next < chunks.size()) {
        const Text& indent = lines.empty() ? first : rest;
        const size_t width = REPORT_WIDTH > indent.size() ? REPORT_WIDTH - indent.size() : 0;
        if (!lines.empty() && is_blank(chunks[next]))
            ++next;
        Text line;
        while (next < chunks.size() && line.size() + chunks[next].size() <= width)
            line += chunks[next++];
        if (next < chunks.size() && chunks[next].size() > width) {
            // A word longer than a whole line: cut it at the line's end, after a hyphen where
            // one comes late enough.
            Text& word = chunks[next];
            size_t end = width < 1 ? 1 : width - line.size();
            const size_t hyphen = end > 0 ? word.rfind(U'-', end - 1) : Text::npos;
            if (hyphen != Text::npos && hyphen > 0 && word.find_first_not_of(U'-') < hyphen)
                end = hyphen + 1;
            line += word.substr(0, end);
            word.erase(0, end);
        }
        rstrip(line);
        if (!line.empty())
            lines.push_back(indent + line);
    }
    return lines;
}

// Each paragraph wrapped; the first begins with `prefix`, every other line with as many
// blanks. A paragraph that wraps to nothing gives the prefix alone (or an empty line).
void add_wrapped(std::vector<Text>& out, const QString& text, const Text& prefix)
{
    const Text indent(prefix.size(), U' ');
    bool first = true;
    for (const Text& paragraph : paragraphs_of(text)) {
        std::vector<Text> lines = wrap(paragraph, first ? prefix : indent, indent);
        if (lines.empty()) {
            Text alone = first ? prefix : Text();
            rstrip(alone);
            lines.push_back(alone);
        }
        out.insert(out.end(), lines.begin(), lines.end());
        first = false;
    }
}

// "label: content" in two columns: the content from column 31, or, under a label too long
// for that, on the lines below indented by two blanks.
void add_detail(std::vector<Text>& out, const QString& text)
{
    const qsizetype colon = text.indexOf(QStringLiteral(": "));
    if (colon < 0) {
        add_wrapped(out, text, {});
        return;
    }
    const QString label = text.left(colon + 1);
    Text prefix = label.toStdU32String();
    if (prefix.size() + 1 > LONGEST_PREFIX) {
        add_wrapped(out, label, {});
        prefix = U"  ";
    } else {
        prefix.resize(std::max(prefix.size(), LABEL_WIDTH), U' ');
        prefix += U' ';
    }
    add_wrapped(out, text.mid(colon + 2), prefix);
}

// ---- PDF ----------------------------------------------------------------------------------

constexpr qreal POINTS_PER_INCH = 72;
constexpr qreal FONT_PT = 10;
constexpr qreal LEADING_PT = 13.5;

// The report cut where pages must begin: the title goes with the first member, and every
// further member starts a chunk of its own.
std::vector<std::vector<ReportPart>> chunks_by_member(const std::vector<ReportPart>& parts)
{
    std::vector<std::vector<ReportPart>> chunks(1);
    bool seen_member = false;
    for (const ReportPart& part : parts) {
        if (part.kind == Kind::member) {
            if (seen_member)
                chunks.emplace_back();
            seen_member = true;
        }
        chunks.back().push_back(part);
    }
    return chunks;
}

} // namespace

bool is_emergency_contact(const Json& contact)
{
    const QString category = fold_case(text_field(contact, "category").trimmed());
    return category == u"emergency contact" || category == u"emergency contacts";
}

std::vector<ReportPart> sections(const Json& members, const QDateTime& now)
{
    std::vector<ReportPart> parts;
    add(parts, Kind::title, QStringLiteral("Emergency health information"));
    add(parts, Kind::meta,
        QStringLiteral("Prepared: ") + format_date(now.date()) + u' ' +
            format_time_12h(now.time()));
    bool any = false;
    for (const Json& member : members) {
        if (!member.is_object())
            continue;
        add_member(parts, member);
        any = true;
    }
    if (!any)
        add(parts, Kind::detail, QStringLiteral("No saved family members yet."));
    return parts;
}

QString plain_text(const std::vector<ReportPart>& parts)
{
    const Text double_rule(REPORT_WIDTH, U'=');
    const Text single_rule(REPORT_WIDTH, U'-');
    std::vector<Text> lines;
    for (const ReportPart& part : parts) {
        const bool heading =
            part.kind == Kind::member || part.kind == Kind::section || part.kind == Kind::item;
        if (heading)
            lines.emplace_back();
        if (part.kind == Kind::member)
            lines.push_back(double_rule);
        if (part.kind == Kind::detail)
            add_detail(lines, part.text);
        else if (part.kind == Kind::title || part.kind == Kind::section)
            add_wrapped(lines, part.text.toUpper(), {});
        else
            add_wrapped(lines, part.text, {});
        if (part.kind == Kind::title || part.kind == Kind::member)
            lines.push_back(double_rule);
        if (part.kind == Kind::section)
            lines.push_back(single_rule);
    }
    QString text;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text += u'\n';
        text += to_qstring(lines[i]);
    }
    return text;
}

QString report_font_family()
{
    // Registering an application font is process-wide, so it happens once.
    static const QString family = [] {
        const QString windows = qEnvironmentVariable("WINDIR", QStringLiteral("C:/Windows"));
        const QString courier = QDir(windows).filePath(QStringLiteral("Fonts/cour.ttf"));
        if (QFileInfo::exists(courier)) {
            const QStringList loaded =
                QFontDatabase::applicationFontFamilies(QFontDatabase::addApplicationFont(courier));
            if (!loaded.isEmpty())
                return loaded.first();
        }
        // Fonts drawn to Courier's measures first, so the layout matches the Windows one.
        const QStringList installed = QFontDatabase::families();
        for (const char* name : {"Liberation Mono", "Nimbus Mono PS", "DejaVu Sans Mono"}) {
            if (installed.contains(QString::fromUtf8(name)))
                return QString::fromUtf8(name);
        }
        return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    }();
    return family;
}

QByteArray pdf_bytes(const std::vector<ReportPart>& parts)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageLayout(pdf_page_layout(QPageSize::Letter));
        writer.setTitle(QString());
        writer.setCreator(QString());
        QPainter painter;
        if (!painter.begin(&writer))
            throw std::runtime_error("The PDF report could not be started.");

        QFont font(report_font_family());
        font.setFixedPitch(true);
        font.setStyleHint(QFont::TypeWriter);
        font.setPointSizeF(FONT_PT);
        painter.setFont(font);
        painter.setPen(Qt::black);

        // Device units (the writer's resolution), with the origin at the top-left margin.
        const qreal unit = writer.resolution() / POINTS_PER_INCH;
        const qreal leading = LEADING_PT * unit;
        const QFontMetricsF metrics(font, &writer);
        const qreal height = writer.height();
        const int lines_per_page =
            std::max(1, static_cast<int>(std::floor((height - metrics.height()) / leading)) + 1);

        bool first_chunk = true;
        for (auto chunk : chunks_by_member(parts)) {
            // The writer embeds a colour font without its pictures: they are named instead.
            for (ReportPart& part : chunk)
                part.text = emoji_named(part.text);
            if (!first_chunk)
                writer.newPage();
            first_chunk = false;
            int row = 0;
            for (const QString& line : plain_text(chunk).split(u'\n')) {
                if (row == lines_per_page) {
                    writer.newPage();
                    row = 0;
                }
                if (!line.isEmpty())
                    painter.drawText(QPointF(0, metrics.ascent() + row * leading), line);
                ++row;
            }
        }
        if (!painter.end())
            throw std::runtime_error("The PDF report could not be finished.");
    }
    return bytes;
}
