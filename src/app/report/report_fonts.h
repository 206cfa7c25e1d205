// Where the report's font files are. The same DejaVu Sans files serve both
// builds: on Linux those of Debian's fonts-dejavu-core (a dependency of the
// package), on Windows the copies shipped beside the programs. One
// implementation per platform: report_fonts_posix.cpp, report_fonts_windows.cpp.
//
// The paths are in the form the C library's fopen() takes (libharu opens
// the fonts with it): UTF-8 on Linux, the ANSI code page on Windows (the
// 8.3 name where the folder's name has characters outside it).
#pragma once

#include <string>

namespace zet::report {

struct ReportFontFiles {
    std::string regular;  // DejaVuSans.ttf
    std::string bold;     // DejaVuSans-Bold.ttf
};

ReportFontFiles reportFontFiles();

}  // namespace zet::report
