/*
 * Tests the refill estimate and the refill-state classification. estimate_refill either returns an
 * ISO date string or throws a ValidationError carrying one of two fixed sentences. estimate_error
 * turns that outcome into a string, so each case is a single comparison. The as-needed check must
 * run before any other field is read. refill_state classifies a status and refill date against a
 * fixed day.
 */
#include <gtest/gtest.h>

#include "common/errors.h"
#include "medications/medication_refills.h"

namespace {

// The only two messages the estimate failures below expect; every bad input gives exactly one of
// them.
const std::string AS_NEEDED =
    "For as-needed medication, enter the refill date yourself because daily use varies.";
const std::string INPUT = "Enter a valid date filled, quantity (such as 30 tablets), and a "
                          "positive daily amount in the same units (such as 2).";

// The defaults of "Current" and an empty schedule keep the entry from counting as as-needed unless
// a case asks for it.
Json refill_medication(const char* filled, const char* quantity, const char* daily,
                       const char* status = "Current", const char* schedule = "")
{
    return Json{{"status", status},
                {"schedule", schedule},
                {"filled_date", filled},
                {"quantity", quantity},
                {"daily_amount", daily}};
}

// Only ValidationError is caught, so any other exception fails the test; "no error" marks a
// successful estimate.
std::string estimate_error(const Json& entry)
{
    try {
        estimate_refill(entry);
    } catch (const ValidationError& e) {
        return e.what();
    }
    return "no error";
}

} // namespace

TEST(RefillEstimateTest, WholeDaysOfSupplyFromTheFilledDate)
{
    // Days of supply are the quantity divided by the daily amount, rounded down and added to the
    // filled date: 30/2 gives 15 days, 10/3 gives 3, 90/0.5 gives 180, and 0.5/1 gives 0, which is
    // the filled date itself. The quantity may end in a unit word. The daily amount may have
    // blanks, an exponent or a leading dot. Leap days are counted.
    struct Case
    {
        const char* filled;
        const char* quantity;
        const char* daily;
        const char* expected;
    } cases[] = {
        {"2024-01-01", "30 tablets", "2", "2024-01-16"},
        {"2024-01-01", "30", "4", "2024-01-08"},
        {"2024-01-01", "10", "3", "2024-01-04"},
        {"2024-01-01", "90 tablets", "0.5", "2024-06-29"},
        {"2024-01-01", "0.5 mL", "1", "2024-01-01"},
        {"2024-01-01", "1", "2", "2024-01-01"},
        // Exact tenths: 0.3 / 0.1 is three days, where binary floating point gives 2.999...
        {"2024-01-01", "0.3", "0.1", "2024-01-04"},
        {"2024-01-01", "30", " 2e0 ", "2024-01-16"},
        {"2024-01-01", "30", ".5", "2024-03-01"},
        {"2024-02-28", "2", "1", "2024-03-01"},
        {"9999-12-30", "1", "1", "9999-12-31"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.quantity) + " / " + c.daily);
        EXPECT_EQ(estimate_refill(refill_medication(c.filled, c.quantity, c.daily)), c.expected);
    }
}

// Rejected: a unit on the daily amount; zero, negative, infinite, NaN or empty amounts; thousands
// separators or other punctuation in the quantity; a leading-dot quantity; dates that are not
// strict, real year-month-day dates; results past the last year; and values too large or too small
// to use.
TEST(RefillEstimateTest, InputErrorsCarryOneSentence)
{
    struct Case
    {
        const char* filled;
        const char* quantity;
        const char* daily;
    } cases[] = {
        {"2024-01-01", "30 tablets", "2 tablets"}, // no unit on the daily amount
        {"2024-01-01", "0", "2"},
        {"2024-01-01", "0.0 mL", "2"},
        {"2024-01-01", "30", "0"},
        {"2024-01-01", "30", "-1"},
        {"2024-01-01", "30", "-0"},
        {"2024-01-01", "30", "inf"},
        {"2024-01-01", "30", "Infinity"},
        {"2024-01-01", "30", "nan"},
        {"2024-01-01", "30", ""},
        {"2024-01-01", "", "2"},
        {"2024-01-01", ".5", "1"},
        {"2024-01-01", "1,000", "1"},
        {"2024-01-01", "30 tabs.", "1"},
        {"2024-01-01", "30-tablets", "1"},
        {"", "30", "2"},
        {"2024-1-1", "30", "2"},
        {"20240101", "30", "2"},
        {"2024-02-30", "30", "2"},
        {"9999-12-30", "60", "2"},       // 30 days runs past 9999-12-31
        {"2024-01-01", "1", "1e-1000"},  // an enormous supply
        {"2024-01-01", "1e999", "1"},    // not a quantity at all
        {"2024-01-01", "30", "1e-1001"}, // exponent out of range
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.filled) + " | " + c.quantity + " | " + c.daily);
        EXPECT_EQ(estimate_error(refill_medication(c.filled, c.quantity, c.daily)), INPUT);
    }
    // An entry with no fields fails with the input sentence, not the as-needed one.
    EXPECT_EQ(estimate_error(Json::object()), INPUT);
}

