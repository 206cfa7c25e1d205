// zetconv as a process: what it prints and its exit status.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <iterator>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/run/conversion_run.h"
#include "support/coiled_tubing_job.h"
#include "support/synthetic_recording.h"

namespace {

namespace fs = std::filesystem;

// A status of -1 means that no exit status was obtained: popen failed, or the shell did not end by
// exiting. The tests expect 0, 1 or 2, so such a run fails their status check.
struct Outcome {
    int status = -1;
    std::string out;  // stdout and stderr together
};

// A shell command's status and output.
Outcome runShell(const std::string& line) {
    // popen hands over stdout only, so stderr is joined to it here. The redirection stands at the
    // end of the line and so applies to the last command in it.
    const std::string command = line + " 2>&1";
    Outcome outcome;
    // popen runs the line through sh. Leading assignments such as LANGUAGE=en therefore work, and
    // a path with a blank needs quotes inside the line.
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return outcome;
    std::array<char, 4096> buffer;
    std::size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) outcome.out.append(buffer.data(), n);
    // The loop above reads to the end of the output first, so the child cannot block on a full
    // pipe while pclose waits for it.
    const int status = ::pclose(pipe);
    // pclose returns a wait status, not the exit code, so an exit code of 2 has to be unpacked
    // with WEXITSTATUS before a test can compare it.
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

// zetconv in English, whatever the session's language (LANGUAGE comes first
// and touches no other part of the locale).
Outcome runZetconv(const std::string& arguments) {
    // The assignment precedes the program on the shell line, so it holds for this one run and
    // leaves the test process's environment alone.
    return runShell("LANGUAGE=en " + std::string(ZETCONV_PATH) + " " + arguments);
}

// Gives each test a folder of its own, in which the helpers write their input files and where
// outputs land beside them. Tests may therefore check that a file does not exist without meeting
// another test's leftovers.
class ZetconvTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name together keep tests apart that run at the same time
        // in separate processes.
        folder = fs::temp_directory_path() /
                 ("zetconv-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A process id can come round again, so a folder left by an aborted run is cleared before
        // the new one is made.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    // GoogleTest calls this after a failed ASSERT or a skip in the test body too, so the early
    // returns below leave no folder behind.
    void TearDown() override { fs::remove_all(folder); }

    // Writes a small recording with two channels and returns its full path. The name may contain
    // subfolders, which the tests create beforehand. Record k is stamped 08:00:k.250 and holds the
    // value k in both channels; the callers ask for at most 3 records, so k stays a valid second.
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
        // Ten minutes from 23:55:00 on 1 March end at 00:05:00 on 2 March. The range tests rely on
        // the job crossing midnight and on these two ends.
        options.start = zet::testing::stampOf(2024, 3, 1, 23, 55, 0);
        options.minutes = 10.0;
        const std::string path = (folder / name).string();
        zet::testing::writeFile(path, zet::testing::coiledTubingJobImage(options));
        return path;
    }

    // Created by SetUp and deleted with all its contents by TearDown, so files a test puts here
    // need no clean-up of their own.
    fs::path folder;
};

TEST_F(ZetconvTest, SummarisesEachFileWithoutOutputs) {
    const std::string a = recording("a.zet", 0xCCCCCCCD, 3);
    const std::string b = recording("b.zet", 0, 0);
    const Outcome outcome = runZetconv(a + " " + b);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, a + ": channels found by name (kind 0xCCCCCCCD), 2 channels, 3 records, "
                               "2024-03-01 08:00:00.250 .. 2024-03-01 08:00:02.250, "
                               "max: Глубина 2.00 м, Давление устьевое 20.00 bar; no output chosen: add one of "
                               "--6110, --mdb, --log, --svg, --pdf, --xlsx\n" +
                               b + ": kind 0x00000000, 0 channels, 0 records; no output chosen: add one of --6110, "
                               "--mdb, --log, --svg, --pdf, --xlsx\n");
    // In Russian the kind is said in words.
    const Outcome russian = runShell("LANGUAGE=ru " + std::string(ZETCONV_PATH) + " " + a);
    EXPECT_EQ(russian.out.rfind(a + ": каналы найдены по именам (тип 0xCCCCCCCD), ", 0), 0u) << russian.out;
}

