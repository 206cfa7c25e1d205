// A scratch folder whose name is Cyrillic with blanks, and a recording
// converted in it: what the platform tests share.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/run/conversion_run.h"
#include "support/scratch_folder.h"
#include "support/synthetic_recording.h"
#include "support/test_host.h"

namespace zet::testing {

// UTF-8 path text <-> std::filesystem::path, the same on both platforms.
inline std::filesystem::path fsPath(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}
inline std::string utf8Path(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

class CyrillicFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        folder = utf8Path(std::filesystem::temp_directory_path()) + "/Папка ЗЕТ с пробелами " + test + "-" +
                 zet::testing::runNumber();
        std::filesystem::remove_all(fsPath(folder));
        std::filesystem::create_directories(fsPath(folder));
    }
    void TearDown() override { std::filesystem::remove_all(fsPath(folder)); }

    // Writes a small recording (three records, two channels) and lists it.
    std::string addRecording(const std::string& name) {
        RecordingBuilder builder;
        builder.addChannel(4, u"Глубина").addChannel(1, u"Давление устьевое");
        for (int k = 0; k < 3; ++k) builder.addRecord(stampOf(2024, 3, 1, 8, 0, k), {100 * k, -k});
        const std::string path = folder + "/" + name;
        writeFile(path, builder.image());
        run.host.paths.push_back(path);
        return path;
    }

    std::string folder;
    TestRun run;
    RecordingStore store;
    ConversionRun conversion{run.context, store, DateTimeFormats{"%d.%m.%Y", "%H:%M:%S"}};
};

}  // namespace zet::testing
