# Desktop integration (man pages, desktop entry, thumbnailer, icons, AppStream metadata, bash
# completion), the documents, the Debian package and the tarball that cpack makes from this
# build folder, and the uninstall target.
# PACKAGE_ID and PACKAGE_DOC_DIR are the top CMakeLists.txt's, since the commands name the
# installed documents.
set(PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)

# Man pages carry the version and are compressed as Debian ships them (gzip -n: no name and
# time stamp, so the same page gives the same package).
# The viewer's page lists the programs and controls of src/ (cmake/ManualLists.cmake).
foreach(page obj_viewer_shader obj_fit)
  set(page_source ${CMAKE_CURRENT_BINARY_DIR}/packaging/${page}.1)
  if(page STREQUAL obj_viewer_shader)
    configure_with_lists(packaging/${page}.1.in ${page_source})
  else()
    configure_file(${PACKAGING_DIR}/${page}.1.in ${page_source} @ONLY)
  endif()
  add_custom_command(OUTPUT ${page_source}.gz
    COMMAND gzip -9 -n -f -k ${page_source}
    DEPENDS ${page_source}
    COMMENT "Compressing the man page ${page}(1)")
  list(APPEND MAN_PAGE_FILES ${page_source}.gz)
endforeach()
add_custom_target(man_pages ALL DEPENDS ${MAN_PAGE_FILES})
add_dependencies(man_pages manual_lists_run)
install(FILES ${MAN_PAGE_FILES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES ${PACKAGING_DIR}/${PACKAGE_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# File managers find thumbnailers by their folder; the entry names the same media type.
install(FILES ${PACKAGING_DIR}/${PACKAGE_ID}.thumbnailer
  DESTINATION ${CMAKE_INSTALL_DATADIR}/thumbnailers)
# The icon in the hicolor sizes desktops look for; scripts/gallery.sh draws them.
install(DIRECTORY ${PACKAGING_DIR}/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
# AppStream's description of the program, for software centres; it names the desktop entry.
install(FILES ${PACKAGING_DIR}/io.github.obj_viewer_shader.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# bash-completion loads a command's completion from a file named after it, when first needed.
install(FILES ${PACKAGING_DIR}/completions/obj_viewer_shader ${PACKAGING_DIR}/completions/obj_fit
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

# The documents, the licence and the changelog, where Debian keeps them: share/doc/<package>.
# The changelog is compressed as the man pages are, with no name or time stamp in it.
set(changelog ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog)
configure_file(${PACKAGING_DIR}/changelog ${changelog} COPYONLY)
add_custom_command(OUTPUT ${changelog}.gz
  COMMAND gzip -9 -n -f -k ${changelog}
  DEPENDS ${changelog}
  COMMENT "Compressing the changelog")
add_custom_target(changelog ALL DEPENDS ${changelog}.gz)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/SHADERS.md
              ${PROJECT_SOURCE_DIR}/docs/console.md ${PACKAGING_DIR}/copyright ${changelog}.gz
  DESTINATION ${PACKAGE_DOC_DIR})

# cpack -G DEB makes obj-viewer-shader_<version>_<arch>.deb, installed under /usr (the DEB
# generator's prefix); cpack -G TGZ the same tree, relative, in a tarball.
set(CPACK_GENERATOR DEB TGZ)
set(CPACK_PACKAGE_NAME ${PACKAGE_ID})
# No real host: the address only has to have the form Debian's tools expect.
set(CPACK_PACKAGE_CONTACT
  "obj_viewer_shader maintainers <obj-viewer-shader@users.noreply.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Wavefront OBJ mesh viewer with GLSL shaders")
# Debian wants the lines of the long description at most 80 characters wide; cpack keeps the
# line ends and writes an empty line as " .".
set(CPACK_PACKAGE_DESCRIPTION [=[
obj_viewer_shader opens one Wavefront OBJ model in an 800x600 window and draws
it with one of its GLSL shader programs, from Phong lighting to a sky, picked
by the digit keys. The model is turned and zoomed with the mouse and can be
drawn as a wireframe; the sky's height, sun elevation and intensity are set
from the keyboard, and the colour they give is reported on the console, in
Russian.

obj_fit writes a copy of a model centred and scaled so that the viewer shows it
whole, and stands a Z-up model upright.]=])
# Installed programs carry no symbol tables (Debian ships those in separate debug packages).
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Depends: computed from the libraries the programs link, as Debian's own packages are, or
# written for Debian 12 where dpkg-shlibdeps (dpkg-dev) is missing.
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
if(DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34), libgcc-s1 (>= 3.0), libstdc++6 (>= 12), \
libopengl0, libglew2.2 (>= 2.2.0), libglut3.12 (>= 3.4.0), zlib1g (>= 1:1.1.4), \
liblzma5 (>= 5.1.1alpha+20120614), libzstd1 (>= 1.5.2), libpng16-16 (>= 1.6.2)")
endif()
# The completion file works only where bash-completion loads it, and pictures (--output, the
# thumbnailer) are drawn on a private Xvfb; the viewer's window needs neither.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "bash-completion, xvfb")
# cpack installs the one component every rule belongs to: its manifest is then
# install_manifest_Unspecified.txt, and the install_manifest.txt of the last `cmake --install`,
# which the uninstall target reads, stays as it was.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};Unspecified;/")
set(CPACK_ARCHIVE_FILE_NAME ${PACKAGE_ID}-${PROJECT_VERSION}-${CMAKE_SYSTEM_NAME})
include(CPack)

# Removes what the last `cmake --install` of this build folder put in place.
add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DMANIFEST=${CMAKE_BINARY_DIR}/install_manifest.txt
          "-DOWN_DIRS=${VIEWER_PROGRAM_DIR}|${VIEWER_DATA_DIR}|${PACKAGE_DOC_DIR}"
          -P ${CMAKE_CURRENT_LIST_DIR}/Uninstall.cmake
  VERBATIM)
