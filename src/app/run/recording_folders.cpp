// Folders of recordings; see recording_folders.h.
#include "app/run/recording_folders.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <vector>

#include "app/preview/chart_axes.h"
#include "base/error.h"
#include "base/folders.h"
#include "base/native_file.h"
#include "base/translation.h"
#include "base/upper_case.h"

namespace zet {

// Turns a mix of file and folder paths into a list of recordings, with helpers that split and join
// paths. Each folder is walked, its files are filtered by extension and sorted, and they take the
// folder's place among the given paths; a folder without matches becomes a problem entry instead.
// Paths that are not folders pass through whatever their extension.
bool hasRecordingExtension(std::string_view path) noexcept {
    if (path.size() < 4) return false;
    const std::string_view ending = path.substr(path.size() - 4);
    // Folds only A to Z, so the answer does not depend on the locale.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return ending[0] == '.' && lower(ending[1]) == 'z' && lower(ending[2]) == 'e' && lower(ending[3]) == 't';
}

std::string joinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (native::isPathSeparator(folder.back())) return folder + name;
    return folder + native::preferredSeparator() + name;
}

namespace {

// The index just past the last separator: 5 for "a/bc/x", 0 without a separator, and the path's
// length when it ends in one, which makes the file name empty.
std::size_t nameStartOf(const std::string& path) {
    std::size_t nameStart = path.size();
    while (nameStart > 0 && !native::isPathSeparator(path[nameStart - 1])) --nameStart;
    return nameStart;
}

}  // namespace

std::string folderOf(const std::string& path) {
    const std::size_t nameStart = nameStartOf(path);
    if (nameStart == 0) return {};
    // Steps over the whole run of separators before the name, so "a//b" gives "a".
    std::size_t end = nameStart - 1;
    while (end > 0 && native::isPathSeparator(path[end - 1])) --end;
    // Only separators stand before the name, so one is kept: "/x" gives "/", not the empty text
    // that means a bare name.
    if (end == 0) return path.substr(0, 1);
    // "C:" alone names the drive's current folder, not its root.
    if (end == 2 && path[1] == ':' && native::isPathSeparator(path[2])) return path.substr(0, 3);
    return path.substr(0, end);
}

std::string fileNameOf(const std::string& path) { return path.substr(nameStartOf(path)); }

std::string ChangeFileExt(const std::string& path, const std::string& extension) {
    std::size_t nameStart = path.size();
    while (nameStart > 0 && !native::isPathSeparator(path[nameStart - 1])) --nameStart;
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || dot < nameStart) return path + extension;
    return path.substr(0, dot) + extension;
}

std::string outputBasePath(const std::string& input, const std::string& outputFolder) {
    if (outputFolder.empty()) return input;
    return joinPath(outputFolder, fileNameOf(input));
}

namespace {

// A range's end in a file name: "2024-03-01_23-58-00", "23-58-00" for a
// time of day alone; no colon, which Windows refuses in a name.
std::string endInName(const std::optional<std::int64_t>& at, bool timeOfDay) {
    if (!at) return {};
    const std::int64_t ms = ((*at % kMsPerDay) + kMsPerDay) % kMsPerDay;
    char time[16];
    std::snprintf(time, sizeof time, "%02d-%02d-%02d", int(ms / 3'600'000), int(ms / 60'000 % 60),
                  int(ms / 1000 % 60));
    if (timeOfDay) return time;
    const preview::CivilTime day = preview::civilTime(*at);
    char date[24];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d_", day.year, day.month, day.day);
    return std::string(date) + time;
}

}  // namespace

std::string rangedBasePath(const std::string& base, const TimeRange& range) {
    if (range.whole()) return base;
    const std::string suffix =
        "_" + endInName(range.from, range.fromTimeOfDay) + "--" + endInName(range.to, range.toTimeOfDay);
    // The suffix goes before the extension, which stays the last one.
    const std::size_t nameStart = base.size() - fileNameOf(base).size();
    const std::size_t dot = base.find_last_of('.');
    if (dot == std::string::npos || dot < nameStart) return base + suffix;
    return base.substr(0, dot) + suffix + base.substr(dot);
}

namespace {

// A name as UTF-16 units, upper-cased, for comparing without letter case. A
// byte that is not part of valid UTF-8 becomes a unit of its own above every
// character's, so that such names still sort, and the same way every time.
std::u16string foldedUnits(std::string_view name) {
    std::u16string units;
    units.reserve(name.size());
    for (std::size_t i = 0; i < name.size();) {
        const auto byte = static_cast<unsigned char>(name[i]);
        std::size_t length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3 : (byte >> 3) == 0x1E ? 4 : 0;
        char32_t point = length == 1 ? byte : length == 2 ? byte & 0x1Fu : length == 3 ? byte & 0x0Fu : byte & 0x07u;
        bool valid = length != 0 && i + length <= name.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(name[i + k]);
            valid = (next & 0xC0) == 0x80;
            point = (point << 6) | (next & 0x3Fu);
        }
        if (!valid) {
            units.push_back(char16_t(0xFF00 + byte));
            ++i;
            continue;
        }
        if (point < 0x10000) {
            units.push_back(char16_t(point));
        } else {
            point -= 0x10000;
            units.push_back(char16_t(0xD800 + (point >> 10)));
            units.push_back(char16_t(0xDC00 + (point & 0x3FF)));
        }
        i += length;
    }
    upperCaseUnits(units);
    return units;
}

bool isDigit(char16_t unit) { return unit >= u'0' && unit <= u'9'; }

// <0, 0 or >0 as `a` sorts before, with or after `b`: a run of digits
// against a run of digits by the number it writes, all else unit by unit
// without letter case.
int compareNaturally(const std::u16string& a, const std::u16string& b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            while (i < a.size() && a[i] == u'0') ++i;
            while (j < b.size() && b[j] == u'0') ++j;
            std::size_t endA = i;
            std::size_t endB = j;
            while (endA < a.size() && isDigit(a[endA])) ++endA;
            while (endB < b.size() && isDigit(b[endB])) ++endB;
            if (endA - i != endB - j) return endA - i < endB - j ? -1 : 1;
            for (; i < endA; ++i, ++j) {
                if (a[i] != b[j]) return a[i] < b[j] ? -1 : 1;
            }
            continue;
        }
        if (a[i] != b[j]) return a[i] < b[j] ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

std::vector<std::string_view> namesOf(std::string_view path) {
    std::vector<std::string_view> names;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || native::isPathSeparator(path[i])) {
            names.push_back(path.substr(start, i - start));
            start = i + 1;
        }
    }
    return names;
}

}  // namespace