// The missing file is named first, so the good file's summary can appear only if the program goes
// on after the failure. One failed file is enough for status 1.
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
    // Taking 3 bytes off the end damages the last record only. The header still announces 3, the
    // two whole records are kept, and the status stays 0 because a cut recording counts as
    // readable.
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
        {"", 2, "zetconv: no input file given\nTry 'zetconv --help' for more information.\n"},
        {"--bogus x.zet", 2, "zetconv: unknown option --bogus\nTry 'zetconv --help' for more information.\n"},
        {"--help", 0, "Usage: zetconv [--6110] [--mdb] [--log]"},
        {"--version", 0, "zetconv 1.0.3\n"},
    };
    for (const Case& c : cases) {
        const Outcome outcome = runZetconv(c.arguments);
        EXPECT_EQ(outcome.status, c.status) << c.arguments;
        EXPECT_EQ(outcome.out.rfind(c.expected, 0), 0u) << c.arguments << "\n" << outcome.out;
        // A usage error is its line and the pointer, not the whole help.
        if (c.status == 2) {
            EXPECT_EQ(outcome.out, c.expected) << c.arguments;
        }
    }
}

// An empty variable counts as unset. The second case therefore blanks LANGUAGE, LC_ALL and
// LC_MESSAGES, all of which outrank LANG, before LANG can choose Russian; the last case blanks
// LANGUAGE so that LC_ALL decides.
TEST_F(ZetconvTest, SpeaksTheSessionsLanguage) {
    const std::string missing = (folder / "missing.zet").string();
    struct Case {
        const char* environment;
        const char* usage;
        const char* cannotOpen;
    } cases[] = {
        {"LANGUAGE=ru", "Использование: zetconv", ": не удаётся открыть файл: нет такого файла или папки"},
        {"LANGUAGE= LC_ALL= LC_MESSAGES= LANG=ru_RU.UTF-8", "Использование: zetconv",
         ": не удаётся открыть файл: нет такого файла или папки"},
        {"LANGUAGE=en", "Usage: zetconv", ": cannot open the file: No such file or directory"},
        {"LANGUAGE= LC_ALL=C.UTF-8", "Usage: zetconv", ": cannot open the file: No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.environment);
        // The line is built here and not by runZetconv, whose LANGUAGE=en would override the
        // language under test.
        const std::string program = std::string(c.environment) + " " + ZETCONV_PATH;
        const Outcome help = runShell(program + " --help");
        EXPECT_EQ(help.out.rfind(c.usage, 0), 0u) << help.out;
        const Outcome failed = runShell(program + " " + missing);
        // The exit status must be the same in each language; only the words change.
        EXPECT_EQ(failed.status, 1);
        EXPECT_NE(failed.out.find("zetconv: " + missing + c.cannotOpen), std::string::npos) << failed.out;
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
         {"zetconv: --from 02.03.2024 00:01:00 is after --to 02.03.2024 00:00:00\nTry 'zetconv --help'"}},
        {"--log --from 2024-03-02T25:00:00 " + a, 2, {"zetconv: option --from needs a local date and time"}},
        {"--log --to '01.03.2024 23:54:59' " + a + " " + b, 1,
         {"zetconv: " + a + ": no record lies in the range 01.03.2024 23:55:00 – 01.03.2024 23:54:59; the recording "
          "runs from 01.03.2024 23:55:00 to 02.03.2024 00:05:00\n",
          "zetconv: " + b + ": no record lies in the range"}},
        {"--log --from \"2024-03-02 00:05:01\" " + a, 1,
         {"zetconv: " + a + ": no record lies in the range 02.03.2024 00:05:01 – 02.03.2024 00:05:00"}},
        {"--from 2024-03-02T00:06:00 --to '2024-03-02 01:00' " + a, 1,
         {"zetconv: " + a + ": no record lies in the range 02.03.2024 00:06:00 – 02.03.2024 01:00:00"}},
        {"--from '01.03.2024 23:00' --to 00:00 " + a, 0,
         {" records, 2024-03-01 23:55:00.000 .. 2024-03-02 00:00:00.000, max: "}},
        {"--from 00:00 --to 00:00:00 " + a, 1, {"zetconv: " + a + ": no record lies in the range 01.03.2024 00:00:00"}},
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
    for (const char* other : {"job.6110", "job.mdb", "job.log"}) EXPECT_FALSE(fs::exists(folder / other)) << other;
    EXPECT_TRUE(zet::testing::unfinishedFilesOf(svg).empty());

    // The chart comes after the log in the written paths; with a range it is
    // the chart of the range.
    // A range's outputs are named after it, never as the whole file's.
    outcome = runZetconv("--log --svg --from 2024-03-02T00:00:00 " + path);
    EXPECT_EQ(outcome.status, 0) << outcome.out;
    const fs::path rangedSvg = folder / "job_2024-03-02_00-00-00--.svg";
    EXPECT_EQ(outcome.out, (folder / "job_2024-03-02_00-00-00--.log").string() + ", " + rangedSvg.string() + "\n");
    EXPECT_FALSE(fs::exists(folder / "job.log"));
    const std::vector<std::byte> bytes = zet::testing::readFile(rangedSvg.string());
    const std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    EXPECT_NE(text.find("02.03.2024 00:00:00 – 02.03.2024 00:05:00"), std::string::npos);

    if (std::system("rsvg-convert --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no rsvg-convert here";
    const fs::path png = folder / "job.png";
    EXPECT_EQ(std::system(("rsvg-convert -o '" + png.string() + "' '" + svg.string() + "'").c_str()), 0);
    EXPECT_GT(fs::exists(png) ? fs::file_size(png) : 0u, 10'000u);
}

TEST_F(ZetconvTest, WritesTheWorkbookOfFoldersAndRanges) {
    fs::create_directories(folder / "in" / "sub");
    fs::create_directories(folder / "out");
    job("in/a.zet");
    job("in/sub/b.zet");
    Outcome outcome = runZetconv("--xlsx -o " + (folder / "out").string() + " " + (folder / "in").string());
    EXPECT_EQ(outcome.status, 0) << outcome.out;
    EXPECT_EQ(outcome.out, (folder / "out" / "a.xlsx").string() + "\n" + (folder / "out" / "b.xlsx").string() + "\n");
    for (const char* name : {"a.xlsx", "b.xlsx"}) {
        const std::vector<std::byte> bytes = zet::testing::readFile((folder / "out" / name).string());
        ASSERT_GT(bytes.size(), 4u) << name;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()), 2), "PK") << name;
    }
    EXPECT_TRUE(zet::testing::partialFilesIn(folder / "out").empty());
    EXPECT_EQ(std::distance(fs::directory_iterator(folder / "out"), fs::directory_iterator()), 2);

    // A range: its records only, beside the recording.
    const std::string a = (folder / "in" / "a.zet").string();
    outcome = runZetconv("--xlsx --from 2024-03-02T00:00:00 --to 2024-03-02T00:01:00 " + a);
    EXPECT_EQ(outcome.status, 0) << outcome.out;
    // A range's outputs carry its times in their names.
    const fs::path book = folder / "in" / "a_2024-03-02_00-00-00--2024-03-02_00-01-00.xlsx";
    EXPECT_EQ(outcome.out, book.string() + "\n");
    if (std::system("/usr/bin/python3 -c 'import openpyxl' 2> /dev/null") != 0) GTEST_SKIP() << "no openpyxl here";
    const Outcome read = runShell("/usr/bin/python3 " + std::string(ZET_READ_WORKBOOK) + " '" + book.string() + "'");
    ASSERT_EQ(read.status, 0);
    // 61 records and the header; the first at midnight.
    EXPECT_NE(read.out.find("\"autofilter\": \"A1:J62\""), std::string::npos) << read.out.substr(0, 400);
    EXPECT_NE(read.out.find("[\"2024-03-02 00:00:00.000\", \"2024-03-02 00:00:00.000\""), std::string::npos);
    EXPECT_NE(read.out.find("\"a.zet\""), std::string::npos);  // the summary names the recording
}

TEST_F(ZetconvTest, TheChartNeverReplacesItsRecording) {
    const std::string path = (folder / "job.svg").string();
    // The recording itself gets the name job.svg. Changing its extension to .svg then yields the
    // input path, the one case in which writing the chart would destroy the source.
    zet::testing::writeFile(path, zet::testing::readFile(job("job.zet")));
    const std::vector<std::byte> before = zet::testing::readFile(path);
    const Outcome outcome = runZetconv("--svg " + path);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "zetconv: " + path + ": not written: it is the recording itself\n");
    // Comparing the whole content proves that the input was not even rewritten; the error message
    // alone would not show that.
    EXPECT_TRUE(zet::testing::readFile(path) == before);
}

