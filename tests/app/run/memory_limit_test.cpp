// A recording converts with every output under an address-space limit of
// about one and a half times its size (on top of what the process already
// had mapped), and gives the same outputs as a run without a limit. The
// limited run happens in a forked child so that the limit binds it alone.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>

#include "app/run/conversion_run.h"
#include "base/error.h"
#include "support/synthetic_recording.h"
#include "support/test_host.h"

namespace zet {
namespace {

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kUnderAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kUnderAddressSanitizer = true;
#else
constexpr bool kUnderAddressSanitizer = false;
#endif
#else
constexpr bool kUnderAddressSanitizer = false;
#endif

// The process's mapped address space now, from /proc/self/status.
std::uint64_t addressSpaceBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmSize:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
    return 0;
}

// Converts `input` with all outputs; returns a text naming what went wrong,
// empty when all went well.
std::string convertAll(const std::string& input) {
    testing::TestRun run;
    run.host.paths = {input};
    run.host.outputs = OutputChoices{OutputKind::olderRecorder, OutputKind::medco, OutputKind::cerberus};
    RecordingStore store;
    ConversionRun conversion(run.context, store, DateTimeFormats{"%d.%m.%Y", "%H:%M:%S"});
    try {
        conversion.run();
    } catch (const std::exception& error) {
        return error.what();
    }
    return {};
}

// An .mdb records when it was created (a Date/Time double in its catalog).
// Two databases written a moment apart may differ there and nowhere else:
// every differing byte must lie in eight bytes that read as a date between
// 2020 and 2100 in both files.
bool sameDatabaseBesidesCreationTime(const std::string& a, const std::string& b) {
    const std::vector<std::byte> x = testing::readFile(a);
    const std::vector<std::byte> y = testing::readFile(b);
    if (x.size() != y.size()) return false;
    const auto plausibleDate = [](const std::vector<std::byte>& bytes, std::size_t at) {
        double value;
        std::memcpy(&value, bytes.data() + at, sizeof value);
        return std::isfinite(value) && value > 43831.0 && value < 73051.0;  // 2020 .. 2100
    };
    for (std::size_t p = 0; p < x.size(); ++p) {
        if (x[p] == y[p]) continue;
        bool explained = false;
        for (std::size_t q = p >= 7 ? p - 7 : 0; q <= p && q + 8 <= x.size() && !explained; ++q)
            explained = plausibleDate(x, q) && plausibleDate(y, q);
        if (!explained) return false;
    }
    return true;
}

TEST(MemoryLimit, ConvertsUnderOneAndAHalfTimesTheRecordingsSize) {
    if (kUnderAddressSanitizer) GTEST_SKIP() << "the sanitizer's shadow memory does not fit any limit";
    const fs::path folder = fs::temp_directory_path() / ("zet-memory-limit-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "free");
    fs::create_directories(folder / "limited");
    // 100,000 records of 64 channels: 27 MB, enough for the limit to bind
    // well above the process's own fixed needs.
    const std::vector<std::byte> recording = testing::makeLargeRecording(100000, 64);
    const double fileBytes = static_cast<double>(recording.size());
    testing::writeFile((folder / "free" / "big.zet").string(), recording);
    testing::writeFile((folder / "limited" / "big.zet").string(), recording);

    ASSERT_EQ(convertAll((folder / "free" / "big.zet").string()), "");

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const auto limit = static_cast<rlim_t>(static_cast<double>(addressSpaceBytes()) + 1.5 * fileBytes);
        const rlimit address{limit, limit};
        if (::setrlimit(RLIMIT_AS, &address) != 0) ::_exit(3);
        const std::string failure = convertAll((folder / "limited" / "big.zet").string());
        if (!failure.empty()) {
            std::fprintf(stderr, "under the limit: %s\n", failure.c_str());
            ::_exit(1);
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the limited run ended by a signal";
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the limited run failed";

    for (const char* extension : {".6110", ".log"})
        EXPECT_EQ(testing::readFile((folder / "limited" / "big").string() + extension),
                  testing::readFile((folder / "free" / "big").string() + extension))
            << extension;
    EXPECT_TRUE(sameDatabaseBesidesCreationTime((folder / "limited" / "big.mdb").string(),
                                                (folder / "free" / "big.mdb").string()));
    fs::remove_all(folder);
}

}  // namespace
}  // namespace zet
