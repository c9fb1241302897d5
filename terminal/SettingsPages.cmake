# vantrix_terminal_pages: the two Terminal Settings pages (the terminal drivers' page and the
# instrument drivers' page) on the sheet framework of editors/.
find_package(Qt6 REQUIRED COMPONENTS Widgets)

add_library(vantrix_terminal_pages STATIC
  ${CMAKE_CURRENT_LIST_DIR}/CSettingsPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CTerminalPage.cpp
  # Headers with Q_OBJECT are listed so that AUTOMOC finds them.
  ${CMAKE_CURRENT_LIST_DIR}/CSettingsPage.h
  ${CMAKE_CURRENT_LIST_DIR}/CTerminalPage.h)
set_target_properties(vantrix_terminal_pages PROPERTIES AUTOMOC ON)
vantrix_warnings(vantrix_terminal_pages)
target_include_directories(vantrix_terminal_pages PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(vantrix_terminal_pages PUBLIC vantrix_propsheet vantrix_script vantrix_res Qt6::Widgets)