TEST_F(ZetconvTest, OutputFolder) {
    const std::string input = recording("a.zet", 0, 3);
    // The blank in the name checks that the folder survives as one argument, which is why the
    // commands below put it in quotes.
    const fs::path out = folder / "out put";
    fs::create_directories(out);
    // The cases cover the three spellings, -o DIR, --output-dir=DIR and --output-dir DIR, and a
    // trailing slash, which must not appear doubled in the printed path. A missing folder or a
    // plain file in its place is a usage error, and the folder is not created.
    struct Case {
        std::string arguments;
        int status;
        std::string says;  // the whole output
        std::vector<fs::path> written;
    } cases[] = {
        {"--6110 --mdb --log --svg -o '" + out.string() + "' " + input, 0,
         (out / "a.6110").string() + ", " + (out / "a.mdb").string() + ", " + (out / "a.log").string() + ", " +
             (out / "a.svg").string() + "\n",
         {out / "a.6110", out / "a.mdb", out / "a.log", out / "a.svg"}},
        {"--log '--output-dir=" + out.string() + "/' " + input, 0, (out / "a.log").string() + "\n", {out / "a.log"}},
        {"--log --output-dir '" + (folder / "none").string() + "' " + input, 2,
         "zetconv: --output-dir " + (folder / "none").string() + ": no such folder (it must exist)\n", {}},
        {"--log -o " + input + " " + input, 2, "zetconv: --output-dir " + input + ": not a folder\n", {}},
    };
    for (const Case& c : cases) {
        // Emptied before each case, so that files written by an earlier one cannot satisfy or
        // upset the checks.
        fs::remove_all(out);
        fs::create_directories(out);
        const Outcome outcome = runZetconv(c.arguments);
        EXPECT_EQ(outcome.status, c.status) << c.arguments;
        EXPECT_EQ(outcome.out, c.says) << c.arguments;
        for (const fs::path& path : c.written) EXPECT_TRUE(fs::exists(path)) << path;
        // Nothing beside the recording, nothing else in the folder.
        for (const char* beside : {"a.6110", "a.mdb", "a.log", "a.svg"}) EXPECT_FALSE(fs::exists(folder / beside));
        // Together with the existence checks above, the equal count means that the folder holds
        // exactly the listed files. For the two error cases it must be empty.
        EXPECT_EQ(std::size_t(std::distance(fs::directory_iterator(out), fs::directory_iterator())), c.written.size());
    }
}