bool naturalNameBefore(std::string_view a, std::string_view b) {
    const int order = compareNaturally(foldedUnits(a), foldedUnits(b));
    // Names that differ only in letter case or leading zeros keep one
    // order: that of their bytes.
    return order != 0 ? order < 0 : a < b;
}

bool naturalPathBefore(std::string_view a, std::string_view b) {
    const std::vector<std::string_view> namesA = namesOf(a);
    const std::vector<std::string_view> namesB = namesOf(b);
    for (std::size_t i = 0; i < namesA.size() && i < namesB.size(); ++i) {
        if (namesA[i] == namesB[i]) continue;
        return naturalNameBefore(namesA[i], namesB[i]);
    }
    return namesA.size() < namesB.size();
}

namespace {

// The recordings under `folder`, handed to `walk` in path order as each
// folder is listed, and the folders under it (itself included) that could
// not be read, also in path order. The walk goes down one folder at a time
// with the folder's names sorted (naturalNameBefore), so a folder's
// recordings and those of its subfolders come out exactly as sorting all of
// them by path (naturalPathBefore) would put them, and none has to wait for
// the whole tree. False when `walk` ended it.
bool collectRecordings(const std::string& folder, RecordingWalk& walk, std::vector<FolderProblem>& unreadable) {
    struct Listed {
        std::string folder;
        std::vector<native::FolderEntry> entries;  // the recordings and the subfolders, in natural order
        std::size_t next = 0;
    };
    std::vector<Listed> open;
    const auto enter = [&](std::string current) {
        if (!walk.goOn(current)) return false;
        Listed listed{std::move(current), {}, 0};
        if (const int error = native::listFolder(listed.folder, listed.entries); error != 0)
            unreadable.push_back({listed.folder, trf("cannot read the folder: %1", {systemErrorText(error)}), error});
        // What a failed listing did bring is walked all the same.
        std::erase_if(listed.entries, [](const native::FolderEntry& entry) {
            return entry.kind == native::FolderEntry::Kind::other ||
                   (entry.kind == native::FolderEntry::Kind::file && !hasRecordingExtension(entry.name));
        });
        std::sort(listed.entries.begin(), listed.entries.end(),
                  [](const native::FolderEntry& a, const native::FolderEntry& b) {
                      return naturalNameBefore(a.name, b.name);
                  });
        open.push_back(std::move(listed));
        return true;
    };
    if (!enter(folder)) return false;
    while (!open.empty()) {
        Listed& top = open.back();
        if (top.next == top.entries.size()) {
            open.pop_back();
            continue;
        }
        const native::FolderEntry& entry = top.entries[top.next++];
        std::string path = joinPath(top.folder, entry.name);
        // `top` may move once a subfolder is entered: nothing of it is used after.
        if (entry.kind == native::FolderEntry::Kind::folder) {
            if (!enter(std::move(path))) return false;
        } else {
            walk.found(std::move(path));
        }
    }
    return true;
}

// Counts what it hands on, to tell a folder with no recording.
class CountingWalk final : public RecordingWalk {
public:
    explicit CountingWalk(RecordingWalk& inner) : inner_(inner) {}
    bool goOn(const std::string& folder) override { return inner_.goOn(folder); }
    void found(std::string path) override {
        ++count;
        inner_.found(std::move(path));
    }
    std::size_t count = 0;

private:
    RecordingWalk& inner_;
};

class Collecting final : public RecordingWalk {
public:
    explicit Collecting(std::vector<std::string>& paths) : paths_(paths) {}
    bool goOn(const std::string&) override { return true; }
    void found(std::string path) override { paths_.push_back(std::move(path)); }

private:
    std::vector<std::string>& paths_;
};

}  // namespace

std::vector<FolderProblem> expandRecordingPath(const std::string& path, RecordingWalk& walk) {
    if (!native::isFolder(path)) {
        walk.found(path);
        return {};
    }
    CountingWalk counting(walk);
    std::vector<FolderProblem> problems;
    if (!collectRecordings(path, counting, problems)) return {};
    if (counting.count == 0 && problems.empty())
        problems.push_back({path, std::string(tr("no .zet recording in this folder or its subfolders"))});
    return problems;
}

ExpandedPaths expandRecordingFolders(const std::vector<std::string>& paths) {
    ExpandedPaths expanded;
    Collecting collecting(expanded.paths);
    for (const std::string& path : paths) {
        std::vector<FolderProblem> problems = expandRecordingPath(path, collecting);
        expanded.problems.insert(expanded.problems.end(), std::make_move_iterator(problems.begin()),
                                 std::make_move_iterator(problems.end()));
    }
    return expanded;
}

}  // namespace zet
