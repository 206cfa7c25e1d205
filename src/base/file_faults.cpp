// The installed fault rule, the calls it has seen and the paths of the
// files opened under it.
#include "base/file_faults.h"

#include <map>
#include <mutex>
#include <utility>

namespace zet::native {

namespace faults {

// Holds the pointer to the rule in force and, behind one mutex, the handle-to-path table and the
// call counts. A call on a handle is first turned into a path, then counted per operation and
// path, then put to the rule. FileFaultScope clears the counts before it publishes its rule, and
// its destructor puts the earlier rule back.
std::atomic<const FaultRule*> installedRule{nullptr};

namespace {

struct Calls {
    std::mutex mutex;
    std::map<FileHandle, std::string> paths;
    std::map<std::pair<FileOperation, std::string>, std::uint64_t> counts;
};

Calls& calls() {
    static Calls instance;
    return instance;
}

}  // namespace

FileFault ask(FileOperation operation, const std::string& path) noexcept {
    const FaultRule* rule = installedRule.load(std::memory_order_acquire);
    if (rule == nullptr || !*rule) return FileFault::none();
    try {
        std::uint64_t number = 0;
        {
            Calls& all = calls();
            const std::lock_guard lock(all.mutex);
            // A new key starts at zero, so the first call gets number 1.
            number = ++all.counts[{operation, path}];
        }
        // Runs with the mutex released, so a rule that makes file calls itself does not lock it
        // twice.
        return (*rule)(FileCall{operation, path, number});
    } catch (...) {
        return FileFault::none();
    }
}

FileFault ask(FileOperation operation, FileHandle file) noexcept {
    try {
        std::string path;
        {
            Calls& all = calls();
            const std::lock_guard lock(all.mutex);
            if (const auto found = all.paths.find(file); found != all.paths.end()) path = found->second;
        }
        return ask(operation, path);
    } catch (...) {
        return FileFault::none();
    }
}

void rememberPath(FileHandle file, const std::string& path) noexcept {
    try {
        Calls& all = calls();
        const std::lock_guard lock(all.mutex);
        all.paths[file] = path;
    } catch (...) {
        // The file's calls then go to the rule without a path.
    }
}

void forgetPath(FileHandle file) noexcept {
    try {
        Calls& all = calls();
        const std::lock_guard lock(all.mutex);
        all.paths.erase(file);
    } catch (...) {
    }
}

}  // namespace faults

FileFaultScope::FileFaultScope(FaultRule rule)
    : rule_(std::move(rule)), previous_(faults::installedRule.load(std::memory_order_acquire)) {
    {
        faults::Calls& all = faults::calls();
        const std::lock_guard lock(all.mutex);
        all.counts.clear();
    }
    faults::installedRule.store(&rule_, std::memory_order_release);
}

FileFaultScope::~FileFaultScope() {
    // Comes first so that later calls no longer load the address of rule_, which dies with this
    // scope.
    faults::installedRule.store(previous_, std::memory_order_release);
    faults::Calls& all = faults::calls();
    const std::lock_guard lock(all.mutex);
    all.counts.clear();
    // With no rule left, closing a file no longer removes its entry, and a reused handle would
    // find an old path. Under an outer rule the paths are still needed.
    if (previous_ == nullptr) all.paths.clear();
}

}  // namespace zet::native