TEST_F(ZetconvTest, OneOutputFolderTakesOneRecordingOfAName) {
    fs::create_directories(folder / "in" / "later");
    fs::create_directories(folder / "out");
    const std::string first = recording("in/a.zet", 0, 1);
    // Shares the base name a with the first recording, so both would write out/a.log. The first in
    // path order keeps the name and this one is refused.
    const std::string second = recording("in/later/a.zet", 0, 1);
    // Lies in the same subfolder as the refused file; b.log in the expected output shows that the
    // refusal stops one recording only.
    const std::string other = recording("in/later/b.zet", 0, 1);
    const std::string out = (folder / "out").string();
    const Outcome outcome = runZetconv("--log -o " + out + " " + (folder / "in").string());
    EXPECT_EQ(outcome.status, 1);
    // The refusal is expected ahead of the written paths, although the refused recording is second
    // in path order.
    EXPECT_EQ(outcome.out, "zetconv: " + second + ": not converted: its outputs in " + out +
                               " would replace those of " + first + "\n" + (folder / "out" / "a.log").string() +
                               "\n" + (folder / "out" / "b.log").string() + "\n");
}

TEST_F(ZetconvTest, FoldersStandForTheirRecordings) {
    fs::create_directories(folder / "in" / "sub" / "deeper");
    fs::create_directories(folder / "in" / "b");
    fs::create_directories(folder / "empty" / "sub");
    const std::string first = recording("in/a.zet", 0, 1);
    // The extension counts in any letter case, here .ZET and further down .Zet.
    const std::string second = recording("in/b/c.ZET", 0, 1);
    const std::string third = recording("in/b.zet", 0, 1);
    const std::string fourth = recording("in/sub/deeper/d.Zet", 0, 1);
    // This file and the next hold a real recording's bytes under other extensions. They must be
    // passed over, so the choice goes by the name and not by the content.
    zet::testing::writeFile((folder / "in" / "notes.txt").string(), zet::testing::readFile(first));
    zet::testing::writeFile((folder / "empty" / "sub" / "x.zet.bak").string(), zet::testing::readFile(first));
    const std::string in = (folder / "in").string();
    const std::string empty = (folder / "empty").string();
    const std::string emptyLine = "zetconv: " + empty + ": no .zet recording in this folder or its subfolders\n";

    // Path order, name by name: "in/b/c.ZET" before "in/b.zet".
    Outcome outcome = runZetconv("--log " + in);
    EXPECT_EQ(outcome.status, 0);
    // Compared as plain text, "b.zet" would come before "b/c.ZET", because '.' (0x2E) is less than
    // '/' (0x2F). Compared name by name, "b" comes before "b.zet", so the second recording
    // precedes the third.
    EXPECT_EQ(outcome.out, zet::ChangeFileExt(first, ".log") + "\n" + zet::ChangeFileExt(second, ".log") + "\n" +
                               zet::ChangeFileExt(third, ".log") + "\n" + zet::ChangeFileExt(fourth, ".log") + "\n");

    outcome = runZetconv("--log " + empty);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, emptyLine);

    // The folder's failure is reported among the others' results; the
    // status says a file failed.
    outcome = runZetconv("--log " + empty + " " + first);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, emptyLine + zet::ChangeFileExt(first, ".log") + "\n");
}

