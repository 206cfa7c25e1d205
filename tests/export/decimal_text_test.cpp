// appendThreeDecimals against std::to_chars (exact "%.3f" of any double) on
// the kinds of values that decide rounding: exact binary ties, decimal
// near-ties, the log's own products, random bit patterns, signed zeros.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>

#include "export/decimal_text.h"

namespace zet {
namespace {

std::string reference(double value) {
    std::array<char, 400> digits;
    const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::fixed, 3);
    return std::string(digits.data(), result.ptr);
}

std::string fast(double value) {
    std::string text = "x";
    appendThreeDecimals(value, text);
    return text.substr(1);
}

TEST(ThreeDecimals, NamedValues) {
    struct Case {
        double value;
        const char* expected;
    } cases[] = {
        {0.0, "0.000"},       {-0.0, "-0.000"},       {0.0625, "0.062"},   {0.1875, "0.188"},
        {-0.0625, "-0.062"},  {-0.0001, "-0.000"},    {0.0005, "0.001"},   {2.0005, "2.001"},
        {1234.56, "1234.560"}, {99999.95, "99999.950"}, {1e20, "100000000000000000000.000"},
        {4503599627370.4966, "4503599627370.497"},    {-2147483648.0, "-2147483648.000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fast(c.value), c.expected) << c.expected;
        EXPECT_EQ(fast(c.value), reference(c.value)) << c.expected;
        char printed[400];
        std::snprintf(printed, sizeof printed, "%.3f", c.value);
        EXPECT_EQ(fast(c.value), printed) << c.expected;
    }
}

TEST(ThreeDecimals, AgreesWithToCharsOnManyValues) {
    std::mt19937_64 random(12);
    std::size_t checked = 0;
    const auto check = [&](double value) {
        if (!std::isfinite(value)) return;
        ++checked;
        ASSERT_EQ(fast(value), reference(value)) << std::hexfloat << value;
    };
    for (int i = 0; i < 200000; ++i) {
        const auto word = static_cast<std::int32_t>(random());
        const double stored = static_cast<double>(word) * 100.0;  // a recording's value as stored
        check(stored * 0.01);
        check(stored * 10.0 * 0.01);
        check(static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(random()))) * 100.0 * 0.01);
        check(static_cast<double>(static_cast<std::int64_t>(random() % 2000000001) - 1000000000) / 16.0);
        check(static_cast<double>(static_cast<std::int64_t>(random() % 2000000001) - 1000000000) * 0.0005);
        check(std::ldexp(static_cast<double>(random() % 100000), -static_cast<int>(random() % 20)));
        check(std::bit_cast<double>(random()));
        check(std::nextafter(static_cast<double>(random() % 100000) * 0.001 + 0.0005, 0.0));
        check(std::nextafter(static_cast<double>(random() % 100000) * 0.001 + 0.0005, 1e9));
        check(std::ldexp(static_cast<double>(random() % (1u << 30)), 22 - static_cast<int>(random() % 8)));
    }
    EXPECT_GT(checked, 1900000u);
}

std::string printed(double value) {
    char text[400];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

std::string written(double value) {
    std::array<char, kThreeDecimalsMaxChars> text;
    return std::string(text.data(), writeThreeDecimals(value, text.data()));
}

// The cases where a faster path could go wrong, each against printf's
// "%.3f" and std::to_chars: whole values (written without rounding), ties
// at .0005 in every direction, signed zeros, values that round to zero and
// magnitudes at and past the bound where only std::to_chars is used.
TEST(ThreeDecimals, EdgeCasesAgreeWithPrintf) {
    struct Case {
        double value;
        const char* expected;
    } cases[] = {
        {0.0, "0.000"},
        {-0.0, "-0.000"},
        {1.0, "1.000"},
        {-1.0, "-1.000"},
        {10.0, "10.000"},
        {99.0, "99.000"},
        {100.0, "100.000"},
        {-123456.0, "-123456.000"},
        {4294967295.0, "4294967295.000"},
        {42949672950.0, "42949672950.000"},        // an unsigned word x 10
        {-21474836480.0, "-21474836480.000"},      // a signed word x 10
        {2576980377000.0, "2576980377000.000"},    // an unsigned word x 600
        {0.0005, "0.001"},                         // just above the tie in binary
        {0.0015, "0.002"},
        {0.0025, "0.003"},                         // above the tie in binary
        {-0.0005, "-0.001"},
        {1.0005, "1.000"},                         // below the tie in binary
        {-1.0005, "-1.000"},
        {0.0625, "0.062"},                         // exact ties go to even
        {0.1875, "0.188"},
        {-0.3125, "-0.312"},
        {2.5625, "2.562"},
        {-0.0004, "-0.000"},                       // rounds to zero, keeps its sign
        {0.0004999, "0.000"},
        {0.9995, "1.000"},                         // 0.99950000... in binary: a carry into the whole part
        {9.9995, "9.999"},                         // 9.99949999... in binary
        {999.9996, "1000.000"},
        {-99.9999, "-100.000"},
        {1e-300, "0.000"},
        {-1e-300, "-0.000"},
        {4503599627370.0, "4503599627370.000"},   // whole, just below the bound
        {4503599627370.4966, "4503599627370.497"},
        {4503599627370.5, "4503599627370.500"},   // x 1000 passes 2^52: std::to_chars
        {-4503599627371.0, "-4503599627371.000"},
        {9007199254740993.0, "9007199254740992.000"},
        {1e20, "100000000000000000000.000"},
        {-1.5e300, nullptr},
        {1.7976931348623157e308, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(printed(c.value));
        if (c.expected != nullptr) {
            EXPECT_EQ(written(c.value), c.expected);
        }
        EXPECT_EQ(written(c.value), printed(c.value));
        EXPECT_EQ(written(c.value), reference(c.value));
        EXPECT_EQ(fast(c.value), written(c.value));
    }
}

// The values the writers format are the file's integers and floats x 100,
// x a factor, x 0.01; every one of them as printf gives it.
TEST(ThreeDecimals, ScaledRecordingValuesAgreeWithPrintf) {
    std::mt19937_64 random(20261216);
    const double factors[] = {1.0, 10.0, 600.0, 0.5, 3.7};
    std::size_t checked = 0;
    const auto check = [&](double stored) {
        for (const double factor : factors) {
            const double value = stored * factor * 0.01;
            if (!std::isfinite(value)) continue;
            ++checked;
            ASSERT_EQ(written(value), printed(value)) << std::hexfloat << value;
        }
    };
    for (int i = 0; i < 100000; ++i) {
        const auto word = static_cast<std::uint32_t>(random());
        check(static_cast<double>(static_cast<std::int32_t>(word)) * 100.0);  // signed slot
        check(static_cast<double>(word) * 100.0);                              // unsigned slot
        check(static_cast<double>(std::bit_cast<float>(word)) * 100.0);       // float slot, any bits
        // Floats of readings: a few thousandths apart near whole numbers.
        const float reading = static_cast<float>(static_cast<std::int64_t>(random() % 2000001) - 1000000) / 1024.0f;
        check(static_cast<double>(reading) * 100.0);
        // Small integers, where the whole-number path is taken most.
        check(static_cast<double>(static_cast<std::int64_t>(random() % 200001) - 100000) * 100.0);
    }
    EXPECT_GT(checked, 2000000u);
}

}  // namespace
}  // namespace zet
