// zetconv as a process: what it prints and its exit status.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/coiled_tubing_job.h"
#include "support/synthetic_recording.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status = -1;
    std::string out;  // stdout and stderr together
};

Outcome runZetconv(const std::string& arguments) {
    const std::string command = std::string(ZETCONV_PATH) + " " + arguments + " 2>&1";
    Outcome outcome;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return outcome;
    std::array<char, 4096> buffer;
    std::size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) outcome.out.append(buffer.data(), n);
    const int status = ::pclose(pipe);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

class ZetconvTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("zetconv-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string recording(const std::string& name, std::uint32_t kind, int records) {
        zet::testing::RecordingBuilder builder;
        builder.kind = kind;
        builder.addChannel(4, u"Глубина").addChannel(1, u"Давление устьевое");
        for (int k = 0; k < records; ++k)
            builder.addRecord(zet::testing::stampOf(2024, 3, 1, 8, 0, k, 250), {k, k});
        const std::string path = (folder / name).string();
        zet::testing::writeFile(path, builder.image());
        return path;
    }

    // A 10-minute job from 23:55:00, one record a second.
    std::string job(const std::string& name) {
        zet::testing::JobOptions options;
        options.start = zet::testing::stampOf(2024, 3, 1, 23, 55, 0);
        options.minutes = 10.0;
        const std::string path = (folder / name).string();
        zet::testing::writeFile(path, zet::testing::coiledTubingJobImage(options));
        return path;
    }

    fs::path folder;
};

TEST_F(ZetconvTest, SummarisesEachFileWithoutOutputs) {
    const std::string a = recording("a.zet", 0xCCCCCCCD, 3);
    const std::string b = recording("b.zet", 0, 0);
    const Outcome outcome = runZetconv(a + " " + b);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, a + ": kind 0xCCCCCCCD (channels by name), 2 channels, 3 records, "
                               "2024-03-01 08:00:00.250 .. 2024-03-01 08:00:02.250, "
                               "max: Глубина 2.00 м, Давление устьевое 20.00 bar\n" +
                               b + ": kind 0x00000000, 0 channels, 0 records\n");
}

TEST_F(ZetconvTest, ReportsABadFileAndGoesOn) {
    const std::string missing = (folder / "missing.zet").string();
    const std::string good = recording("good.zet", 0, 1);
    const Outcome outcome = runZetconv(missing + " " + good);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.out.find("zetconv: " + missing + ": cannot open the file: No such file or directory\n"),
              std::string::npos)
        << outcome.out;
    EXPECT_NE(outcome.out.find(good + ": kind 0x00000000, 2 channels, 1 records"), std::string::npos) << outcome.out;
}

TEST_F(ZetconvTest, TellsOfACutOffRecording) {
    const std::string path = recording("cut.zet", 0, 3);
    std::vector<std::byte> bytes = zet::testing::readFile(path);
    bytes.resize(bytes.size() - 3);
    zet::testing::writeFile(path, bytes);
    const Outcome outcome = runZetconv(path);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_NE(outcome.out.find("2 records (cut short: 3 announced)"), std::string::npos) << outcome.out;
}

TEST_F(ZetconvTest, UsageHelpAndVersion) {
    struct Case {
        const char* arguments;
        int status;
        const char* expected;
    } cases[] = {
        {"", 2, "zetconv: no input file given\nUsage: zetconv"},
        {"--bogus x.zet", 2, "zetconv: unknown option --bogus\n"},
        {"--help", 0, "Usage: zetconv [--6110] [--mdb] [--log]"},
        {"--version", 0, "zetconv 1.0.3\n"},
    };
    for (const Case& c : cases) {
        const Outcome outcome = runZetconv(c.arguments);
        EXPECT_EQ(outcome.status, c.status) << c.arguments;
        EXPECT_EQ(outcome.out.rfind(c.expected, 0), 0u) << c.arguments << "\n" << outcome.out;
    }
}

