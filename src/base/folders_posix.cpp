// Folders on Linux; see folders.h.
#include "base/folders.h"

#include <algorithm>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/file_faults.h"

namespace zet::native {

// Answers questions about folders through the system's own calls and works out typed paths purely
// as text. Both listing functions clear errno before each readdir, because its null return means
// either the end or a failure, and return what errno holds after the loop. Names go onto the end
// of the caller's vector, so those read before an error stay there.
char preferredSeparator() noexcept { return '/'; }

bool isFolder(const std::string& path) noexcept {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

int listFolder(const std::string& folder, std::vector<FolderEntry>& entries) {
    if (faults::failsByRule(FileOperation::open, folder)) return lastFileError();
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return errno;
    const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + '/';
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        FolderEntry found{name, FolderEntry::Kind::other};
        struct stat info {};
        // What the entry is, a link followed: only a link to a folder is
        // left out of the walk.
        struct stat own {};
        // lstat sees the link itself, so a link to a folder fails every test here and stays
        // `other`. An entry that cannot be looked at is still listed, also as `other`.
        if (::lstat((prefix + name).c_str(), &own) == 0) {
            if (S_ISDIR(own.st_mode)) {
                found.kind = FolderEntry::Kind::folder;
            } else if (S_ISREG(own.st_mode)) {
                found.kind = FolderEntry::Kind::file;
            } else if (S_ISLNK(own.st_mode) && ::stat((prefix + name).c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
                found.kind = FolderEntry::Kind::file;
            }
        }
        entries.push_back(std::move(found));
        // A failed lstat or stat, as on a dangling link, leaves errno set; uncleared, it would
        // pass for a failure of readdir.
        errno = 0;
    }
    // Taken before closedir, which may change errno.
    const int error = errno;
    ::closedir(dir);
    return error;
}

int listNamesStartingWith(const std::string& folder, const std::string& prefix, std::vector<std::string>& names) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return errno;
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        // An empty prefix matches every name, "." and ".." included.
        if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) == 0) names.emplace_back(entry->d_name);
        errno = 0;
    }
    const int error = errno;
    ::closedir(dir);
    return error;
}

bool sameName(std::string_view a, std::string_view b) noexcept { return a == b; }

bool canCreateFilesIn(const std::string& folder) noexcept {
    // access() answers for this process: a read-only file system says no
    // even to the superuser, whom permission bits do not stop.
    return ::access(folder.empty() ? "." : folder.c_str(), W_OK | X_OK) == 0;
}

bool isThrowAwayFolder(const std::string&) noexcept { return false; }

std::string longNames(const std::string& path) { return path; }

std::string pathAgainstFolder(const std::string& typed, const std::string& folder) {
    if (typed.empty() || folder.empty() || typed.front() == '/') return typed;
    // Lexically: a link in the folder keeps its own name.
    std::vector<std::string> parts;
    std::string joined = folder + "/" + typed;
    std::size_t start = 0;
    // Without a further "/", `end` becomes the size, so the last part is taken and the next
    // `start` ends the loop.
    while (start <= joined.size()) {
        const std::size_t end = std::min(joined.find('/', start), joined.size());
        const std::string part = joined.substr(start, end - start);
        if (part == "..") {
            // "/rec/a" with "../b.zet" gives "/rec/b.zet". At the root ".." is dropped; a relative
            // folder keeps it, so "a" with "../../b" gives "../b".
            if (!parts.empty() && parts.back() != "..") parts.pop_back();
            else if (folder.front() != '/') parts.push_back(part);
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string result = folder.front() == '/' ? "/" : "";
    for (std::size_t i = 0; i < parts.size(); ++i) result += (i > 0 ? "/" : "") + parts[i];
    // Empty only when a relative folder cancels out, as "a" with "..".
    return result.empty() ? std::string(".") : result;
}

}  // namespace zet::native
