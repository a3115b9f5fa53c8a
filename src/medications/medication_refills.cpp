/*
 * Decides whether a medicine is taken only when needed or is out of use, estimates the next refill
 * date from the filled date, quantity and daily amount, and reads a stored refill date against
 * today. Only estimate_refill fails; it throws ValidationError with one of two fixed sentences
 * that a caller can show as they stand.
 */
#include "medications/medication_refills.h"

#include "common/dates.h"
#include "common/decimal.h"
#include "common/errors.h"
#include "common/text.h"

namespace {

const char* const AS_NEEDED_ERROR =
    "For as-needed medication, enter the refill date yourself because daily use varies.";
const char* const INPUT_ERROR = "Enter a valid date filled, quantity (such as 30 tablets), and "
                                "a positive daily amount in the same units (such as 2).";

} // namespace

bool is_as_needed(const Json& medication)
{
    if (text_field(medication, "status") == u"As needed")
        return true;
    const QString schedule = text_field(medication, "schedule").toLower();
    return schedule.contains(u"as needed") || schedule.contains(u"prn");
}

bool is_inactive_status(const QString& status)
{
    // Old or restored records may carry the words in another case or with stray blanks.
    const QString folded = fold_case(status.trimmed());
    return folded == u"stopped" || folded == u"completed" || folded == u"on hold";
}

QString estimate_refill(const Json& medication)
{
    if (is_as_needed(medication))
        throw ValidationError(AS_NEEDED_ERROR);

    const auto filled = parse_date(text_field(medication, "filled_date"));
    const auto quantity = parse_quantity(text_field(medication, "quantity"));
    const auto daily = parse_decimal(text_field(medication, "daily_amount"));
    // Zero or negative amounts are refused here, so the division below never divides by zero and
    // the supply is always positive.
    if (!filled || !quantity || !daily || *quantity <= 0 || *daily <= 0)
        throw ValidationError(INPUT_ERROR);

    // The quotient is exact: 30 tablets at 2 a day gives 15, while 30 at 4 gives 15/2. mpz_tdiv_q
    // truncates toward zero, and the supply is positive, so 15/2 becomes 7 whole days.
    const mpq_class supply = *quantity / *daily;
    mpz_class days;
    mpz_tdiv_q(days.get_mpz_t(), supply.get_num_mpz_t(), supply.get_den_mpz_t());
    // Anything past the last date a record may carry is refused before it can overflow.
    const qint64 room = filled->daysTo(max_date());
    if (days > mpz_class(static_cast<long>(room)))
        throw ValidationError(INPUT_ERROR);
    // days is at most room here, so it fits get_si and the added date stays within range.
    return format_date(filled->addDays(days.get_si()));
}

RefillState refill_state(const Json& medication, const QDate& today)
{
    if (is_inactive_status(text_field(medication, "status")))
        return {QStringLiteral("Inactive"), std::nullopt};
    const QString text = text_field(medication, "refill_date");
    if (text.isEmpty())
        return {QStringLiteral("Not set"), std::nullopt};
    const auto refill = parse_date(text);
    if (!refill)
        return {QStringLiteral("Check date"), std::nullopt};
    // A refill date two days before today gives -2, which is shown as "Overdue by 2 days" with
    // days kept as -2.
    const int days = static_cast<int>(today.daysTo(*refill));
    if (days < 0)
        return {QStringLiteral("Overdue by %1 days").arg(-days), days};
    if (days == 0)
        return {QStringLiteral("Due today"), 0};
    return {QStringLiteral("Due in %1 days").arg(days), days};
}
