# vantrix_terminal_window: the terminal window (CTermDoc, CTermView) on the terminal control, the driver
# sheet of editors/ and the window services of instrument/ (child-view and frame interfaces, file
# dialog filters, the text printer, the serial number dialog).
find_package(Qt6 REQUIRED COMPONENTS Widgets PrintSupport)

add_library(vantrix_terminal_window STATIC
  ${CMAKE_CURRENT_LIST_DIR}/CTermView.cpp
  # Headers with Q_OBJECT are listed so that AUTOMOC finds them.
  ${CMAKE_CURRENT_LIST_DIR}/CTermView.h)
set_target_properties(vantrix_terminal_window PROPERTIES AUTOMOC ON)
vantrix_warnings(vantrix_terminal_window)
vantrix_include_root(vantrix_terminal_window terminal)
target_link_libraries(vantrix_terminal_window
  PUBLIC vantrix_terminal vantrix_editors vantrix_instrument Qt6::Widgets Qt6::PrintSupport)
