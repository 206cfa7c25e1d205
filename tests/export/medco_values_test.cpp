// What a Medco row stores: "%.2f" read back (the fast path against the text
// round trip, bit for bit), NaN and infinities as null, and the Date and
// Time values of sample times, before 1899-12-30 too.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "export/medco_values.h"
#include "jet/value.h"
#include "support/synthetic_recording.h"

namespace zet {
namespace {

std::string bitsOf(std::optional<double> value) {
    if (!value) return "null";
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, *value).ptr;
    return std::string(text, end) + " (0x" + std::to_string(std::bit_cast<std::uint64_t>(*value)) + ")";
}

struct NumberCase {
    const char* name;
    double value;
    std::optional<double> expected;  // compared bit for bit
};

const NumberCase kNumberCases[] = {
    {"depth 123456.0 x 0.01", 123456.0 * 0.01, 1234.56},
    {"wellhead 1234.0 x 10 x 0.01", 1234.0 * 10.0 * 0.01, 123.4},
    {"zero", 0.0, 0.0},
    {"negative zero stays negative", -0.0, -0.0},
    {"small negative reads back as -0.00", -0.004, -0.0},
    {"exact tie 0.125 goes to even", 0.125, 0.12},
    {"exact tie 0.375 goes to even", 0.375, 0.38},
    {"exact tie -0.625 goes to even", -0.625, -0.62},
    {"2.675 is below the tie in binary", 2.675, 2.67},
    {"1.005 is below the tie in binary", 1.005, 1.0},
    {"-0.005 is beyond the tie in binary", -0.005, -0.01},
    {"0.015 is below the tie in binary", 0.015, 0.01},
    {"more decimals", 12.3456789, 12.35},
    {"large", 98765432.105, 98765432.11},
    {"above the fast range", 1e15 + 0.3, 1e15 + 0.25},
    {"huge", 1e300, 1e300},
    {"smallest subnormal", std::numeric_limits<double>::denorm_min(), 0.0},
    {"largest double", std::numeric_limits<double>::max(), std::numeric_limits<double>::max()},
    {"NaN is null", std::numeric_limits<double>::quiet_NaN(), std::nullopt},
    {"infinity is null", std::numeric_limits<double>::infinity(), std::nullopt},
    {"minus infinity is null", -std::numeric_limits<double>::infinity(), std::nullopt},
};

TEST(MedcoNumber, NamedCases) {
    for (const NumberCase& c : kNumberCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bitsOf(medcoNumber(c.value)), bitsOf(c.expected));
        EXPECT_EQ(bitsOf(medcoNumberThroughText(c.value)), bitsOf(c.expected));
    }
}

// The fast path must give the text round trip's double for every input;
// these draw inputs where a wrong tie or a lost bit would show.
TEST(MedcoNumber, FastPathEqualsTheTextRoundTrip) {
    std::mt19937_64 random(20240301);
    const auto check = [](double value) {
        ASSERT_EQ(bitsOf(medcoNumber(value)), bitsOf(medcoNumberThroughText(value))) << "value " << bitsOf(value);
    };
    for (int i = 0; i < 200000; ++i) {
        // Any bit pattern with an exponent from 2^-20 to 2^60.
        const std::uint64_t mantissa = random() & ((std::uint64_t{1} << 52) - 1);
        const std::uint64_t exponent = 1023 - 20 + random() % 81;
        const std::uint64_t sign = random() & 1;
        check(std::bit_cast<double>(sign << 63 | exponent << 52 | mantissa));
        // Decimals with three places ending in 5: the ties of the decimal text.
        const long long thousandths = static_cast<long long>(random() % 20000000000ULL) - 10000000000LL;
        check(static_cast<double>(thousandths * 10 + 5) / 1000.0);
        // Exact binary ties: multiples of 1/8.
        check(static_cast<double>(static_cast<long long>(random() % 2000000) - 1000000) / 8.0);
        // Values as the sample lookup makes them: v x factor x 0.01.
        const double stored = static_cast<double>(static_cast<std::int32_t>(random())) * 100.0;
        check(stored * 10.0 * 0.01);
        check(stored * 0.01);
        // Neighbours of the decimal ties.
        const double tie = static_cast<double>(thousandths * 10 + 5) / 1000.0;
        check(std::nextafter(tie, 1e300));
        check(std::nextafter(tie, -1e300));
    }
}

