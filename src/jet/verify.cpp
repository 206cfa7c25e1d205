// Structural checks of a Jet 4 file, read back from disk: the order.
//
//   1. the file is a whole number of pages      (verify_pages.cpp)
//   2. page 0, the header                        (verify_pages.cpp)
//   3. page 1, the global usage map              (verify_pages.cpp)
//   4. MSysObjects and every table it lists,
//      each with its data pages and indexes      (verify_table.cpp, verify_index.cpp)
//   5. no page left unused                       (verify_pages.cpp)
#include "jet/verify.h"

#include "jet/verify_checker.h"

namespace zet::jet {

namespace check {

Checker::Checker(const std::string& path) : image_(FileImage::readWhole(path)) {
    file_ = image_.bytes();
}

VerifyResult Checker::run() {
    if (!checkFileSize()) return result_;
    checkHeader();
    checkGlobalMap();
    if (!checkCatalogTables()) return result_;
    checkEveryPageUsed();
    return result_;
}

}  // namespace check

VerifyResult verifyDatabase(const std::string& path) {
    check::Checker checker(path);
    return checker.run();
}

}  // namespace zet::jet