// Recordings whose outputs would meet are caught before anything is written:
// the later refused with a line, the earlier converted, exit status 1.
TEST_F(ZetconvTest, RecordingsWhoseOutputsMeetAreCaughtBeforeWriting) {
    const std::string lower = recording("x.zet", 0, 1);
    const std::string upper = recording("x.ZET", 0, 2);
    const std::string a = recording("a.zet", 0, 1);
    const std::string log = (folder / "a.log").string();
    zet::testing::writeFile(log, zet::testing::readFile(a));
    Outcome outcome = runZetconv("--6110 " + lower + " " + upper);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, zet::ChangeFileExt(lower, ".6110") + "\n" + "zetconv: " + upper + ": not converted: its output " +
                               zet::ChangeFileExt(upper, ".6110") + " would replace that of " + lower + "\n");
    EXPECT_EQ(zet::testing::readFile(zet::ChangeFileExt(lower, ".6110")).size(), 40u) << "x.zet's one record";

    // An output over another recording of the run, whichever comes first.
    outcome = runZetconv("--log " + a + " " + log);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.out.find("zetconv: " + a + ": not converted: its output " + log + " would replace the recording " +
                               log + "\n"),
              std::string::npos)
        << outcome.out;
    EXPECT_EQ(zet::testing::readFile(log), zet::testing::readFile(a)) << "the recording a.log untouched";
}

// zetconv started in the background, its output going to a file.
struct Started {
    pid_t pid = -1;
    fs::path output;
};

