// The Cerberus log: its bytes, its values, its progress and its stops.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <limits>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/run/conversion_run.h"
#include "base/error.h"
#include "base/output_file.h"
#include "export/cerberus_log_writer.h"
#include "export/sample_lookup.h"
#include "support/synthetic_recording.h"
#include "support/test_host.h"
#include "test_locales.h"

namespace zet {
namespace {

using testing::stampOf;

// Fixed patterns with day first and a four-digit year. They are the default of both writeLog
// overloads, so expected lines don't change with the locale of the machine running the tests.
const DateTimeFormats kRussianStyle{"%d.%m.%Y", "%H:%M:%S"};

// Windows-1251 of the texts used here, written out independently of the
// converter under test: ASCII, А..я at 0xC0..0xFF, Ё and ё.
std::string cp1251(std::u16string_view text) {
    std::string bytes;
    for (const char16_t unit : text) {
        // The 64 letters А..я are consecutive in UTF-16 (U+0410..U+044F) and in Windows-1251, so
        // one offset serves them all: Д is А + 4 and gives 0xC4. Ё and ё lie outside that block
        // and need their own cases. A character with no known byte fails the test and adds nothing
        // to the result.
        if (unit < 0x80) bytes += static_cast<char>(unit);
        else if (unit >= u'А' && unit <= u'я') bytes += static_cast<char>(0xC0 + (unit - u'А'));
        else if (unit == u'Ё') bytes += '\xA8';
        else if (unit == u'ё') bytes += '\xB8';
        else ADD_FAILURE() << "no Windows-1251 byte known for U+" << std::hex << unsigned{unit};
    }
    return bytes;
}

const std::string kTitleLine =
    cp1251(u"Дата,Время,Давление устьевое,Нагрузка,Глубина,Скорость движения трубы,Давление циркуляции") + "\r\n";

// Takes the bytes over unchanged, so comparisons see the exact line ends and the Windows-1251
// bytes above 0x7F.
std::string readText(const std::string& path) {
    const std::vector<std::byte> bytes = testing::readFile(path);
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// The test name and the process number keep apart tests that run at the same time, and `name`
// keeps apart the files of one test. It must be called from inside a running test, because
// current_test_info() returns null elsewhere.
std::string scratchPath(const std::string& name) {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    return ::testing::TempDir() + "cerberus_" + test->name() + "_" + std::to_string(::getpid()) + "_" + name;
}

// Writes the log of `store` the way the run does and returns its bytes.
std::string writeLog(const RecordingStore& store, testing::TestRun& run,
                     const DateTimeFormats& formats = kRussianStyle) {
    const std::string path = scratchPath("out.log");
    {
        // The inner block ends the life of `out` before the file is read back, so the text is
        // taken after both commit() and the destructor have run.
        OutputFile out(path);
        writeCerberusLog(store, run.context, out, formats);
        out.commit();
    }
    std::string text = readText(path);
    std::remove(path.c_str());
    return text;
}

std::string writeLog(const RecordingStore& store, const DateTimeFormats& formats = kRussianStyle) {
    // A fresh run for each call, so no stop request, yield count or progress carries over from an
    // earlier log.
    testing::TestRun run;
    return writeLog(store, run, formats);
}

// Cuts at the pair CR LF only. A lone CR or LF stays inside its line, where a test can still find
// it. A final CR LF adds no empty line, so "a\r\nb\r\n" gives two lines and an empty text gives
// none.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));  // an unterminated rest
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// Wellhead 1234, load 1234, depth 123456, speed 250, no circulation channel.
RecordingStore workedStore(std::size_t samples = 1) {
    RecordingStore store;
    // The index is passed as the seconds, so samples lie one second apart from 08:00:00, and up to
    // 60 of them keep that argument a valid second. Each channel filled below gets as many values
    // as there are time stamps.
    for (std::size_t i = 0; i < samples; ++i) store.sampleTimes.push_back(stampOf(2024, 3, 1, 8, 0, int(i)));
    store.channelData[1] = std::vector<double>(samples, 1234.0);
    store.channelData[3] = std::vector<double>(samples, 1234.0);
    store.channelData[4] = std::vector<double>(samples, 123456.0);
    store.channelData[5] = std::vector<double>(samples, 250.0);
    return store;
}

TEST(CerberusLog, StartsWithTheWindows1251Titles) {
    const std::string text = writeLog(workedStore());
    ASSERT_GE(text.size(), 4u);
    // The bytes are spelled out here so that this check does not depend on cp1251(), which also
    // built kTitleLine.
    EXPECT_EQ(text.substr(0, 4), "\xC4\xE0\xF2\xE0");  // "Дата", no byte-order mark, no blank
    EXPECT_EQ(text.substr(0, kTitleLine.size()), kTitleLine);
}

TEST(CerberusLog, WorkedValues) {
    // Stored numbers are hundredths: depth 123456 becomes 1234.560 and speed 250 becomes 2.500.
    // Wellhead pressure is also multiplied by ten, so the same stored 1234 gives 123.400 there but
    // 12.340 as load. The circulation channel has no data and is written as 0.000, not as an empty
    // field.
    EXPECT_EQ(writeLog(workedStore()),
              kTitleLine + "01.03.2024,08:00:00,123.400,12.340,1234.560,2.500,0.000\r\n");
}

TEST(CerberusLog, EveryLineEndsWithCrLf) {
    const std::string text = writeLog(workedStore(3));
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    const std::vector<std::string> lines = splitLines(text);
    ASSERT_EQ(lines.size(), 4u);
    for (const std::string& line : lines) {
        // splitLines has removed the proper CR LF pairs, so a CR or LF found here would be a stray
        // one.
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
        EXPECT_EQ(line.find('\r'), std::string::npos) << line;
    }
    EXPECT_EQ(lines[3], "01.03.2024,08:00:02,123.400,12.340,1234.560,2.500,0.000");
}

TEST(CerberusLog, EmptyRecordingGivesTheTitleLineOnly) {
    EXPECT_EQ(writeLog(RecordingStore{}), kTitleLine);
}

TEST(CerberusLog, EmptyRecordingGetsItsTitleLineEvenAfterAStop) {
    testing::TestRun run;
    // The writer yields once per sample line. Without samples there is no yield, so the stop
    // request has no effect and the titles stay.
    run.context.runState = kStopRequested;
    EXPECT_EQ(writeLog(RecordingStore{}, run), kTitleLine);
    EXPECT_EQ(run.host.yields, 0u);
}

// A stop empties the log completely, titles included, even when it arrives at the yield after the
// last line. This differs from an invalid time stamp, which keeps the lines before it.
TEST(CerberusLog, AStopLeavesTheFileEmpty) {
    struct Case {
        const char* name;
        std::size_t samples;
        std::size_t stopAtYield;  // 0: stop already requested before the writer starts
        std::size_t expectedYields;
    } cases[] = {
        {"stop after the first line", 3, 1, 1},
        {"stop after a middle line", 5, 3, 3},
        {"stop after the last line", 3, 3, 3},
        {"stop requested before the writer started", 3, 0, 1},
    };
    for (const Case& c : cases) {
        testing::TestRun run;
        // The request is in place before the writer starts, yet one yield is still expected: the
        // writer notices a stop only after its first line.
        if (c.stopAtYield == 0) run.context.runState = kStopRequested;
        run.host.stopAtYield = c.stopAtYield;
        EXPECT_EQ(writeLog(workedStore(c.samples), run), "") << c.name;
        EXPECT_EQ(run.host.yields, c.expectedYields) << c.name;
    }
}

TEST(CerberusLog, AdvancesTheWritingProgressOncePerLine) {
    testing::TestRun run;
    // The host collects progress texts per item, so those of item 0 are expected in texts[0].
    run.context.currentItem = 0;
    run.context.resetProgress(4);  // no outputs ticked in the host: 25 % a line
    writeLog(workedStore(4), run);
    EXPECT_EQ(run.host.yields, 4u);
    const std::vector<std::string> expected{"Выполнено  25%", "Выполнено  50%", "Выполнено  75%",
                                            "Выполнено  100%"};
    ASSERT_EQ(run.host.texts.size(), 1u);
    EXPECT_EQ(run.host.texts[0], expected);
}

TEST(CerberusLog, NumbersAreFormattedLikePrintfInTheCLocale) {
    // Includes negative zero and a tiny negative number, which printf shows as -0.000, values
    // close to a rounding step, both limits of a 32-bit integer, and 3.4e40, which is beyond the
    // range of float.
    const double stored[] = {0.0,     -0.0,     0.05,        0.049,  -0.05,     1.0,   -1.0,      123456789.0,
                             2147483647.0, -2147483648.0, 0.5e-3, 12345.5, 1e20,  3.4e40, -1e-9, 99999.95};
    RecordingStore store;
    std::vector<double> depth;
    for (std::size_t i = 0; i < std::size(stored); ++i) {
        store.sampleTimes.push_back(stampOf(2024, 3, 1, 8, 0, 0));
        // Multiplied by 100 to cancel the division by 100 on reading, so that the writer formats
        // roughly the value listed above.
        depth.push_back(stored[i] * 100.0);
    }
    store.channelData[4] = depth;
    const std::vector<std::string> lines = splitLines(writeLog(store));
    ASSERT_EQ(lines.size(), std::size(stored) + 1);
    for (std::size_t i = 0; i < std::size(stored); ++i) {
        char expected[400];
        // The expected text starts from sampleValue, so this test checks the formatting alone and
        // not the scaling. The buffer is ample: the largest double needs 309 digits before the
        // point.
        std::snprintf(expected, sizeof expected, "%.3f", sampleValue(store, 4, std::uint32_t(i), false));
        EXPECT_EQ(lines[i + 1], "01.03.2024,08:00:00,0.000,0.000," + std::string(expected) + ",0.000,0.000")
            << stored[i];
    }
}

// A log of some megabytes: every line whole and in its place, also where
// the writer hands one block of lines on and starts the next.
TEST(CerberusLog, ALongLogHasEveryLineInItsPlace) {
    constexpr std::size_t kSamples = 60000;
    RecordingStore store;
    std::vector<double> wellhead;
    std::vector<double> load;
    std::vector<double> depth;
    for (std::size_t i = 0; i < kSamples; ++i) {
        store.sampleTimes.push_back(stampOf(2024, 3, 1, 8, 0, 0, static_cast<int>(i % 1000)));
        // Time counts milliseconds. The line above sets the part below one second and this one
        // adds the whole seconds: sample 2500 gets 500 + 2000, which is 08:00:02.500. The last
        // sample lies at 08:00:59.999.
        store.sampleTimes.back().Time += static_cast<std::int32_t>(i / 1000 * 1000);
        // Scatters the values over -100000..100000. The cast to a signed type must come before the
        // subtraction, or the unsigned result would wrap: sample 0 gives -100000 and sample 1
        // gives 7919 - 100000 = -92081.
        wellhead.push_back(static_cast<double>(static_cast<std::int64_t>(i * 7919 % 200001) - 100000) * 100.0);
        load.push_back(static_cast<double>(static_cast<float>(i) * 0.37f - 5000.0f) * 100.0);
        // Every third depth is up to about 6e10 and the others stay below 60000, so line lengths
        // keep changing and the ends of the writer's blocks do not fall at one fixed place in a
        // line.
        depth.push_back(static_cast<double>(i % 3 == 0 ? i * 1000003 : i) * 100.0);
    }
    store.channelData[1] = wellhead;
    store.channelData[3] = load;
    store.channelData[4] = depth;
    const std::string text = writeLog(store);
    const std::vector<std::string> lines = splitLines(text);
    ASSERT_EQ(lines.size(), kSamples + 1);
    std::size_t bytes = kTitleLine.size();
    for (std::size_t i = 0; i < kSamples; ++i) {
        const auto sample = static_cast<std::uint32_t>(i);
        char expected[200];
        std::snprintf(expected, sizeof expected, "01.03.2024,%02zu:%02zu:%02zu,%.3f,%.3f,%.3f,0.000,0.000",
                      8 + i / 1000 / 3600, i / 1000 / 60 % 60, i / 1000 % 60, sampleValue(store, 1, sample, true),
                      sampleValue(store, 3, sample, false), sampleValue(store, 4, sample, false));
        // ASSERT ends the test at the first wrong line. One lost or shifted line would otherwise
        // report a failure for thousands of lines after it.
        ASSERT_EQ(lines[i + 1], expected) << "line " << i + 1;
        bytes += lines[i + 1].size() + 2;
    }
    // Two bytes per line were added for CR LF, so this also catches a last line without its end,
    // which splitLines would accept.
    EXPECT_EQ(text.size(), bytes);
    // Makes sure the log really is long, at more than 3 MiB, should the sample data above be
    // changed.
    EXPECT_GT(text.size(), std::size_t{3} << 20);
}

TEST(CerberusLog, ValuesThatAreNotFiniteGiveEmptyFields) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    RecordingStore store;
    store.sampleTimes = {stampOf(2024, 3, 1, 8, 0, 0)};
    store.channelData[1] = {nan};
    store.channelData[3] = {infinity};
    store.channelData[4] = {-infinity};
    store.channelData[5] = {1.0};
    const std::vector<std::string> lines = splitLines(writeLog(store));
    ASSERT_EQ(lines.size(), 2u);
    // NaN and both infinities leave nothing between the commas, while the circulation channel,
    // which has no data at all, still gives 0.000. Readers of the log can tell the two cases
    // apart.
    EXPECT_EQ(lines[1], "01.03.2024,08:00:00,,,,0.010,0.000");
}

TEST(CerberusLog, NamedChannelsKeepTheCatalogueTitles) {
    // A recording of the named kind whose channel numbers are its own and
    // whose names differ in letter case and blanks; "Нагрузка" is missing.
    testing::RecordingBuilder builder;
    builder.kind = kNamedChannelsKind;
    builder.addChannel(101, u" давление устьевое ")
        .addChannel(102, u"ГЛУБИНА")
        .addChannel(103, u"Скорость движения трубы")
        .addChannel(3, u"Нагрузка на крюке")
        .addChannel(104, u"Давление циркуляции");
    // Values follow the order of the addChannel calls, not the order of the log's columns: 12 is
    // wellhead pressure, 1234 depth, -5 speed, 7 hook load and 40 circulation pressure.
    builder.addRecord(stampOf(2024, 3, 1, 8, 0, 0), {12, 1234, -5, 7, 40});
    const std::string zetPath = scratchPath("named.zet");
    testing::writeFile(zetPath, builder.image());
    testing::TestRun run;
    RecordingStore store;
    const std::vector<std::byte> image = testing::readFile(zetPath);
    ASSERT_TRUE(loadRecording(image, store, run.context, zetPath));
    std::remove(zetPath.c_str());
    // Wellhead 12 x 10, load from channel 3 by number, depth 1234, speed -5,
    // circulation 40 unscaled.
    EXPECT_EQ(writeLog(store), kTitleLine + "01.03.2024,08:00:00,120.000,7.000,1234.000,-5.000,40.000\r\n");
}

TEST(CerberusLog, AnInvalidTimeStampFailsAndKeepsTheLinesBeforeIt) {
    RecordingStore store = workedStore(3);
    // The initializer gives the time first and then the date, while the error message prints the
    // date first: '739000.-1'. A negative time is what makes the stamp invalid.
    store.sampleTimes[1] = {-1, 739000};
    const std::string path = scratchPath("invalid.log");
    testing::TestRun run;
    {
        OutputFile out(path);
        try {
            writeCerberusLog(store, run.context, out, kRussianStyle);
            ADD_FAILURE() << "no error";
        } catch (const ConvertError& error) {
            // Records are counted from 0, so this is the second sample.
            EXPECT_EQ(error.position(), "record 1");
            EXPECT_EQ(error.reason(), "'739000.-1' is not a valid timestamp");
        }
        // Committed after the error was caught, so that the lines written before the bad record
        // can be read back.
        out.commit();
    }
    // The title and the line of record 0, as the other outputs keep theirs.
    const std::string kept = readText(path);
    // rfind with position 0 looks only at the start of the text, so this is a test for a prefix.
    EXPECT_EQ(kept.rfind(kTitleLine + "01.03.2024,", 0), 0u) << kept;
    EXPECT_EQ(std::count(kept.begin(), kept.end(), '\n'), 2) << kept;
    std::remove(path.c_str());
}

TEST(CerberusLog, DateCharactersWithoutAWindows1251FormBecomeQuestionMarks) {
    const testing::ScopedEnvironment all("LC_ALL", "C");
    const DateTimeFormats formats{"%d\u2713%m \u20AC", "%H\xF0\x9F\x98\x80%M"};  // check mark, euro, emoji
    const std::vector<std::string> lines = splitLines(writeLog(workedStore(), formats));
    ASSERT_EQ(lines.size(), 2u);
    // The euro sign has a Windows-1251 byte, 0x88, and is kept. The emoji takes four bytes in
    // UTF-8 but becomes a single question mark, because replacement works per character and not
    // per byte.
    EXPECT_EQ(lines[1], "01?03 \x88,08?00,123.400,12.340,1234.560,2.500,0.000");
}

TEST(CerberusLog, DefaultFormatsOfTheCLocale) {
    const testing::ScopedEnvironment all("LC_ALL", "C");
    const std::vector<std::string> lines = splitLines(writeLog(workedStore(), DateTimeFormats::fromUserLocale()));
    ASSERT_EQ(lines.size(), 2u);
    // The C locale puts the month first and shortens the year to two digits. Date, comma, time and
    // comma make 8 + 1 + 8 + 1 = 18 characters.
    EXPECT_EQ(lines[1].substr(0, 18), "03/01/24,08:00:00,");
}

// Tests that need the Russian locale. Where it can't be provided they are skipped with the reason,
// not failed.
class CerberusLogRussian : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!testing::provideLocale("ru_RU.UTF-8", why)) GTEST_SKIP() << why;
    }
};

