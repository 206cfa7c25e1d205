// A recording whose folder takes no new file (a read-only card or share):
// the window asks once per run for a folder for the results and writes
// there; cancelled, those files fail as they would beside their recording.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/run/conversion_run.h"
#include "app/run/recording_folders.h"
#include "app/window/window_model.h"
#include "base/file_faults.h"
#include "base/folders.h"
#include "base/native_file.h"
#include "fake_shell.h"
#include "support/scratch_folder.h"
#include "support/synthetic_recording.h"

namespace zet {
namespace {

namespace fs = std::filesystem;

class OutputFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = testing::freshScratchFolder("zet-output-folder-", fs::temp_directory_path());
        for (const char* sub : {"card", "card2", "disk", "results"}) fs::create_directories(folder / sub);
        shell.outputs.set(OutputKind::cerberus);
        model.attach();
        // "card" and "card2" stand for read-only media.
        model.setFolderWritable([this](const std::string& path) { return readOnly.count(path) == 0; });
        readOnly = {(folder / "card").string(), (folder / "card2").string()};
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string recording(const std::string& name) {
        testing::RecordingBuilder builder;
        builder.addChannel(4, u"Глубина");
        for (int k = 0; k < 3; ++k) builder.addRecord(testing::stampOf(2024, 3, 1, 8, 0, k), {k});
        const std::string path = (folder / name).string();
        testing::writeFile(path, builder.image());
        return path;
    }

    fs::path folder;
    std::set<std::string> readOnly;
    FakeShell shell;
    WindowModel model{shell, DateTimeFormats{"%d.%m.%Y", "%H:%M:%S"}};
};

TEST_F(OutputFolderTest, AskedOncePerRunAndWrittenThere) {
    const std::string a = recording("card/a.zet");
    const std::string b = recording("disk/b.zet");
    const std::string c = recording("card2/c.zet");
    shell.folderAnswer = (folder / "results").string();
    model.filesChosen({a, b, c});
    model.start();
    EXPECT_TRUE(shell.errors.empty()) << shell.errors.front();
    // Asked at the first recording that needs it, near it; not again.
    EXPECT_EQ(shell.folderQuestions, std::vector<std::string>{(folder / "card").string()});
    EXPECT_TRUE(fs::exists(folder / "results" / "a.log"));
    EXPECT_TRUE(fs::exists(folder / "disk" / "b.log"));
    EXPECT_TRUE(fs::exists(folder / "results" / "c.log"));
    EXPECT_EQ(shell.results.at(0), (folder / "results" / "a.log").string());

    // The next run asks again.
    model.start();
    EXPECT_EQ(shell.folderQuestions.size(), 2u);
}

TEST_F(OutputFolderTest, CancelledTheFilesFailAndTheRunGoesOn) {
    const std::string a = recording("disk/a.zet");
    const std::string b = recording("card/b.zet");
    const std::string c = recording("card2/c.zet");
    const std::string d = recording("disk/d.zet");
    model.filesChosen({a, b, c, d});
    shell.folderAnswer.clear();
    // The cards refuse every new file, as write-protected ones do.
    const std::string card = (folder / "card").string();
    const std::string card2 = (folder / "card2").string();
    const native::FileFaultScope writeProtected([&](const native::FileCall& call) {
        const auto under = [&](const std::string& at) {
            return call.path.size() > at.size() && call.path.rfind(at, 0) == 0 &&
                   native::isPathSeparator(call.path[at.size()]);
        };
        const bool onACard = under(card) || under(card2);
        return call.operation == native::FileOperation::create && onACard
                   ? native::FileFault::failWith(native::systemErrorOf(native::FailureKind::accessDenied))
                   : native::FileFault::none();
    });
    model.start();
    EXPECT_EQ(shell.folderQuestions, std::vector<std::string>{card});
    EXPECT_TRUE(fs::exists(folder / "disk" / "a.log"));
    EXPECT_TRUE(fs::exists(folder / "disk" / "d.log"));
    // Each failed row names the output and the reason; one message counts them.
    EXPECT_EQ(shell.results.at(1).rfind("ошибка: " + ChangeFileExt(b, ".log") + ": cannot create the file", 0), 0u)
        << shell.results.at(1);
    EXPECT_EQ(shell.results.at(2).rfind("ошибка: " + ChangeFileExt(c, ".log") + ": cannot create the file", 0), 0u)
        << shell.results.at(2);
    ASSERT_EQ(shell.errors.size(), 1u);
    EXPECT_EQ(shell.errors[0].rfind("Не удалось преобразовать 2 файла из 4", 0), 0u) << shell.errors[0];
    EXPECT_FALSE(fs::exists(folder / "card" / "b.log"));
    EXPECT_FALSE(fs::exists(folder / "card2" / "c.log"));
    EXPECT_EQ(model.state(), WindowModel::State::Idle);
}

// A folder set on purpose takes every recording's outputs until cleared;
// the chooser refuses a folder that takes no file and asks again.
TEST_F(OutputFolderTest, SetOnPurposeShownUsedAndCleared) {
    const std::string a = recording("disk/a.zet");
    const std::string b = recording("card/b.zet");
    model.filesChosen({a, b});
    const std::string results = (folder / "results").string();
    const std::string card = (folder / "card").string();

    // Cancelled: nothing changes.
    shell.folderAnswer.clear();
    EXPECT_FALSE(model.chooseOutputFolder());
    EXPECT_EQ(model.outputFolder(), "");
    EXPECT_TRUE(shell.errors.empty());

    // A read-only card is refused and said why; the next answer is taken.
    shell.folderAnswers = {card};
    shell.folderAnswer = results;
    EXPECT_TRUE(model.chooseOutputFolder());
    ASSERT_EQ(shell.errors.size(), 1u);
    EXPECT_EQ(shell.errors[0], "В папку " + card + " нельзя записать: носитель только для чтения или нет прав на "
                               "запись. Выберите другую папку.");
    EXPECT_EQ(model.outputFolder(), results);
    EXPECT_EQ(shell.outputFolderShown, results);
    EXPECT_EQ(WindowModel::resultColumnTitle(results), "Результат — в папку " + results);
    EXPECT_EQ(WindowModel::resultColumnTitle(""), "Результат");

    const std::size_t questions = shell.folderQuestions.size();
    model.start();
    EXPECT_EQ(shell.folderQuestions.size(), questions);  // the card's recording asks for nothing now
    EXPECT_EQ(shell.results.at(0), (folder / "results" / "a.log").string());
    EXPECT_EQ(shell.results.at(1), (folder / "results" / "b.log").string());
    EXPECT_FALSE(fs::exists(folder / "disk" / "a.log"));

    // Cleared: beside each recording again (the card's asks once more).
    model.clearOutputFolder();
    EXPECT_EQ(model.outputFolder(), "");
    EXPECT_EQ(shell.outputFolderShown, "");
    shell.folderAnswer = results;
    model.start();
    EXPECT_TRUE(fs::exists(folder / "disk" / "a.log"));
    EXPECT_EQ(shell.folderQuestions.size(), questions + 1);
}

}  // namespace
}  // namespace zet