// With `stdoutPipe` (a pipe's two ends), stdout goes into the pipe and only
// stderr to `output`.
Started startZetconv(const std::vector<std::string>& arguments, const fs::path& output,
                     const int* stdoutPipe = nullptr) {
    Started started{-1, output};
    std::vector<std::string> words = {ZETCONV_PATH};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    started.pid = ::fork();
    if (started.pid == 0) {
        const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(stdoutPipe != nullptr ? stdoutPipe[1] : fd, STDOUT_FILENO);
        ::dup2(fd, STDERR_FILENO);
        if (stdoutPipe != nullptr) {
            ::close(stdoutPipe[0]);
            ::close(stdoutPipe[1]);
        }
        ::setenv("LANGUAGE", "en", 1);
        // The shell's habit: a program starts with SIGPIPE as the system
        // leaves it, whatever this test's runner did.
        ::signal(SIGPIPE, SIG_DFL);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return started;
}

// The names in `where` that are none of `kept`.
std::vector<std::string> namesBesides(const fs::path& where, const std::vector<std::string>& kept) {
    std::vector<std::string> others;
    for (const fs::directory_entry& entry : fs::directory_iterator(where)) {
        const std::string name = entry.path().filename().string();
        if (std::find(kept.begin(), kept.end(), name) == kept.end()) others.push_back(name);
    }
    std::sort(others.begin(), others.end());
    return others;
}

// SIGINT (Ctrl-C), SIGTERM (kill, a service manager, a logout) and SIGHUP
// (the terminal closed) while the outputs are written: the run stops as at
// "Стоп" (a line, exit status 1, the earlier output as it was, nothing
// unfinished left); a second signal ends zetconv at once by that signal,
// with nothing unfinished left either.
TEST_F(ZetconvTest, StopSignalsLeaveNothingUnfinished) {
    const std::vector<std::byte> large = zet::testing::makeLargeRecording(400000, 16);
    const std::string input = (folder / "long.zet").string();
    zet::testing::writeFile(input, large);
    const fs::path log = folder / "long.log";
    const std::vector<std::string> finished = {"long.zet", "long.6110", "long.mdb", "long.log"};
    struct Case {
        const char* name;
        int signalNumber;
        int second;  // 0: none
    } cases[] = {
        {"SIGINT", SIGINT, 0},           {"SIGTERM", SIGTERM, 0},       {"SIGHUP", SIGHUP, 0},
        // Two of one kind sent at once would be one for the system: two
        // kinds, each the other's second.
        {"SIGINT, then SIGTERM", SIGINT, SIGTERM}, {"SIGTERM, then SIGHUP", SIGTERM, SIGHUP},
        {"SIGHUP, then SIGINT", SIGHUP, SIGINT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& name : finished)
            if (name != "long.zet") fs::remove(folder / name);
        { std::ofstream(log, std::ios::binary) << "earlier"; }
        const fs::path transcript = fs::temp_directory_path() / ("zetconv-signal-" + std::to_string(::getpid()));
        const Started started = startZetconv({"--6110", "--mdb", "--log", input}, transcript);
        ASSERT_GT(started.pid, 0);
        // Once the three unfinished outputs are there (one still being
        // created as the process ends could be left behind: the next run
        // removes such a leftover).
        bool writing = false;
        for (int wait = 0; wait < 20000 && !writing; ++wait) {
            writing = namesBesides(folder, finished).size() == 3;
            if (!writing) ::usleep(500);
        }
        ASSERT_TRUE(writing) << "no unfinished output seen";
        ::kill(started.pid, c.signalNumber);
        if (c.second != 0) ::kill(started.pid, c.second);
        int status = 0;
        ASSERT_EQ(::waitpid(started.pid, &status, 0), started.pid);
        std::ifstream in(transcript);
        const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        fs::remove(transcript);
        if (c.second == 0) {
            ASSERT_TRUE(WIFEXITED(status)) << said;
            EXPECT_EQ(WEXITSTATUS(status), 1) << said;
            EXPECT_NE(said.find("zetconv: " + input + ": stopped while "), std::string::npos) << said;
        } else {
            ASSERT_TRUE(WIFSIGNALED(status)) << said;
            // By the one the system delivered second (pending ones go in
            // the order of their numbers, not of their sending).
            EXPECT_TRUE(WTERMSIG(status) == c.signalNumber || WTERMSIG(status) == c.second) << WTERMSIG(status);
        }
        EXPECT_EQ(namesBesides(folder, finished), std::vector<std::string>{}) << said;
        std::ifstream earlier(log, std::ios::binary);
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(earlier)), std::istreambuf_iterator<char>()), "earlier");
    }
}

// The workbook's zip goes with the unfinished outputs: a second signal
// while the workbook is written leaves neither its unfinished file nor its
// zip (nor an earlier workbook touched).
TEST_F(ZetconvTest, SignalsLeaveNoWorkbookZipBehind) {
    const std::string input = (folder / "long.zet").string();
    zet::testing::writeFile(input, zet::testing::makeLargeRecording(200000, 16));
    const fs::path workbook = folder / "long.xlsx";
    { std::ofstream(workbook, std::ios::binary) << "earlier"; }
    const std::vector<std::string> kept = {"long.zet", "long.xlsx"};
    const fs::path transcript = fs::temp_directory_path() / ("zetconv-zip-" + std::to_string(::getpid()));
    const Started started = startZetconv({"--xlsx", input}, transcript);
    ASSERT_GT(started.pid, 0);
    // The zip is made once the rows are written, some seconds on: the wait
    // is by the clock, long enough for a busy machine, and ends as the
    // conversion does.
    bool writing = false;  // the output's unfinished file and the zip's
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    const auto running = [&started] {
        siginfo_t ended{};
        return ::waitid(P_PID, id_t(started.pid), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 && ended.si_pid == 0;
    };
    while (!writing && std::chrono::steady_clock::now() < giveUp && running()) {
        writing = namesBesides(folder, kept).size() == 2;
        if (!writing) ::usleep(500);
    }
    ASSERT_TRUE(writing) << "no unfinished workbook seen";
    // The signals come while rows are written (for seconds yet), not in
    // the moment libxlsxwriter makes a sheet's temporary file and unlinks
    // it at once, which an ending process can leave behind.
    ::usleep(200000);
    ::kill(started.pid, SIGINT);
    ::kill(started.pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(started.pid, &status, 0), started.pid);
    fs::remove(transcript);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(namesBesides(folder, kept), std::vector<std::string>{});
    std::ifstream earlier(workbook, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(earlier)), std::istreambuf_iterator<char>()), "earlier");
}

