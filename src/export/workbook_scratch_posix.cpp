// WorkbookScratch on Linux: names are their bytes; see workbook_scratch.h.
#include "export/workbook_scratch.h"

namespace zet {

std::optional<WorkbookScratch> workbookScratch(const std::string& outputPath) {
    const std::size_t slash = outputPath.rfind('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : outputPath.substr(0, slash);
    return WorkbookScratch{outputPath + ".zip", std::move(folder)};
}

}  // namespace zet
