# The Debian package (scripts/package): cpack -G DEB on top of the install rules. Dependencies come from
# dpkg-shlibdeps; the postinst says how to join the group dialout.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vantrix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Vantrix developers")
set(CPACK_PACKAGE_CONTACT "${VANTRIX_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VANTRIX_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/res/linux/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "instrument and terminal windows on serial lines")
set(CPACK_PACKAGE_DESCRIPTION "Vantrix lets a laboratory operator talk to instruments over serial lines.
An instrument driver names the port and its settings; Vantrix shows what
the instrument sends, rewrites each received line with the driver's small
script language, fills a live worksheet row by row, answers from command
files and sends commands with the function keys F1 to F8. Terminal drivers
give a terminal on a line. The package also holds vantrix-cli, the same
core without a window, and the HTML manual.")
include(CPack)
