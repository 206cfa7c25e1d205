// zetconv as a process: what it prints and its exit status.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>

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

    fs::path folder;
};

TEST_F(ZetconvTest, SummarisesEachFileWithoutOutputs) {
    const std::string a = recording("a.zet", 0xCCCCCCCD, 3);
    const std::string b = recording("b.zet", 0, 0);
    const Outcome outcome = runZetconv(a + " " + b);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, a + ": kind 0xCCCCCCCD (channels by name), 2 channels, 3 records, "
                               "2024-03-01 08:00:00.250 .. 2024-03-01 08:00:02.250\n" +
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

}  // namespace
