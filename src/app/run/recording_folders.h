// Recordings named by files and folders: a folder stands for the .zet files
// in it and in its subfolders. zetconv's command line and the window's
// given files (command line, drop) both expand folders here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "recording/record_interval.h"

namespace zet {

// Whether the file name ends in ".zet", in any letter case.
bool hasRecordingExtension(std::string_view path) noexcept;

// `folder` and `name` joined by the platform's separator (none added when
// `folder` ends in one; `name` alone for an empty folder).
std::string joinPath(const std::string& folder, const std::string& name);

// The folder part of `path` without its last separator ("" for a bare name;
// a root, "/" or a drive's "C:\\", keeps its separator).
std::string folderOf(const std::string& path);

// The file name of `path`: what follows its last separator.
std::string fileNameOf(const std::string& path);

// Where the outputs of `input` are named from: the input itself, or with an
// output folder, the input's file name in that folder (ChangeFileExt then
// gives each output's path).
std::string outputBasePath(const std::string& input, const std::string& outputFolder);

// Where the outputs of a range of `base`'s recording are named from, so that
// they never take the names of the whole file's outputs: the base's name
// with the range's ends after it, "job.zet" to
// "job_2024-03-01_23-58-00--2024-03-02_00-02-30.zet" (an end given as a
// time of day alone without its date, "job_23-58-00--00-02-30.zet"; an end
// left out empty, "job_--2024-03-02_00-02-30.zet"). The whole file: `base`.
// The same rule for the windows and zetconv.
std::string rangedBasePath(const std::string& base, const TimeRange& range);

// The path with its extension replaced by `extension` (which includes the
// dot), or appended when the file name has none. The folder stays the same.
std::string ChangeFileExt(const std::string& path, const std::string& extension);

// A folder given that yielded no recording, or a folder under one that
// could not be read, and why.
struct FolderProblem {
    std::string folder;
    std::string reason;  // "no .zet recording in it or its subfolders", or why it could not be read
    int error = 0;       // the system's error code when it could not be read (native::listFolder)
    bool unreadable() const noexcept { return error != 0; }
};

struct ExpandedPaths {
    std::vector<std::string> paths;
    std::vector<FolderProblem> problems;
};

// The order a person expects of names: a run of digits compares as the
// number it writes ("запись 2" before "запись 10"), everything else without
// letter case (Cyrillic included); names equal that way by their bytes.
bool naturalNameBefore(std::string_view a, std::string_view b);
// Paths in that order name by name, so a folder's files stay together.
bool naturalPathBefore(std::string_view a, std::string_view b);

// What a walk down a folder of recordings meets, as it meets it.
class RecordingWalk {
public:
    virtual ~RecordingWalk() = default;
    // Asked before each folder is listed (the folder given first): false
    // ends the walk there, with nothing more found.
    virtual bool goOn(const std::string& folder) = 0;
    // A recording, in the order expandRecordingFolders lists them.
    virtual void found(std::string path) = 0;
};

// One path given, expanded as expandRecordingFolders expands it: anything
// but a folder is handed to `walk` as it stands; a folder is walked down,
// its recordings handed over one by one in their final order as each
// folder is listed (so a caller can show them while the walk goes on).
// Returns that path's problems once its walk has ended, as
// expandRecordingFolders names them; none when `walk` ended it early.
std::vector<FolderProblem> expandRecordingPath(const std::string& path, RecordingWalk& walk);

// Each path as it stands, except a folder, which is replaced by the .zet
// files (any letter case of the extension) in it and its subfolders, sorted
// by path: name by name from the folder down, each in natural order
// (naturalNameBefore), so a subfolder's files stay together. Links to
// folders are not followed. Every folder or subfolder that cannot be read
// is named in `problems` (in path order, after those of the folders before
// it), whatever else was found: a recording in it would otherwise be left
// out without a word. A folder that could be read whole and holds none adds
// nothing and is named there too.
ExpandedPaths expandRecordingFolders(const std::vector<std::string>& paths);

}  // namespace zet
