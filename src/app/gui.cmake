# The Qt window (included from src/app/CMakeLists.txt when ZET_BUILD_GUI is on).
# zet_window holds the window code so tests and the benchmark can drive it;
# zetconv-gui is the program.
add_library(zet_window STATIC
  ${CMAKE_CURRENT_LIST_DIR}/main_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/main_window.h
  ${CMAKE_CURRENT_LIST_DIR}/app_icon.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qt_translations.cpp)
set_target_properties(zet_window PROPERTIES AUTOMOC ON)
target_link_libraries(zet_window PUBLIC zet_window_model Qt6::Widgets)
# Qt's signals/slots/emit macros would clash with the core's names (a
# recording's `slots`); Qt code here spells them Q_SIGNALS, Q_SLOTS, Q_EMIT.
target_compile_definitions(zet_window PUBLIC QT_NO_KEYWORDS)

add_executable(zetconv-gui ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(zetconv-gui PRIVATE zet_window)
install(TARGETS zetconv-gui)

# The icon, rendered from data/icons/zet-converter.svg (cmake/ZetIcon.cmake).
target_link_libraries(zet_window PRIVATE zet_icon_resource)
# The name a user types and the menu entry starts.
set_target_properties(zetconv-gui PROPERTIES OUTPUT_NAME zet-converter)
