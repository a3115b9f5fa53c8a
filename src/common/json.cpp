#include "common/json.h"

#include <algorithm>
#include <vector>

#include "common/text.h"

QString text_field(const Json& record, const std::string& key)
{
    if (!record.is_object())
        return {};
    auto it = record.find(key);
    if (it == record.end() || it->is_null())
        return {};
    if (it->is_string())
        return qs(it->get_ref<const std::string&>());
    // Any other value reads as its compact JSON text: 42 gives "42", true gives "true", [1,2]
    // gives "[1,2]".
    return qs(it->dump());
}

QString text_field(const Json& record, const char* key)
{
    return text_field(record, std::string(key));
}

std::string to_compact_json(const Json& value)
{
    // The replace handler writes invalid UTF-8 as U+FFFD instead of throwing; non-ASCII text stays
    // as raw UTF-8 bytes.
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string to_escaped_json(const Json& value)
{
    return value.dump(-1, ' ', true);
}

const Json& list_of(const Json& record, const char* key)
{
    // Lives for the whole program, so the reference returned in the empty cases stays valid after
    // the call.
    static const Json empty = Json::array();
    if (!record.is_object())
        return empty;
    const auto it = record.find(key);
    return it != record.end() && it->is_array() ? *it : empty;
}

Json parse_json(const std::string& text)
{
    return Json::parse(text);
}

namespace {

void append_hex4(std::string& out, unsigned value)
{
    static const char* digits = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += digits[(value >> shift) & 0xF];
}

void write_string(std::string& out, const std::string& utf8)
{
    // Most text is plain printable ASCII, written as it is.
    if (std::all_of(utf8.begin(), utf8.end(),
                    [](char c) { return c >= 0x20 && c <= 0x7E && c != '"' && c != '\\'; })) {
        out += '"';
        out += utf8;
        out += '"';
        return;
    }
    out += '"';
    const QString text = qs(utf8);
    for (QChar c : text) {
        const char16_t u = c.unicode();
        switch (u) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            // UTF-16 units give surrogate pairs for characters beyond the BMP for free.
            if (u < 0x20 || u > 0x7E)
                append_hex4(out, u);
            else
                out += static_cast<char>(u);
        }
    }
    out += '"';
}

// With indent 2, {"a":[1,2]} becomes "{", then "a": [ indented two, 1 and 2 each on a line
// indented four, ] indented two, and } at column 0; with indent -1 it becomes {"a": [1, 2]}.
void write_value(std::string& out, const Json& value, const SeparatorFormOptions& options,
                 int depth)
{
    // Any indent of 0 or more switches to the multi-line form; indent 0 gives newlines with no
    // leading spaces.
    const bool pretty = options.indent >= 0;
    auto newline = [&](int level) {
        out += '\n';
        out.append(static_cast<size_t>(options.indent * level), ' ');
    };
    // In multi-line form the comma is followed by a newline instead of a space, so no line ends in
    // a trailing space.
    const char* item_separator = pretty ? "," : ", ";

    if (value.is_object()) {
        // Empty containers stay on one line even when indenting.
        if (value.empty()) {
            out += "{}";
            return;
        }
        // Holds pointers to the values, so sorting moves only keys and pointers.
        std::vector<std::pair<std::string, const Json*>> items;
        for (auto it = value.begin(); it != value.end(); ++it)
            items.emplace_back(it.key(), &it.value());
        if (options.sort_keys) {
            // By code point, which is the byte order of UTF-8 (not of UTF-16: a key beyond
            // U+FFFF sorts after U+FFFF).
            std::stable_sort(items.begin(), items.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
        }
        out += '{';
        bool first = true;
        for (const auto& [key, item] : items) {
            if (!first)
                out += item_separator;
            first = false;
            if (pretty)
                newline(depth + 1);
            write_string(out, key);
            // Keys are always followed by colon and space, in both forms.
            out += ": ";
            write_value(out, *item, options, depth + 1);
        }
        if (pretty)
            newline(depth);
        out += '}';
    } else if (value.is_array()) {
        if (value.empty()) {
            out += "[]";
            return;
        }
        out += '[';
        bool first = true;
        for (const auto& item : value) {
            if (!first)
                out += item_separator;
            first = false;
            if (pretty)
                newline(depth + 1);
            write_value(out, item, options, depth + 1);
        }
        if (pretty)
            newline(depth);
        out += ']';
    } else if (value.is_string()) {
        write_string(out, value.get_ref<const std::string&>());
    } else {
        // Numbers, booleans and null use the library's own text.
        out += value.dump();
    }
}

} // namespace

std::string to_sorted_separator_json(const Json& object,
                                     std::initializer_list<std::string_view> skip)
{
    // The string_views point into the object's own keys, which stay alive for the whole call.
    std::vector<std::pair<std::string_view, const Json*>> items;
    items.reserve(object.size());
    for (auto it = object.begin(); it != object.end(); ++it)
        if (std::find(skip.begin(), skip.end(), std::string_view(it.key())) == skip.end())
            items.emplace_back(it.key(), &it.value());
    std::stable_sort(items.begin(), items.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string out = "{";
    for (const auto& [key, item] : items) {
        // out is just "{" before the first item, so a size above 1 means an item is already
        // written.
        if (out.size() > 1)
            out += ", ";
        write_string(out, std::string(key));
        out += ": ";
        // Default options: nested objects keep their own key order and stay on one line; the depth
        // matters only with an indent.
        write_value(out, *item, {}, 1);
    }
    out += '}';
    return out;
}

std::string to_separator_json(const Json& value, SeparatorFormOptions options)
{
    std::string out;
    write_value(out, value, options, 0);
    return out;
}
