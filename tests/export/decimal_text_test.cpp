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

}  // namespace
}  // namespace zet
