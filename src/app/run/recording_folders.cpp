// Folders of recordings; see recording_folders.h.
#include "app/run/recording_folders.h"

#include <algorithm>

#include "base/error.h"
#include "base/folders.h"
#include "base/native_file.h"
#include "base/translation.h"

namespace zet {

bool hasRecordingExtension(std::string_view path) noexcept {
    if (path.size() < 4) return false;
    const std::string_view ending = path.substr(path.size() - 4);
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return ending[0] == '.' && lower(ending[1]) == 'z' && lower(ending[2]) == 'e' && lower(ending[3]) == 't';
}

std::string joinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (native::isPathSeparator(folder.back())) return folder + name;
    return folder + native::preferredSeparator() + name;
}

namespace {

std::size_t nameStartOf(const std::string& path) {
    std::size_t nameStart = path.size();
    while (nameStart > 0 && !native::isPathSeparator(path[nameStart - 1])) --nameStart;
    return nameStart;
}

}  // namespace

std::string folderOf(const std::string& path) {
    const std::size_t nameStart = nameStartOf(path);
    if (nameStart == 0) return {};
    std::size_t end = nameStart - 1;
    while (end > 0 && native::isPathSeparator(path[end - 1])) --end;
    if (end == 0) return path.substr(0, 1);
    // "C:" alone names the drive's current folder, not its root.
    if (end == 2 && path[1] == ':' && native::isPathSeparator(path[2])) return path.substr(0, 3);
    return path.substr(0, end);
}

std::string fileNameOf(const std::string& path) { return path.substr(nameStartOf(path)); }

std::string outputBasePath(const std::string& input, const std::string& outputFolder) {
    if (outputFolder.empty()) return input;
    return joinPath(outputFolder, fileNameOf(input));
}

namespace {

// Path order name by name: a separator sorts before every other byte.
bool pathBefore(const std::string& a, const std::string& b) {
    const auto rank = [](char c) {
        return native::isPathSeparator(c) ? 0u : unsigned(static_cast<unsigned char>(c)) + 1u;
    };
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [&](char x, char y) { return rank(x) < rank(y); });
}

// The recordings under `folder`, unsorted, and the folders under it
// (itself included) that could not be read.
void collectRecordings(const std::string& folder, std::vector<std::string>& found,
                       std::vector<FolderProblem>& unreadable) {
    std::vector<std::string> pending{folder};
    while (!pending.empty()) {
        const std::string current = std::move(pending.back());
        pending.pop_back();
        std::vector<native::FolderEntry> entries;
        if (const int error = native::listFolder(current, entries); error != 0)
            unreadable.push_back({current, trf("cannot read the folder: %1", {systemErrorText(error)}), error});
        for (const native::FolderEntry& entry : entries) {
            const std::string path = joinPath(current, entry.name);
            if (entry.kind == native::FolderEntry::Kind::folder) {
                pending.push_back(path);
            } else if (entry.kind == native::FolderEntry::Kind::file && hasRecordingExtension(entry.name)) {
                found.push_back(path);
            }
        }
    }
}

}  // namespace

ExpandedPaths expandRecordingFolders(const std::vector<std::string>& paths) {
    ExpandedPaths expanded;
    for (const std::string& path : paths) {
        if (!native::isFolder(path)) {
            expanded.paths.push_back(path);
            continue;
        }
        std::vector<std::string> found;
        std::vector<FolderProblem> unreadable;
        collectRecordings(path, found, unreadable);
        std::sort(unreadable.begin(), unreadable.end(),
                  [](const FolderProblem& a, const FolderProblem& b) { return pathBefore(a.folder, b.folder); });
        expanded.problems.insert(expanded.problems.end(), unreadable.begin(), unreadable.end());
        if (found.empty()) {
            if (unreadable.empty())
                expanded.problems.push_back({path, std::string(tr("no .zet recording in this folder or its subfolders"))});
            continue;
        }
        std::sort(found.begin(), found.end(), pathBefore);
        expanded.paths.insert(expanded.paths.end(), found.begin(), found.end());
    }
    return expanded;
}

}  // namespace zet
