# The program's icon: one SVG source (data/icons/zet-converter.svg) and the
# images made from it at build time.
#
#   ZET_ICON_SVG           the source
#   ZET_ICON_PNG_SIZES     the square sizes rendered to PNG
#   zet_icon_png(SIZE VAR) sets VAR to the PNG of that size (built by rsvg-convert
#                          from librsvg2-bin when something depends on it)
#   target zet_icon_pngs   every PNG size
#   option ZET_WINDOWS_ICON, target zet_windows_icon: the Windows .ico
#                          (16, 24, 32, 48, 64 and 256 pixels, made by icotool from
#                          icoutils); its path is ZET_WINDOWS_ICON_FILE, for a
#                          resource script line such as
#                            1 ICON "${ZET_WINDOWS_ICON_FILE}"
#                          with add_dependencies(<program> zet_windows_icon).
# Nothing here is needed at run time: the window compiles its PNGs in as a Qt
# resource and the package installs them.
set(ZET_ICON_SVG ${CMAKE_SOURCE_DIR}/data/icons/zet-converter.svg)
set(ZET_ICON_NAME zet-converter)
set(ZET_ICON_PNG_SIZES 16 22 24 32 48 64 128 256)
set(ZET_ICON_DIR ${CMAKE_BINARY_DIR}/icons)

# Host tools: looked up on the build machine also when cross-compiling.
find_program(ZET_RSVG_CONVERT rsvg-convert NO_CMAKE_FIND_ROOT_PATH)

function(zet_icon_png size var)
  set(${var} ${ZET_ICON_DIR}/${ZET_ICON_NAME}-${size}.png PARENT_SCOPE)
endfunction()

function(zet_require_icon_tools)
  if(NOT ZET_RSVG_CONVERT)
    message(FATAL_ERROR "rsvg-convert (Debian package librsvg2-bin) renders the icon; it was not found")
  endif()
endfunction()

set(zet_icon_all_pngs)
foreach(size IN LISTS ZET_ICON_PNG_SIZES)
  zet_icon_png(${size} png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ZET_ICON_DIR}
    COMMAND ${ZET_RSVG_CONVERT} --width=${size} --height=${size} --format=png --output=${png} ${ZET_ICON_SVG}
    DEPENDS ${ZET_ICON_SVG}
    COMMENT "Rendering the icon at ${size} x ${size}"
    VERBATIM)
  list(APPEND zet_icon_all_pngs ${png})
endforeach()
add_custom_target(zet_icon_pngs DEPENDS ${zet_icon_all_pngs})

option(ZET_WINDOWS_ICON "Make the Windows .ico from the icon source (needs icotool)" ${WIN32})
set(ZET_WINDOWS_ICON_FILE ${ZET_ICON_DIR}/${ZET_ICON_NAME}.ico)
if(ZET_WINDOWS_ICON)
  zet_require_icon_tools()
  find_program(ZET_ICOTOOL icotool NO_CMAKE_FIND_ROOT_PATH)
  if(NOT ZET_ICOTOOL)
    message(FATAL_ERROR "icotool (Debian package icoutils) makes the Windows icon; it was not found")
  endif()
  set(ico_inputs)
  foreach(size 16 24 32 48 64)
    zet_icon_png(${size} png)
    list(APPEND ico_inputs ${png})
  endforeach()
  zet_icon_png(256 png256)
  # The 256-pixel image is kept as PNG inside the .ico (--raw), as Windows
  # expects for that size; the smaller ones become bitmaps.
  add_custom_command(OUTPUT ${ZET_WINDOWS_ICON_FILE}
    COMMAND ${ZET_ICOTOOL} --create --output=${ZET_WINDOWS_ICON_FILE} ${ico_inputs} --raw=${png256}
    DEPENDS ${ico_inputs} ${png256}
    COMMENT "Making the Windows icon"
    VERBATIM)
  add_custom_target(zet_windows_icon ALL DEPENDS ${ZET_WINDOWS_ICON_FILE})
endif()

# The window's copy: the PNGs compiled into a Qt resource (prefix /icons,
# files zet-converter-SIZE.png), so the window needs no SVG image plugin at
# run time. The program registers it with Q_INIT_RESOURCE(zet_icon).
if(ZET_BUILD_GUI)
  zet_require_icon_tools()
  set(qrc ${ZET_ICON_DIR}/zet_icon.qrc)
  set(qrc_text "<RCC>\n  <qresource prefix=\"/icons\">\n")
  foreach(size IN LISTS ZET_ICON_PNG_SIZES)
    zet_icon_png(${size} png)
    string(APPEND qrc_text "    <file alias=\"${ZET_ICON_NAME}-${size}.png\">${png}</file>\n")
  endforeach()
  string(APPEND qrc_text "  </qresource>\n</RCC>\n")
  file(CONFIGURE OUTPUT ${qrc} CONTENT "${qrc_text}")
  set(qrc_source ${ZET_ICON_DIR}/zet_icon_qrc.cpp)
  add_custom_command(OUTPUT ${qrc_source}
    COMMAND Qt6::rcc --name zet_icon --output ${qrc_source} ${qrc}
    DEPENDS ${qrc} ${zet_icon_all_pngs} Qt6::rcc
    COMMENT "Compiling the icon into a Qt resource"
    VERBATIM)
  add_library(zet_icon_resource STATIC ${qrc_source})
  # Generated code: not ours to keep warning-free.
  set_source_files_properties(${qrc_source} PROPERTIES COMPILE_OPTIONS "-w")
  target_link_libraries(zet_icon_resource PUBLIC Qt6::Core)
endif()