// zetconv printing into a pipe whose reader goes early (`zetconv ... | head
// -1`): the run stops as after Ctrl-C (exit status 1, the files not started
// named on stderr), never killed by the closed pipe, and leaves nothing
// unfinished; every output it leaves is whole, as a run that printed to
// the end made it.
TEST_F(ZetconvTest, APipeClosedByItsReaderStopsTheRun) {
    const std::vector<std::string> names = {"a", "b", "c"};
    const fs::path reference = folder / "reference";
    fs::create_directories(reference);
    std::vector<std::string> inputs;
    std::string referenceInputs;
    for (const std::string& name : names) {
        const std::vector<std::byte> image = zet::testing::makeLargeRecording(30000 + 1000 * int(inputs.size()), 16);
        inputs.push_back((folder / (name + ".zet")).string());
        zet::testing::writeFile(inputs.back(), image);
        zet::testing::writeFile((reference / (name + ".zet")).string(), image);
        referenceInputs += " " + (reference / (name + ".zet")).string();
    }
    const std::vector<std::string> extensions = {".6110", ".mdb", ".log"};
    ASSERT_EQ(runZetconv("--6110 --mdb --log" + referenceInputs).status, 0);
    const struct {
        const char* name;
        bool readsFirstLine;  // else the reader is gone before anything is printed
    } cases[] = {{"closed at once", false}, {"closed after the first line", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& name : names)
            for (const std::string& extension : extensions) fs::remove(folder / (name + extension));
        const fs::path transcript = fs::temp_directory_path() / ("zetconv-pipe-" + std::to_string(::getpid()));
        int pipeEnds[2];
        ASSERT_EQ(::pipe(pipeEnds), 0);
        std::vector<std::string> arguments = {"--6110", "--mdb", "--log"};
        arguments.insert(arguments.end(), inputs.begin(), inputs.end());
        const Started started = startZetconv(arguments, transcript, pipeEnds);
        ASSERT_GT(started.pid, 0);
        ::close(pipeEnds[1]);
        std::string firstLine;
        if (c.readsFirstLine) {
            char byte = 0;
            while (::read(pipeEnds[0], &byte, 1) == 1 && byte != '\n') firstLine += byte;
        }
        ::close(pipeEnds[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(started.pid, &status, 0), started.pid);
        std::ifstream in(transcript);
        const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        fs::remove(transcript);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << "\n"
                                       << said;
        if (c.readsFirstLine) {
            EXPECT_EQ(firstLine.rfind(zet::ChangeFileExt(inputs[0], ".6110"), 0), 0u) << firstLine;
        } else {
            // The first line, a's, meets the closed pipe: b and c are not started.
            EXPECT_EQ(WEXITSTATUS(status), 1) << said;
            EXPECT_NE(said.find("zetconv: stopped; not started: " + inputs[1] + " and " + inputs[2]), std::string::npos)
                << said;
        }
        std::vector<std::string> expected = {"reference"};
        for (const std::string& name : names) expected.push_back(name + ".zet");
        bool missingOne = false;
        for (std::size_t k = 0; k < names.size(); ++k) {
            for (const std::string& extension : extensions) {
                const fs::path output = folder / (names[k] + extension);
                if (!fs::exists(output)) {
                    missingOne = true;
                    continue;
                }
                EXPECT_FALSE(missingOne) << output << ": written after an output left out";
                const std::vector<std::byte> bytes = zet::testing::readFile(output.string());
                const std::vector<std::byte> whole = zet::testing::readFile((reference / (names[k] + extension)).string());
                // A database records when it was made: its length then.
                if (extension == ".mdb") {
                    EXPECT_EQ(bytes.size(), whole.size()) << output;
                } else {
                    EXPECT_EQ(bytes, whole) << output;
                }
                expected.push_back(names[k] + extension);
            }
            // What a's line and b's need: both whole before the pipe is met.
            if (k <= (c.readsFirstLine ? 1u : 0u)) {
                EXPECT_FALSE(missingOne) << names[k];
            }
        }
        EXPECT_EQ(namesBesides(folder, expected), std::vector<std::string>{}) << said;
    }
}

// A subfolder this user may not read: named with the reason, the others'
// recordings converted, exit status 1. Root reads every folder, so as root
// zetconv runs as "nobody" (setpriv), over files it may read.
TEST_F(ZetconvTest, AnUnreadableSubfolderIsNamed) {
    fs::create_directories(folder / "in" / "locked");
    const std::string readable = recording("in/a.zet", 0, 1);
    recording("in/locked/b.zet", 0, 1);
    fs::permissions(folder / "in" / "locked", fs::perms::none);
    std::string as;
    if (::geteuid() == 0) {
        if (runShell("command -v setpriv").status != 0) GTEST_SKIP() << "running as root without setpriv";
        as = "setpriv --reuid=nobody --regid=nogroup --clear-groups ";
        fs::permissions(folder, fs::perms::all);
    }
    const Outcome outcome = runShell(as + "env LANGUAGE=en " + ZETCONV_PATH + " " + (folder / "in").string());
    fs::permissions(folder / "in" / "locked", fs::perms::owner_all);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "zetconv: " + (folder / "in" / "locked").string() +
                               ": cannot read the folder: Permission denied\n" + readable +
                               ": kind 0x00000000, 2 channels, 1 records, 2024-03-01 08:00:00.250 .. 2024-03-01 "
                               "08:00:00.250, max: Глубина 0.00 м, Давление устьевое 0.00 bar; no output chosen: add "
                               "one of --6110, --mdb, --log, --svg, --pdf, --xlsx\n");
}

