# What `cmake --install` puts where: the two programs in bin/, the manual in share/doc/vantrix/html, the
# manual pages, the desktop entry, the driver file types and the icons. The files come from the build's
# share/ tree (cmake/Share.cmake), which has the installed layout. The Debian package is cmake/Package.cmake.
include(GNUInstallDirs)

if(TARGET vantrix)
  install(TARGETS vantrix RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(TARGETS vantrix-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(DIRECTORY ${VANTRIX_SHARE_DIR}/doc/vantrix/ DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vantrix)
install(DIRECTORY ${VANTRIX_SHARE_DIR}/man/man1/ DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
  FILES_MATCHING PATTERN "*.1.gz")
if(TARGET vantrix)
  install(FILES ${VANTRIX_SHARE_DIR}/applications/vantrix.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${VANTRIX_SHARE_DIR}/mime/packages/vantrix.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
  install(DIRECTORY ${VANTRIX_SHARE_DIR}/icons/hicolor/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
endif()

# LEAD: once records/DriverDirectory seeds from <program>/../share/vantrix/drivers (the newcomer branch),
# install the demo drivers that its build generates with this rule:
# install(DIRECTORY ${CMAKE_BINARY_DIR}/share/vantrix/drivers/ DESTINATION ${CMAKE_INSTALL_DATADIR}/vantrix/drivers)

include(${CMAKE_CURRENT_LIST_DIR}/Package.cmake)