TEST_F(CerberusLogRussian, DefaultFormatsOfTheRussianLocale) {
    // LC_ALL takes precedence over LC_TIME, so it must be out of the way for the next setting to
    // count.
    const testing::ScopedEnvironment all("LC_ALL", nullptr);
    const testing::ScopedEnvironment time("LC_TIME", "ru_RU.UTF-8");
    const std::vector<std::string> lines = splitLines(writeLog(workedStore(), DateTimeFormats::fromUserLocale()));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].substr(0, 20), "01.03.2024,08:00:00,");
}

TEST_F(CerberusLogRussian, MonthNamesAreWrittenInWindows1251) {
    const testing::ScopedEnvironment all("LC_ALL", "ru_RU.UTF-8");
    const DateTimeFormats formats{"%d %b %Y", "%H:%M:%S"};
    const std::vector<std::string> lines = splitLines(writeLog(workedStore(2), formats));
    ASSERT_EQ(lines.size(), 3u);
    // The month name comes from the locale as UTF-8, two bytes per letter, and must reach the log
    // as one byte per letter: EC E0 F0.
    EXPECT_EQ(lines[2], "01 " + cp1251(u"мар") + " 2024,08:00:01,123.400,12.340,1234.560,2.500,0.000");
}

TEST_F(CerberusLogRussian, ACommaDecimalLocaleLeavesFullStops) {
    ASSERT_NE(std::setlocale(LC_ALL, "ru_RU.UTF-8"), nullptr);
    // Without a decimal comma in force the test would prove nothing. In the log a comma separates
    // fields, so 123,400 would read as two of them.
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    std::string text;
    try {
        text = writeLog(workedStore());
    } catch (...) {
        // The locale belongs to the whole process, so it is put back on an exception too. Other
        // tests here build their expected numbers with snprintf, which follows it.
        std::setlocale(LC_ALL, "C");
        throw;
    }
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(text, kTitleLine + "01.03.2024,08:00:00,123.400,12.340,1234.560,2.500,0.000\r\n");
}

