# The Debian package zet-converter, made by CPack's DEB generator from what
# `cmake --install` puts under /usr (cmake/ZetInstall.cmake). Its
# dependencies come from the programs' shared libraries through
# dpkg-shlibdeps. It needs no maintainer scripts: the menu entry, the MIME
# type and the icons land in folders that Debian's desktop-file-utils,
# shared-mime-info and hicolor-icon-theme watch with their own triggers,
# which update their caches. scripts/package.sh builds it.
set(CPACK_GENERATOR DEB)
set(CPACK_VERBATIM_VARIABLES ON)  # the description holds quotes
set(CPACK_PACKAGE_NAME ${ZET_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "converter of ZET-6120 data recorder files")
set(CPACK_PACKAGE_DESCRIPTION
"Converts the recordings of the ZET-6120 data recorder of a coiled-tubing
unit (.zet files). For each recording it writes, beside it and under the
same base name, any of: the record file of the older ZET 61-10 recorder
(.6110), a Medco database (.mdb, a Microsoft Access Jet 4 file with the
table datalog) and a Cerberus comma-separated text log (.log, Windows-1251).

The package holds the window \"ЗЕТ Конвертер\" (zet-converter, in the
desktop's menu; .zet files open in it) and the command line zetconv.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "ZET converter developers <zet-converter@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The PDF report embeds DejaVu Sans from its Debian path (libharu itself
# comes through dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
# The window's dialogs in Russian come from Qt's own translations.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
