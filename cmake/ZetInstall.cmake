# Where `cmake --install` puts the converter, following Debian's layout
# under the install prefix (/usr for the package):
#   bin/zetconv, bin/zet-converter                    the two programs (their own CMakeLists)
#   share/applications/zet-converter.desktop          the menu entry (opens .zet files)
#   share/mime/packages/zet-converter.xml             the MIME type of .zet recordings
#   share/icons/hicolor/{scalable,NxN}/apps/          the icon, SVG and rendered PNGs
#   share/man/man1/zetconv.1.gz, zet-converter.1.gz   the manual pages (and in share/man/ru/man1 in Russian)
#   share/doc/zet-converter/                          README, copyright, changelog
# Compressed with gzip -9n (no name, no time stamp: the same bytes every
# build), as Debian wants manual pages and longer documents. The manual pages
# get the project's version filled in.
include(GNUInstallDirs)

set(ZET_PACKAGE_NAME zet-converter)
set(ZET_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/${ZET_PACKAGE_NAME})
set(zet_data_dir ${CMAKE_SOURCE_DIR}/data)
set(zet_gz_dir ${CMAKE_BINARY_DIR}/install-data)
set(zet_man_dir ${CMAKE_BINARY_DIR}/man)

# The changelog is the one other place that names the version (Debian's
# format wants it there): it must name the project's.
file(STRINGS ${zet_data_dir}/debian/changelog zet_changelog_top LIMIT_COUNT 1)
if(NOT zet_changelog_top MATCHES "^${ZET_PACKAGE_NAME} \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "data/debian/changelog does not start with version ${PROJECT_VERSION}: ${zet_changelog_top}")
endif()

# zet_gzip(SOURCE OUTPUT_NAME VAR): VAR is SOURCE compressed into the build tree.
function(zet_gzip source name var)
  set(output ${zet_gz_dir}/${name})
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${zet_gz_dir}
    COMMAND sh -c "gzip -9n -c \"$1\" > \"$2\"" gzip ${source} ${output}
    DEPENDS ${source}
    VERBATIM)
  set(${var} ${output} PARENT_SCOPE)
endfunction()

configure_file(${zet_data_dir}/man/zetconv.1.in ${zet_man_dir}/zetconv.1 @ONLY)
zet_gzip(${zet_man_dir}/zetconv.1 zetconv.1.gz zetconv_man)
zet_gzip(${CMAKE_SOURCE_DIR}/README.md README.md.gz readme_gz)
zet_gzip(${zet_data_dir}/debian/changelog changelog.gz changelog_gz)
set(zet_install_data ${zetconv_man} ${readme_gz} ${changelog_gz})

install(FILES ${zetconv_man} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The Russian manual page, beside the English one.
file(MAKE_DIRECTORY ${zet_man_dir}/ru)
configure_file(${zet_data_dir}/man/ru/zetconv.1.in ${zet_man_dir}/ru/zetconv.1 @ONLY)
zet_gzip(${zet_man_dir}/ru/zetconv.1 zetconv.ru.1.gz zetconv_man_ru)
list(APPEND zet_install_data ${zetconv_man_ru})
install(FILES ${zetconv_man_ru} DESTINATION ${CMAKE_INSTALL_MANDIR}/ru/man1 RENAME zetconv.1.gz)
install(FILES ${readme_gz} ${changelog_gz} ${zet_data_dir}/debian/copyright DESTINATION ${ZET_DOC_DIR})

if(TARGET zetconv-gui)
  configure_file(${zet_data_dir}/man/zet-converter.1.in ${zet_man_dir}/zet-converter.1 @ONLY)
  zet_gzip(${zet_man_dir}/zet-converter.1 zet-converter.1.gz window_man)
  list(APPEND zet_install_data ${window_man})
  install(FILES ${window_man} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  configure_file(${zet_data_dir}/man/ru/zet-converter.1.in ${zet_man_dir}/ru/zet-converter.1 @ONLY)
  zet_gzip(${zet_man_dir}/ru/zet-converter.1 zet-converter.ru.1.gz window_man_ru)
  list(APPEND zet_install_data ${window_man_ru})
  install(FILES ${window_man_ru} DESTINATION ${CMAKE_INSTALL_MANDIR}/ru/man1 RENAME zet-converter.1.gz)
  install(FILES ${zet_data_dir}/desktop/zet-converter.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${zet_data_dir}/mime/zet-converter.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
  install(FILES ${ZET_ICON_SVG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  foreach(size IN LISTS ZET_ICON_PNG_SIZES)
    zet_icon_png(${size} png)
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME ${ZET_ICON_NAME}.png)
  endforeach()
endif()

# Everything the install takes from the build tree besides the programs.
add_custom_target(zet_install_data ALL DEPENDS ${zet_install_data})
if(TARGET zetconv-gui)
  add_dependencies(zet_install_data zet_icon_pngs)
endif()
