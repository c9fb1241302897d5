# The share/ tree of the build, laid out as it is installed, so that the program finds its manual and its
# icons beside bin/ in the build tree too: the manual, the manual pages (gzipped for installing), the
# icons in the hicolor sizes, the desktop entry and the driver file types.
set(VANTRIX_SHARE_DIR ${CMAKE_BINARY_DIR}/share)
set(VANTRIX_ICON_SIZES 16 22 24 32 48 64 128 256)

file(GLOB VANTRIX_HELP_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/res/help/*)
foreach(file IN LISTS VANTRIX_HELP_FILES)
  get_filename_component(name ${file} NAME)
  configure_file(${file} ${VANTRIX_SHARE_DIR}/doc/vantrix/html/${name} COPYONLY)
endforeach()
configure_file(${CMAKE_SOURCE_DIR}/res/linux/vantrix.desktop ${VANTRIX_SHARE_DIR}/applications/vantrix.desktop COPYONLY)
configure_file(${CMAKE_SOURCE_DIR}/res/linux/vantrix.xml ${VANTRIX_SHARE_DIR}/mime/packages/vantrix.xml COPYONLY)
configure_file(${CMAKE_SOURCE_DIR}/res/icons/vantrix.svg
  ${VANTRIX_SHARE_DIR}/icons/hicolor/scalable/apps/vantrix.svg COPYONLY)

set(VANTRIX_SHARE_OUTPUTS)
file(GLOB VANTRIX_MAN_PAGES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/res/man/*.1)
foreach(page IN LISTS VANTRIX_MAN_PAGES)
  get_filename_component(name ${page} NAME)
  set(out ${VANTRIX_SHARE_DIR}/man/man1/${name}.gz)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VANTRIX_SHARE_DIR}/man/man1
    COMMAND gzip -9 -n -c ${page} > ${out}
    DEPENDS ${page} VERBATIM)
  list(APPEND VANTRIX_SHARE_OUTPUTS ${out})
endforeach()

find_program(VANTRIX_RSVG_CONVERT rsvg-convert)
if(VANTRIX_RSVG_CONVERT)
  foreach(size IN LISTS VANTRIX_ICON_SIZES)
    set(dir ${VANTRIX_SHARE_DIR}/icons/hicolor/${size}x${size}/apps)
    add_custom_command(OUTPUT ${dir}/vantrix.png
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
      COMMAND ${VANTRIX_RSVG_CONVERT} -w ${size} -h ${size} -o ${dir}/vantrix.png ${CMAKE_SOURCE_DIR}/res/icons/vantrix.svg
      DEPENDS ${CMAKE_SOURCE_DIR}/res/icons/vantrix.svg VERBATIM)
    list(APPEND VANTRIX_SHARE_OUTPUTS ${dir}/vantrix.png)
  endforeach()
else()
  message(WARNING "rsvg-convert not found (Debian librsvg2-bin): the icons are left out; scripts/setup installs it")
endif()

set(VANTRIX_MAINTAINER "Vantrix developers <vantrix@example.org>" CACHE STRING "Maintainer of the Debian package")
configure_file(${CMAKE_SOURCE_DIR}/res/linux/changelog.in ${CMAKE_BINARY_DIR}/package/changelog @ONLY)
add_custom_command(OUTPUT ${VANTRIX_SHARE_DIR}/doc/vantrix/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VANTRIX_SHARE_DIR}/doc/vantrix
  COMMAND gzip -9 -n -c ${CMAKE_BINARY_DIR}/package/changelog > ${VANTRIX_SHARE_DIR}/doc/vantrix/changelog.gz
  DEPENDS ${CMAKE_BINARY_DIR}/package/changelog VERBATIM)
list(APPEND VANTRIX_SHARE_OUTPUTS ${VANTRIX_SHARE_DIR}/doc/vantrix/changelog.gz)
configure_file(${CMAKE_SOURCE_DIR}/res/linux/copyright ${VANTRIX_SHARE_DIR}/doc/vantrix/copyright COPYONLY)

add_custom_target(vantrix_share ALL DEPENDS ${VANTRIX_SHARE_OUTPUTS})