// Through the run: the .log lies beside the input, and stays empty when the
// writer fails on a bad time stamp.
struct RunOutcome {
    // Text of the written paths; stays empty when the conversion threw.
    std::string result;
    // Message of the ConvertError; empty after a conversion without one.
    std::string error;
    std::string log;
};

RunOutcome convertWithLog(const testing::RecordingBuilder& builder, const std::string& name) {
    const std::string zetPath = scratchPath(name);
    testing::writeFile(zetPath, builder.image());
    const std::string logPath = ChangeFileExt(zetPath, ".log");
    testing::TestRun run;
    run.host.paths = {zetPath};
    RecordingStore store;
    ConversionRun conversion(run.context, store, kRussianStyle);
    OutputChoices outputs;
    // The log is the only output chosen, so the result should name exactly one path.
    outputs.set(OutputKind::cerberus);
    RunOutcome outcome;
    // The error is caught and stored, so the log file is still read and both files are removed
    // after a failed conversion.
    try {
        outcome.result = writtenPathsText(conversion.convertItem(0, outputs));
    } catch (const ConvertError& error) {
        outcome.error = error.what();
    }
    outcome.log = readText(logPath);
    std::remove(zetPath.c_str());
    std::remove(logPath.c_str());
    // Paths contain the process number, so they are replaced by fixed words that tests can
    // compare. Only an exact match is replaced: a further path in the result would stay visible
    // and fail the test.
    if (outcome.result == logPath) outcome.result = "<log path>";
    // Replaces only the path at the start of the message. The name of the log further on stays
    // readable for the tests.
    if (outcome.error.rfind(zetPath, 0) == 0) outcome.error.replace(0, zetPath.size(), "<input>");
    return outcome;
}

