# What scripts/package-windows.sh takes from the Windows build besides the
# programs: the installer's script, the download's README.txt and the notes
# beside the downloads, all with
# the project's version filled in, under build-windows/package/.
# The page "Apps and features" links to (the uninstall entry's URLInfoAbout).
set(ZET_PROJECT_URL "https://example.org/zet-converter" CACHE STRING "The project's web page, for the Windows uninstall entry")
configure_file(${CMAKE_SOURCE_DIR}/data/windows/zet-converter.nsi.in
               ${CMAKE_BINARY_DIR}/package/zet-converter.nsi @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/data/windows/README.txt.in
               ${CMAKE_BINARY_DIR}/package/README.txt @ONLY)
# The short notes published beside the downloads (the SHA-256 sums are
# added by scripts/package-windows.sh).
configure_file(${CMAKE_SOURCE_DIR}/data/windows/download-notes.txt.in
               ${CMAKE_BINARY_DIR}/package/download-notes.txt @ONLY)