// A folder that no one may write in, not even the superuser: the recording's
// folder bound read-only over itself in a mount namespace of its own
// (`unshare -rm`: a user namespace maps this user to root there), and
// zetconv run inside it.
TEST_F(ZetconvTest, AReadOnlyFolderPointsToTheOutputFolder) {
    fs::create_directories(folder / "ro");
    const std::string input = recording("ro/a.zet", 0, 2);
    const fs::path out = folder / "out";
    fs::create_directories(out);
    const std::string readOnly = (folder / "ro").string();
    const std::string mount = "unshare -rm sh -c 'mount --bind -o ro \"$0\" \"$0\" && ";
    const Outcome probe = runShell(mount + "! touch \"$0/probe\"' '" + readOnly + "'");
    if (probe.status != 0)
        GTEST_SKIP() << "no read-only bind mount here (unshare -rm needs user and mount namespaces): " << probe.out;
    const auto inReadOnly = [&](const std::string& arguments) {
        return runShell(mount + "LANGUAGE=en exec \"$@\"' '" + readOnly + "' " + ZETCONV_PATH + " " + arguments);
    };

    Outcome outcome = inReadOnly("--6110 --log " + input);
    EXPECT_EQ(outcome.status, 1) << outcome.out;
    EXPECT_EQ(outcome.out, "zetconv: " + zet::ChangeFileExt(input, ".6110") +
                               ": cannot create the file: Read-only file system; " + zet::ChangeFileExt(input, ".6110") +
                               " and " + zet::ChangeFileExt(input, ".log") + " not written; the folder " + readOnly +
                               " cannot be written (read-only or no permission): use --output-dir DIR\n");
    EXPECT_FALSE(fs::exists(folder / "ro" / "a.6110"));

    outcome = inReadOnly("--6110 --log -o " + out.string() + " " + input);
    EXPECT_EQ(outcome.status, 0) << outcome.out;
    EXPECT_EQ(outcome.out, (out / "a.6110").string() + ", " + (out / "a.log").string() + "\n");
}

}  // namespace
