#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include <QString>
#include <nlohmann/json.hpp>

// Key order is part of the stored formats, hence the ordered variant everywhere.
using Json = nlohmann::ordered_json;

// A text field of a record; a missing key or null reads as empty, a number as its digits.
QString text_field(const Json& record, const char* key);
QString text_field(const Json& record, const std::string& key);

// Compact storage form: no spaces, non-ASCII characters written as they are.
std::string to_compact_json(const Json& value);

// Compact storage form with every non-ASCII character written as a \u escape, so the stored
// text is plain ASCII: the form of member lists, unfinished entries and the preferences.
std::string to_escaped_json(const Json& value);

// A record's list under `key`; missing, null or anything other than a list reads as empty.
const Json& list_of(const Json& record, const char* key);

// Parses stored JSON text; throws nlohmann::json::exception on invalid text.
Json parse_json(const std::string& text);

struct SeparatorFormOptions
{
    bool sort_keys = false;
    int indent = -1; // -1: one line with ", " and ": "; otherwise newlines and this indent
};

// The separator form: items joined by ", " (one-line) or ",\n" (indented), keys by ": ",
// every character outside printable ASCII escaped as \uXXXX with lower-case hex and surrogate
// pairs. Byte-exact: digests and fixed file formats are taken over this text.
std::string to_separator_json(const Json& value, SeparatorFormOptions options = {});

// The one-line separator form of an object with sorted keys, leaving out the keys in `skip`
// (as if they were not there), without copying the object.
std::string to_sorted_separator_json(const Json& object,
                                     std::initializer_list<std::string_view> skip);
