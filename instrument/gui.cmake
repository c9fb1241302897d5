# vantrix_instrument: the Qt instrument window (document, views, serial number dialog, the worksheet
# CExcel on the workbook window) on top of the GUI-free receive pipeline. Linked by app/.
find_package(Qt6 REQUIRED COMPONENTS Widgets PrintSupport)

# vantrix_qttext: driver texts to and from QString, for every Qt library at its widget boundary.
add_library(vantrix_qttext STATIC ${CMAKE_CURRENT_LIST_DIR}/Cp1252Text.cpp)
vantrix_warnings(vantrix_qttext)
target_include_directories(vantrix_qttext PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(vantrix_qttext PUBLIC vantrix_records Qt6::Core)

add_library(vantrix_instrument STATIC
  ${CMAKE_CURRENT_LIST_DIR}/CCommView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CExcel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CSerialNumberDlg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CTextPrinter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CTextSpool.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CVantrixDoc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CVantrixView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CWindowText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileDialogFilter.cpp
  # Headers with Q_OBJECT are listed so that AUTOMOC finds them.
  ${CMAKE_CURRENT_LIST_DIR}/CCommView.h
  ${CMAKE_CURRENT_LIST_DIR}/CSerialNumberDlg.h
  ${CMAKE_CURRENT_LIST_DIR}/CVantrixView.h)
set_target_properties(vantrix_instrument PROPERTIES AUTOMOC ON)
vantrix_warnings(vantrix_instrument)
target_include_directories(vantrix_instrument PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(vantrix_instrument PUBLIC vantrix_qttext vantrix_core vantrix_workbook Qt6::Widgets Qt6::PrintSupport)