TEST(MedcoNumber, AroundTheFastLimit) {
    for (double base : {0x1p52 / 100.0, 0x1p53 / 100.0, 0x1p52, 0x1p53}) {
        double value = base;
        for (int i = 0; i < 2000; ++i) {
            value = std::nextafter(value, 0.0);
        }
        for (int i = 0; i < 4000; ++i) {
            value = std::nextafter(value, 1e300);
            ASSERT_EQ(bitsOf(medcoNumber(value)), bitsOf(medcoNumberThroughText(value)));
            ASSERT_EQ(bitsOf(medcoNumber(-value)), bitsOf(medcoNumberThroughText(-value)));
        }
    }
}

using testing::stampOf;

struct DateTimeCase {
    const char* name;
    TTimeStamp stamp;
    double date;
    double time;
};

const DateTimeCase kDateTimeCases[] = {
    {"a morning", stampOf(2024, 3, 1, 8, 0, 0), jet::dateSerial(2024, 3, 1), jet::timeSerial(8, 0, 0)},
    {"milliseconds dropped, not rounded", stampOf(2024, 3, 1, 8, 0, 0, 999), jet::dateSerial(2024, 3, 1),
     jet::timeSerial(8, 0, 0)},
    {"last second of a day", stampOf(2023, 12, 31, 23, 59, 59, 999), jet::dateSerial(2023, 12, 31),
     jet::timeSerial(23, 59, 59)},
    {"midnight", stampOf(2000, 2, 29, 0, 0, 0), jet::dateSerial(2000, 2, 29), 0.0},
    {"day zero", stampOf(1899, 12, 30, 12, 30, 0), 0.0, jet::timeSerial(12, 30, 0)},
    {"the day before day zero", stampOf(1899, 12, 29, 12, 0, 0), -1.0, 0.5},
    {"long before day zero", stampOf(1753, 1, 1, 6, 0, 1, 500), jet::dateSerial(1753, 1, 1),
     jet::timeSerial(6, 0, 1)},
    {"first Access day", stampOf(100, 1, 1, 0, 0, 1), -657434.0, jet::timeSerial(0, 0, 1)},
    {"last Access second", stampOf(9999, 12, 31, 23, 59, 59, 999), 2958465.0, jet::timeSerial(23, 59, 59)},
};

TEST(MedcoDateTime, NamedCases) {
    for (const DateTimeCase& c : kDateTimeCases) {
        SCOPED_TRACE(c.name);
        const MedcoDateTime stored = medcoDateTime(sampleDateTime(c.stamp));
        EXPECT_EQ(bitsOf(stored.date), bitsOf(c.date));
        EXPECT_EQ(bitsOf(stored.time), bitsOf(c.time));
    }
}

// Over the whole range of Access dates and every kind of time of day, the
// values come out as if computed from the stamp's own fields.
TEST(MedcoDateTime, RecoversTheStampsFieldsExactly) {
    std::mt19937 random(7);
    for (std::int32_t day = -657434; day <= 2958465; day += 37) {
        for (const std::int32_t milliseconds :
             {0, 999, 1000, 43200000, 86399000, 86399999, static_cast<std::int32_t>(random() % 86400000)}) {
            const TTimeStamp stamp{milliseconds, day + kDateDelta};
            const MedcoDateTime stored = medcoDateTime(sampleDateTime(stamp));
            ASSERT_EQ(bitsOf(stored.date), bitsOf(static_cast<double>(day))) << day << "." << milliseconds;
            ASSERT_EQ(bitsOf(stored.time), bitsOf(static_cast<double>(milliseconds / 1000) / 86400.0))
                << day << "." << milliseconds;
        }
    }
}

}  // namespace
}  // namespace zet
