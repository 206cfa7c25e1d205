// The file an output is written into before it takes its name.
//
// Beside the output, under a name of this run's own:
// "NAME.EXT.~<12 hex digits>.partial" (NAME.EXT cut short, with a digest of
// the whole name, where the result would pass the 255 bytes a name may
// have, so that any output name that fits has an unfinished name that
// fits). It is created new and exclusive, never through a link, and marked
// as a live run's while open (native::createUnfinished). Creating one also
// looks at the other unfinished files of the same output: those of runs
// that have ended are removed; finding one of a live run, it gives up its
// own (writtenByAnother), so two conversions never write one output.
// (Two that start within the same instant may both give up: never both
// write.)
//
// Once written, the data are forced to the disk before the file replaces
// an earlier one at the output's name, or always on removable and network
// media (native::isRemovableOrRemote), and the folder after the move; on a
// local disk a file that replaces nothing is left to the system's own
// writing (a power cut then loses at most the new file, never an earlier
// one). Moving into place replaces whatever is at the output's name, a link
// included, and never writes through it.
//
// One thread uses an UnfinishedFile at a time (the writer, then the run at
// the output's turn); while it exists, removeUnfinishedOutputs() may remove
// its file from any thread. No function throws.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/native_file.h"

namespace zet {

// Another live conversion is writing the output at path(): it is refused
// (its earlier file, if any, is left to that conversion), and the other
// outputs of the recording may go on. The message: "PATH: not written: it
// is being written by another conversion".
class WrittenByAnotherConversion : public ConvertError {
public:
    explicit WrittenByAnotherConversion(std::string path);
};

// The refusal's reason, in the user's language.
std::string writtenByAnotherReason();

// Whether a live conversion (another process, or another output of this
// one) is writing the output at `finalPath` now: for refusing it before
// anything is started. Leftovers of ended runs found meanwhile are removed.
// start() decides again, as another may start in between.
bool isBeingWrittenByAnother(const std::string& finalPath) noexcept;

class UnfinishedFile {
public:
    enum class Start { created, writtenByAnother, failed };

    UnfinishedFile() = default;
    ~UnfinishedFile() { abandon(); }
    UnfinishedFile(const UnfinishedFile&) = delete;
    UnfinishedFile& operator=(const UnfinishedFile&) = delete;

    // Creates the unfinished file of the output at `finalPath`; on `failed`
    // native::lastFileError() says why.
    Start start(const std::string& finalPath) noexcept;

    // The handle to write through (kNoFile once closed) and the file's path.
    native::FileHandle handle() const noexcept { return file_; }
    const std::string& path() const noexcept { return path_; }

    // Everything is written: forces the data to the disk where the output
    // is to replace a file or the medium asks for it; done once. False, with
    // lastFileError(), when the data could not be forced out.
    bool makeDurable(const std::string& finalPath) noexcept;
    // Closes the writing handle (false, with lastFileError(), when the close
    // reports a failure); the file stays held as this run's own.
    bool close() noexcept;
    // For a file that another library opens by its name and writes (the
    // workbook's zip): closes the writing handle and, where a handle of
    // this run's would keep that library out (Windows), the hold too. The
    // file keeps its name and its place among this process's unfinished
    // files: removeUnfinishedOutputs() and abandon() remove it by its path
    // (on Windows not while the library holds it open: a run ended then
    // leaves it to the next run, which removes it as an ended run's). On
    // Linux its lock stays, so it is still marked as a live run's.
    bool openToOthers() noexcept;
    // Makes it durable and moves it into place over `finalPath` (closing it
    // first if still open); false, with lastFileError(), on failure (the
    // unfinished file is then still there; abandon() removes it).
    bool moveIntoPlace(const std::string& finalPath) noexcept;
    // Closes and removes the file, unless it was moved into place.
    void abandon() noexcept;

    // The unfinished name for an output named `name` (no folder), with
    // `tag` its 12 hex digits: what start() uses, for the tests.
    static std::string unfinishedName(const std::string& name, const std::string& tag);
    // The tags the next start()s try first, in order (then random ones), so
    // that a test can put something at the name a run will take.
    static void useTagsNext(std::initializer_list<const char*> tags);

private:
    std::string path_;
    native::FileHandle file_ = native::kNoFile;
    native::FileHandle hold_ = native::kNoFile;
    int slot_ = -1;
    bool durable_ = false;
};

// What an output says when its unfinished file cannot be started, in the
// user's language (each writer names its own kind of file).
struct UnfinishedStartTexts {
    std::string_view folderInTheWay;  // a folder has the output's name
    std::string_view cannotCreate;    // followed by ": " and the system's reason
};

// Starts `file` for the output at `finalPath`, or throws: ConvertError
// naming finalPath when a folder is in the way or the file cannot be
// created, WrittenByAnotherConversion when a live conversion writes it.
// Used by the writers' constructors, on the writer's thread.
void startOutputFile(UnfinishedFile& file, const std::string& finalPath, const UnfinishedStartTexts& texts);

}  // namespace zet
