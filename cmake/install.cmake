# What `cmake --install` puts where (GNUInstallDirs): the tool, its desktop entry, icons, AppStream
# metainfo, man page and package documents; and the Debian package tools/package makes of them.
include(GNUInstallDirs)

set(AVGCOLOR_APP_ID org.libzv.avgcolor)
# The registered names (shared-mime-info) of the types the image loader reads. Radiance HDR, Softimage
# PIC and QOI have none there, and PBM (which the loader does not read) is left out of the netpbm family.
set(AVGCOLOR_MIME_TYPES
  image/png image/jpeg image/bmp image/gif image/x-tga image/vnd.adobe.photoshop
  image/x-portable-anymap image/x-portable-graymap image/x-portable-pixmap
  image/vnd.zbrush.pcx image/vnd.microsoft.icon image/x-win-bitmap image/svg+xml)

set(packaging ${CMAKE_SOURCE_DIR}/packaging)
set(generated ${CMAKE_BINARY_DIR}/packaging)

# The desktop entry and the metainfo from one list of types.
list(JOIN AVGCOLOR_MIME_TYPES ";" mime_list)
set(AVGCOLOR_MIME_TYPES "${mime_list};")
set(AVGCOLOR_MEDIATYPES "")
foreach(type ${mime_list})
  string(APPEND AVGCOLOR_MEDIATYPES "    <mediatype>${type}</mediatype>\n")
endforeach()
string(STRIP "${AVGCOLOR_MEDIATYPES}" AVGCOLOR_MEDIATYPES)
string(PREPEND AVGCOLOR_MEDIATYPES "    ")
configure_file(${packaging}/${AVGCOLOR_APP_ID}.desktop.in ${generated}/${AVGCOLOR_APP_ID}.desktop @ONLY)
configure_file(${packaging}/${AVGCOLOR_APP_ID}.metainfo.xml.in ${generated}/${AVGCOLOR_APP_ID}.metainfo.xml
  @ONLY)
configure_file(${packaging}/avgcolor.1.in ${generated}/avgcolor.1 @ONLY)

# PNG icons rendered from the SVG, and the man page and changelog compressed as Debian keeps them.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
find_program(GZIP gzip REQUIRED)
set(icon_sizes 16 22 24 32 48 64 128 256)
set(package_files)
foreach(size ${icon_sizes})
  set(png ${generated}/icons/${size}x${size}/avgcolor.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${generated}/icons/${size}x${size}
    COMMAND ${RSVG_CONVERT} --width=${size} --height=${size} --output=${png} ${packaging}/avgcolor.svg
    DEPENDS ${packaging}/avgcolor.svg VERBATIM)
  list(APPEND package_files ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
foreach(name avgcolor.1 changelog)
  if(name STREQUAL "changelog")
    set(source ${packaging}/changelog)
  else()
    set(source ${generated}/${name})
  endif()
  add_custom_command(OUTPUT ${generated}/${name}.gz
    COMMAND ${GZIP} -9nc ${source} > ${generated}/${name}.gz
    DEPENDS ${source} VERBATIM)
  list(APPEND package_files ${generated}/${name}.gz)
endforeach()
add_custom_target(package_files ALL DEPENDS ${package_files})

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
install(TARGETS avgcolor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${generated}/${AVGCOLOR_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${generated}/${AVGCOLOR_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${packaging}/avgcolor.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${generated}/avgcolor.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${packaging}/copyright ${generated}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian package. Its Depends come from dpkg-shlibdeps on the built executable.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME avgcolor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "show the average colour of an image")
# CPack puts the summary first and indents the rest, an empty line becoming the " ." paragraph break.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "avgcolor loads an image and reports, in a small window, its width and
height, its pixel count, and the average red, green and blue of its pixels
on the 0-255 and the 0-1 scale, with their mean as the intensity.

It reads PNG, JPEG, BMP, GIF, TGA, PSD, Radiance HDR, Softimage PIC, PGM
and PPM, QOI, PCX, ICO and CUR, and SVG, and offers itself in the desktop's
Open With menu for those types.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "avgcolor developers <avgcolor@libzv.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Error boxes are GTK 3 dialogs, loaded at the first box, and SVG is rasterised by librsvg, loaded at the
# first SVG: dpkg-shlibdeps does not see either in the executable. What it finds is added to this.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgtk-3-0, librsvg2-2 (>= 2.54.7+dfsg)")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/package)
include(CPack)

if(ZV_TESTS)
  add_subdirectory(tests/package)
endif()