TEST(RefillEstimateTest, AsNeededComesFirst)
{
    struct Case
    {
        const char* status;
        const char* schedule;
        bool as_needed;
    } cases[] = {
        {"As needed", "", true},
        {"Current", "twice daily prn", true},
        {"Current", "Twice daily PRN", true},
        {"", "Take 1 PRN for pain", true},
        {"Current", "AS NEEDED", true},
        {"On hold", "take as needed for sleep", true},
        {"as needed", "", false}, // the status must match exactly
        {"Current", "as-needed", false},
        {"Current", "twice daily", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.status) + " | " + c.schedule);
        const Json entry = refill_medication("2024-01-01", "30 tablets", "2", c.status, c.schedule);
        EXPECT_EQ(is_as_needed(entry), c.as_needed);
        EXPECT_EQ(estimate_error(entry), c.as_needed ? AS_NEEDED : std::string("no error"));
    }
    // Before any other field is read: even unreadable fields give the as-needed sentence.
    EXPECT_EQ(estimate_error(refill_medication("junk", "junk", "junk", "As needed")), AS_NEEDED);
}

TEST(RefillStateTest, ClassifiesAgainstAFixedToday)
{
    const QDate today(2024, 5, 10);
    struct Case
    {
        const char* status;
        Json refill_date;
        const char* text;
        std::optional<int> days;
    } cases[] = {
        {"On hold", "2024-05-01", "Inactive", std::nullopt},
        {"Stopped", "", "Inactive", std::nullopt},
        {"Completed", "junk", "Inactive", std::nullopt},
        {"Current", "", "Not set", std::nullopt},
        {"Current", nullptr, "Not set", std::nullopt},
        {"Current", " ", "Check date", std::nullopt},
        {"Current", "2024-5-12", "Check date", std::nullopt},
        {"Current", " 2024-05-12", "Check date", std::nullopt},
        {"Current", "2024-02-30", "Check date", std::nullopt},
        {"Current", "2024-05-09", "Overdue by 1 days", -1},
        {"", "2023-05-10", "Overdue by 366 days", -366},
        {"Current", "2024-05-10", "Due today", 0},
        {"As needed", "2024-05-11", "Due in 1 days", 1},
        {"Current", "2025-05-10", "Due in 365 days", 365},
        {"current", "2024-05-01", "Overdue by 9 days", -9},
        // Old or restored data: the inactive words in any case and with stray blanks.
        {"stopped", "2024-05-01", "Inactive", std::nullopt},
        {" ON HOLD ", "2024-05-01", "Inactive", std::nullopt},
        {"\tCompleted\n", "2024-05-01", "Inactive", std::nullopt},
        {"\u017Ftopped", "2024-05-01", "Inactive", std::nullopt}, // long s folds to s
        {"Stopped taking", "2024-05-01", "Overdue by 9 days", -9},
        {"On  hold", "2024-05-01", "Overdue by 9 days", -9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.status) + " | " + c.refill_date.dump());
        const RefillState state =
            refill_state(Json{{"status", c.status}, {"refill_date", c.refill_date}}, today);
        EXPECT_EQ(state.text, QString::fromUtf8(c.text));
        EXPECT_EQ(state.days, c.days);
    }
}
