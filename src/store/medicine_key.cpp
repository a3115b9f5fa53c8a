/*
 * Derives the key that ties saved times and receipts to one medicine. The member id, the position
 * and the three fields go into a JSON array, and that array's text is hashed with SHA-256 into 64
 * lower-case hex characters.
 */
#include "store/medicine_key.h"

#include <QCryptographicHash>

namespace {

// A missing or null entry reads as empty text; anything stored is hashed as stored.
Json stored_or_empty(const Json& record, const char* key)
{
    if (!record.is_object())
        return "";
    auto it = record.find(key);
    // A missing field, a null field and a non-object medication all hash like empty text, so they
    // share one key.
    return it == record.end() || it->is_null() ? Json("") : *it;
}

} // namespace

QString medicine_key(const Json& member, qsizetype position, const Json& medication)
{
    Json identity = Json::array();
    identity.push_back(member.is_object() && member.contains("id") ? member["id"] : Json());
    identity.push_back(static_cast<qint64>(position));
    for (const char* key : {"name", "dose", "schedule"})
        identity.push_back(stored_or_empty(medication, key));
    const std::string text = to_separator_json(identity);
    return QString::fromLatin1(
        QCryptographicHash::hash(QByteArrayView(text.data(), qsizetype(text.size())),
                                 QCryptographicHash::Sha256)
            .toHex());
}
