# The C libraries of the report outputs, as imported targets for both builds:
#
#   zet::hpdf         libharu, which writes the PDF report
#   zet::xlsxwriter   libxlsxwriter, which writes the Excel workbook
#   zet::zlib         zlib, which the report compresses its pages with (the
#                     one libharu links)
#
# On Linux they are Debian's shared libraries (libhpdf-dev,
# libxlsxwriter-dev). The Windows build links static ones cross-built from
# Debian's source packages of the same releases by scripts/windows-libraries.sh
# into ZET_WINDOWS_LIBRARIES (scripts/build-windows.sh passes it), with the
# zlib of libz-mingw-w64-dev, so that the Windows programs still need no DLL
# beside them.
if(WIN32)
  set(ZET_WINDOWS_LIBRARIES "${PROJECT_BINARY_DIR}/libraries" CACHE PATH
      "Prefix of the cross-built libharu and libxlsxwriter (scripts/windows-libraries.sh)")
  find_library(ZET_WINDOWS_ZLIB NAMES libz.a z REQUIRED)
  foreach(library hpdf xlsxwriter)
    if(library STREQUAL "hpdf")
      set(file ${ZET_WINDOWS_LIBRARIES}/lib/libhpdfs.a)
    else()
      set(file ${ZET_WINDOWS_LIBRARIES}/lib/libxlsxwriter.a)
    endif()
    if(NOT EXISTS ${file})
      message(FATAL_ERROR "${file} is missing: run scripts/windows-libraries.sh "
                          "(scripts/build-windows.sh does) or set ZET_WINDOWS_LIBRARIES")
    endif()
    add_library(zet::${library} STATIC IMPORTED GLOBAL)
    set_target_properties(zet::${library} PROPERTIES
      IMPORTED_LOCATION ${file}
      INTERFACE_INCLUDE_DIRECTORIES ${ZET_WINDOWS_LIBRARIES}/include
      INTERFACE_LINK_LIBRARIES ${ZET_WINDOWS_ZLIB})
  endforeach()
  # The headers are third-party: their warnings are not ours.
  set_target_properties(zet::hpdf zet::xlsxwriter PROPERTIES
    INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${ZET_WINDOWS_LIBRARIES}/include)
  add_library(zet::zlib STATIC IMPORTED GLOBAL)
  set_target_properties(zet::zlib PROPERTIES IMPORTED_LOCATION ${ZET_WINDOWS_ZLIB})
else()
  find_path(ZET_HPDF_INCLUDE hpdf.h REQUIRED)
  find_library(ZET_HPDF_LIBRARY hpdf REQUIRED)
  add_library(zet::hpdf UNKNOWN IMPORTED GLOBAL)
  set_target_properties(zet::hpdf PROPERTIES
    IMPORTED_LOCATION ${ZET_HPDF_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${ZET_HPDF_INCLUDE})
  find_path(ZET_XLSXWRITER_INCLUDE xlsxwriter.h REQUIRED)
  find_library(ZET_XLSXWRITER_LIBRARY xlsxwriter REQUIRED)
  add_library(zet::xlsxwriter UNKNOWN IMPORTED GLOBAL)
  set_target_properties(zet::xlsxwriter PROPERTIES
    IMPORTED_LOCATION ${ZET_XLSXWRITER_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${ZET_XLSXWRITER_INCLUDE})
  find_package(ZLIB REQUIRED)
  add_library(zet::zlib ALIAS ZLIB::ZLIB)
endif()
