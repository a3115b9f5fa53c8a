/*
 * Cleans the welcome name and builds the time-of-day greeting around it. The Json overload accepts
 * only text and then applies the QString rules. greeting cleans its name again, so a bad name
 * throws there too.
 */
#include "store/greeting.h"

#include "common/errors.h"
#include "common/text.h"

namespace {
constexpr qsizetype MAX_NAME_LENGTH = 40;
}

QString clean_name(const QString& value)
{
    for (QChar c : value) {
        if (c.unicode() < 32)
            throw ValidationError("Enter a name on one line.");
    }
    const QString name = value.simplified();
    if (code_points(name) > MAX_NAME_LENGTH)
        throw ValidationError("Use a name of up to 40 characters.");
    return name;
}

QString clean_name(const Json& value)
{
    if (!value.is_string())
        throw ValidationError("Enter a name on one line.");
    return clean_name(qs(value.get_ref<const std::string&>()));
}

QString greeting(const QString& name, const QDateTime& moment)
{
    const int hour = moment.time().hour();
    // Hours 0 to 11 give morning, 12 to 17 afternoon, and 18 onward evening.
    const char* period = hour < 12 ? "morning" : hour < 18 ? "afternoon" : "evening";
    const QString cleaned = clean_name(name);
    QString text = QStringLiteral("Good %1").arg(QLatin1String(period));
    if (!cleaned.isEmpty())
        text += QStringLiteral(", ") + cleaned;
    return text;
}
