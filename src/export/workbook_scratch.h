// Where libxlsxwriter may make the workbook's files for an output at a
// given path: the zip it writes when the workbook is closed (the name its
// unfinished file is made beside), and the folder of the temporary files
// that hold the sheets' rows meanwhile. Both lie in the output's own
// folder, so the work needs no room elsewhere and leaves nothing outside
// the folder it was given.
//
// libxlsxwriter opens these by narrow names with the C library. On Linux a
// name is its UTF-8 bytes. The MinGW build of libxlsxwriter opens them in
// the ANSI code page, which has no room for most of Unicode: there the paths
// are the folder's short (8.3) form and an ASCII name whenever the path has
// anything beyond ASCII (the name's other letters as '_', and a digest of
// the whole name, so that two names stay two). Called on the writer's thread; nothing is shared.
#pragma once

#include <optional>
#include <string>

namespace zet {

struct WorkbookScratch {
    // The name the zip is written beside, "NAME.xlsx.zip": the zip itself is
    // an unfinished file of that name (unfinished_file.h), so it has a name
    // of this run's own, fits the name limit however long NAME is, and is
    // removed on a stop, a failure or a signal as every unfinished output is.
    std::string zipPath;
    std::string tmpDir;  // the folder of libxlsxwriter's temporary files
};

// nullopt when the folder of `outputPath` has no name libxlsxwriter can
// open (Windows: non-ASCII and without a short form).
std::optional<WorkbookScratch> workbookScratch(const std::string& outputPath);

}  // namespace zet