TEST_F(ZetconvTest, RangeErrors) {
    const std::string a = job("a.zet");
    const std::string b = job("b.zet");
    struct Case {
        std::string arguments;
        int status;
        std::vector<std::string> says;
    } cases[] = {
        {"--log --from 2024-03-02T00:01:00 --to 2024-03-02T00:00:00 " + a, 2,
         {"zetconv: --from 02.03.2024 00:01:00 is after --to 02.03.2024 00:00:00\nUsage: zetconv"}},
        {"--log --from 2024-03-02T25:00:00 " + a, 2, {"zetconv: option --from needs a local date and time"}},
        {"--log --from 2024-03-01T23:50:00 " + a + " " + b, 1,
         {"zetconv: " + a + ": the range's start 01.03.2024 23:50:00 lies outside the recording; the recording "
          "runs from 01.03.2024 23:55:00 to 02.03.2024 00:05:00\n",
          "zetconv: " + b + ": the range's start"}},
        {"--log --to \"2024-03-02 00:05:01\" " + a, 1, {"zetconv: " + a + ": the range's end 02.03.2024 00:05:01"}},
        {"--from 2024-03-02T00:00:00 --to 2024-03-02T00:00:00 " + a, 0,
         {a + ": kind 0x00000000, 8 channels, 1 records, 2024-03-02 00:00:00.000 .. 2024-03-02 00:00:00.000, max: "}},
    };
    for (const Case& c : cases) {
        const Outcome outcome = runZetconv(c.arguments);
        EXPECT_EQ(outcome.status, c.status) << c.arguments << "\n" << outcome.out;
        for (const std::string& text : c.says)
            EXPECT_NE(outcome.out.find(text), std::string::npos) << c.arguments << "\n" << outcome.out;
        EXPECT_FALSE(fs::exists(folder / "a.log")) << c.arguments;
    }
}

TEST_F(ZetconvTest, WritesTheChartBesideTheRecording) {
    const std::string path = job("job.zet");
    const fs::path svg = folder / "job.svg";
    Outcome outcome = runZetconv("--svg " + path);
    EXPECT_EQ(outcome.status, 0) << outcome.out;
    EXPECT_EQ(outcome.out, svg.string() + "\n");
    ASSERT_TRUE(fs::exists(svg));
    EXPECT_LT(fs::file_size(svg), 1'000'000u);
    for (const char* other : {"job.6110", "job.mdb", "job.log", "job.svg.partial"})
        EXPECT_FALSE(fs::exists(folder / other)) << other;

    // The chart comes after the log in the written paths; with a range it is
    // the chart of the range.
    outcome = runZetconv("--log --svg --from 2024-03-02T00:00:00 " + path);
    EXPECT_EQ(outcome.status, 0) << outcome.out;
    EXPECT_EQ(outcome.out, (folder / "job.log").string() + ", " + svg.string() + "\n");
    const std::vector<std::byte> bytes = zet::testing::readFile(svg.string());
    const std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    EXPECT_NE(text.find("02.03.2024 00:00:00 – 02.03.2024 00:05:00"), std::string::npos);

    if (std::system("rsvg-convert --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no rsvg-convert here";
    const fs::path png = folder / "job.png";
    EXPECT_EQ(std::system(("rsvg-convert -o '" + png.string() + "' '" + svg.string() + "'").c_str()), 0);
    EXPECT_GT(fs::exists(png) ? fs::file_size(png) : 0u, 10'000u);
}

TEST_F(ZetconvTest, TheChartNeverReplacesItsRecording) {
    const std::string path = (folder / "job.svg").string();
    zet::testing::writeFile(path, zet::testing::readFile(job("job.zet")));
    const std::vector<std::byte> before = zet::testing::readFile(path);
    const Outcome outcome = runZetconv("--svg " + path);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "zetconv: " + path + ": not written: it is the recording itself\n");
    EXPECT_TRUE(zet::testing::readFile(path) == before);
}

}  // namespace
