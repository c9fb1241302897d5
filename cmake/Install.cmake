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

# The demo drivers that the build writes from res/demo; a first start seeds the user's driver folder
# from <program>/../share/vantrix/drivers.
install(DIRECTORY ${VANTRIX_DEMO_DRIVERS_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/vantrix/drivers)

include(${CMAKE_CURRENT_LIST_DIR}/Package.cmake)
