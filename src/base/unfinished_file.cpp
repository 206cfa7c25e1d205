// Unfinished files: their names, the look at the other unfinished files of
// the same output, and the steps into place; see unfinished_file.h.
#include "base/unfinished_file.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <random>
#include <string_view>
#include <utility>
#include <vector>

#include "base/folders.h"
#include "base/translation.h"

namespace zet {

namespace {

constexpr std::size_t kMaxNameBytes = 255;  // NAME_MAX; Windows' 255 UTF-16 units hold at least as much
constexpr std::string_view kTagStart = ".~";
constexpr std::size_t kTagDigits = 12;
constexpr std::string_view kEnd = ".partial";
constexpr std::size_t kAddedBytes = kTagStart.size() + kTagDigits + kEnd.size();
constexpr int kAttempts = 16;

std::mutex tagsLock;
std::deque<std::string> queuedTags;

std::uint64_t mixed(std::uint64_t x) noexcept {  // splitmix64's finish
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// 12 hex digits: random per process, then a count, mixed.
std::string nextTag() {
    {
        const std::lock_guard lock(tagsLock);
        if (!queuedTags.empty()) {
            std::string tag = std::move(queuedTags.front());
            queuedTags.pop_front();
            return tag;
        }
    }
    static const std::uint64_t seed = [] {
        std::uint64_t value = static_cast<std::uint64_t>(
            std::chrono::steady_clock::now().time_since_epoch().count());
        try {
            std::random_device device;
            value ^= (std::uint64_t{device()} << 32) ^ device();
        } catch (...) {
            // the clock alone, and the count below, keep names apart in a run
        }
        return value;
    }();
    static std::atomic<std::uint64_t> count{0};
    const std::uint64_t value = mixed(seed ^ mixed(++count));
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string tag(kTagDigits, '0');
    for (std::size_t k = 0; k < kTagDigits; ++k) tag[k] = kDigits[(value >> (4 * k)) & 0xF];
    return tag;
}

std::uint32_t digestOf(std::string_view name) noexcept {  // FNV-1a, letters' case ignored
    std::uint32_t hash = 2166136261u;
    for (const char c : name) {
        const unsigned char byte = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        hash = (hash ^ byte) * 16777619u;
    }
    return hash;
}

// The part of an unfinished name before its tag: the output's name, or
// where that would be too long, its start (cut between characters) and a
// digest of the whole.
std::string stemOf(const std::string& name) {
    if (name.size() + kAddedBytes <= kMaxNameBytes) return name;
    std::size_t keep = kMaxNameBytes - kAddedBytes - 9;
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
    char digest[10];
    static constexpr char kDigits[] = "0123456789abcdef";
    const std::uint32_t value = digestOf(name);
    digest[0] = '~';
    for (int k = 0; k < 8; ++k) digest[1 + k] = kDigits[(value >> (28 - 4 * k)) & 0xF];
    return name.substr(0, keep) + std::string(digest, 9);
}

bool isHexDigit(char c) noexcept { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// Whether `entry` is an unfinished name of the output whose stem is `stem`
// (any tag), letters compared as this system's names are.
bool isUnfinishedNameOf(const std::string& entry, const std::string& stem) {
    if (entry.size() != stem.size() + kAddedBytes) return false;
    if (!native::sameName(std::string_view(entry).substr(0, stem.size() + kTagStart.size()),
                          stem + std::string(kTagStart)))
        return false;
    const std::string_view tag = std::string_view(entry).substr(stem.size() + kTagStart.size(), kTagDigits);
    for (const char c : tag)
        if (!isHexDigit(c)) return false;
    return std::string_view(entry).substr(entry.size() - kEnd.size()) == kEnd;
}

// Whether a live run's unfinished file of the output whose stem is `stem`
// is in `folderPart` (other than `ownName`); removes those of ended runs.
bool anotherWriterOf(const std::string& folderPart, const std::string& stem, const std::string& ownName) {
    std::vector<std::string> names;
    native::listNamesStartingWith(folderPart.empty() ? std::string(".") : folderPart, stem, names);
    bool another = false;
    for (const std::string& entry : names) {
        if (entry == ownName || !isUnfinishedNameOf(entry, stem)) continue;
        if (native::removeIfEnded(folderPart + entry) == native::LeftoverState::live) another = true;
    }
    return another;
}

std::size_t nameStartOf(const std::string& path) noexcept {
    std::size_t nameStart = path.size();
    while (nameStart > 0 && !native::isPathSeparator(path[nameStart - 1])) --nameStart;
    return nameStart;
}

}  // namespace

std::string writtenByAnotherReason() { return std::string(tr("not written: it is being written by another conversion")); }

WrittenByAnotherConversion::WrittenByAnotherConversion(std::string path)
    : ConvertError(std::move(path), "", writtenByAnotherReason()) {}

void startOutputFile(UnfinishedFile& file, const std::string& finalPath, const UnfinishedStartTexts& texts) {
    if (native::pathKind(finalPath) == native::PathKind::folder) fail(finalPath, "", std::string(texts.folderInTheWay));
    switch (file.start(finalPath)) {
    case UnfinishedFile::Start::created:
        return;
    case UnfinishedFile::Start::writtenByAnother:
        throw WrittenByAnotherConversion(finalPath);
    case UnfinishedFile::Start::failed:
        break;
    }
    const int error = native::lastFileError();
    fail(finalPath, "", std::string(texts.cannotCreate) + ": " + systemErrorText(error));
}

bool isBeingWrittenByAnother(const std::string& finalPath) noexcept {
    try {
        const std::size_t nameStart = nameStartOf(finalPath);
        return anotherWriterOf(finalPath.substr(0, nameStart), stemOf(finalPath.substr(nameStart)), "");
    } catch (...) {
        return false;
    }
}

std::string UnfinishedFile::unfinishedName(const std::string& name, const std::string& tag) {
    return stemOf(name) + std::string(kTagStart) + tag + std::string(kEnd);
}

void UnfinishedFile::useTagsNext(std::initializer_list<const char*> tags) {
    const std::lock_guard lock(tagsLock);
    for (const char* tag : tags) queuedTags.emplace_back(tag);
}

UnfinishedFile::Start UnfinishedFile::start(const std::string& finalPath) noexcept {
    try {
        abandon();
        const std::size_t nameStart = nameStartOf(finalPath);
        const std::string folderPart = finalPath.substr(0, nameStart);
        const std::string stem = stemOf(finalPath.substr(nameStart));
        std::string ownName;
        for (int attempt = 0; attempt < kAttempts && file_ == native::kNoFile; ++attempt) {
            ownName = stem + std::string(kTagStart) + nextTag() + std::string(kEnd);
            file_ = native::createUnfinished(folderPart + ownName);
            if (file_ == native::kNoFile && !native::alreadyExists(native::lastFileError())) return Start::failed;
        }
        if (file_ == native::kNoFile) return Start::failed;
        path_ = folderPart + ownName;
        slot_ = native::enlistUnfinished(file_, path_);

        // The others of this output, looked at once this one is there: of
        // two runs, the later always sees the earlier.
        const bool another = anotherWriterOf(folderPart, stem, ownName);
        if (another) {
            abandon();
            return Start::writtenByAnother;
        }
        return Start::created;
    } catch (...) {
        abandon();
        native::setLastFileError(native::outOfMemoryError());
        return Start::failed;
    }
}

bool UnfinishedFile::makeDurable(const std::string& finalPath) noexcept {
    if (durable_) return true;
    const native::FileHandle file = file_ != native::kNoFile ? file_ : hold_;
    if (file == native::kNoFile) return true;
    if (native::pathKind(finalPath) == native::PathKind::missing && !native::isRemovableOrRemote(finalPath))
        return true;  // nothing earlier to lose: looked at again at the move
    if (!native::flushToDisk(file)) return false;
    durable_ = true;
    return true;
}

bool UnfinishedFile::close() noexcept {
    if (file_ == native::kNoFile) return true;
    // Held by a second handle, the file stays this run's own (locked) until
    // it has moved; on Windows the hold is the handle that moves it.
    const native::FileHandle hold = native::holdOpen(file_);
    if (hold != native::kNoFile) {
        const int slot = native::enlistUnfinished(hold, path_);
        native::unfinishedHandleEnds(slot_);
        native::dropUnfinished(slot_);
        slot_ = slot;
        hold_ = hold;
    } else {
        native::unfinishedHandleEnds(slot_);
    }
    const native::FileHandle file = std::exchange(file_, native::kNoFile);
    return native::closeFile(file);
}

bool UnfinishedFile::openToOthers() noexcept {
    const bool closed = close();
    if (!native::holdLetsOthersWrite() && hold_ != native::kNoFile) {
        native::unfinishedHandleEnds(slot_);
        native::closeFile(std::exchange(hold_, native::kNoFile));
    }
    return closed;
}

bool UnfinishedFile::moveIntoPlace(const std::string& finalPath) noexcept {
    if (path_.empty()) {
        native::setLastFileError(native::notFoundError());
        return false;
    }
    if (!makeDurable(finalPath)) return false;
    if (file_ != native::kNoFile && !close()) return false;
    native::unfinishedHandleEnds(slot_);
    if (!native::moveHeldIntoPlace(std::exchange(hold_, native::kNoFile), path_, finalPath)) return false;
    if (durable_) native::flushFolderOf(finalPath);
    native::dropUnfinished(std::exchange(slot_, -1));
    path_.clear();
    return true;
}

void UnfinishedFile::abandon() noexcept {
    native::unfinishedHandleEnds(slot_);
    if (file_ != native::kNoFile) native::closeFile(std::exchange(file_, native::kNoFile));
    if (hold_ != native::kNoFile) native::closeFile(std::exchange(hold_, native::kNoFile));
    if (!path_.empty()) native::removeFile(path_);
    native::dropUnfinished(std::exchange(slot_, -1));
    path_.clear();
    durable_ = false;
}

}  // namespace zet