TEST(CerberusLog, TheRunWritesItBesideTheInput) {
    testing::RecordingBuilder builder;
    builder.addChannel(1, u"Давление устьевое").addChannel(4, u"Глубина");
    builder.addRecord(stampOf(2024, 3, 1, 8, 0, 0), {1234, 123456});
    const RunOutcome outcome = convertWithLog(builder, "run.zet");
    EXPECT_EQ(outcome.error, "");
    EXPECT_EQ(outcome.result, "<log path>");
    // Values loaded from this recording are not divided by 100, unlike those workedStore puts in
    // directly: depth 123456 stays 123456.000. Wellhead pressure is still multiplied by ten, 1234
    // to 12340.000, and the columns without a channel get 0.000.
    EXPECT_EQ(outcome.log, kTitleLine + "01.03.2024,08:00:00,12340.000,0.000,123456.000,0.000,0.000\r\n");
}

TEST(CerberusLog, TheRunKeepsTheLinesBeforeAnInvalidTimeStamp) {
    testing::RecordingBuilder builder;
    builder.addChannel(1, u"Давление устьевое").addChannel(4, u"Глубина");
    builder.addRecord(stampOf(2024, 3, 1, 8, 0, 0), {1234, 123456});
    builder.addRecord({-1, 739000}, {1, 1});
    // A valid record after the bad one. It must not appear in the log, which shows that writing
    // ends at the error and does not skip over it.
    builder.addRecord(stampOf(2024, 3, 1, 8, 0, 1), {1, 1});
    const RunOutcome outcome = convertWithLog(builder, "invalid.zet");
    EXPECT_EQ(outcome.error.rfind("<input>: record 1: '739000.-1' is not a valid timestamp; ", 0), 0u) << outcome.error;
    EXPECT_NE(outcome.error.find("invalid.log written up to record 1"), std::string::npos) << outcome.error;
    EXPECT_EQ(outcome.log, kTitleLine + "01.03.2024,08:00:00,12340.000,0.000,123456.000,0.000,0.000\r\n");
}

}  // namespace
}  // namespace zet
