# Removes the files listed in an install manifest, then the program's own folders that are left
# empty: OWN_DIRS (the folders under the prefix, separated by '|', that the uninstall target
# passes) and the folders below them. Shared folders such as share/man stay, whatever the prefix
# is called, even a folder named after the program.
#   cmake -DMANIFEST=build/install_manifest.txt [-DOWN_DIRS=a/b|c/d] -P cmake/Uninstall.cmake
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "Nothing to uninstall: ${MANIFEST} does not exist. "
                      "It is written by cmake --install from this build folder.")
endif()
file(STRINGS "${MANIFEST}" installed)
if(NOT OWN_DIRS)
  # the default layout
  set(OWN_DIRS "libexec/obj_viewer_shader|share/obj_viewer_shader|share/doc/obj-viewer-shader")
endif()

set(own_dirs)
set(failed)
set(removed 0)
foreach(file IN LISTS installed)
  if(EXISTS "${file}" OR IS_SYMLINK "${file}")
    math(EXPR removed "${removed} + 1")
    message(STATUS "Removing ${file}")
    file(REMOVE "${file}")
    if(EXISTS "${file}" OR IS_SYMLINK "${file}")
      list(APPEND failed "${file}")
    endif()
  else()
    message(STATUS "Already gone: ${file}")
  endif()
  get_filename_component(dir "${file}" DIRECTORY)
  while(dir MATCHES "/(${OWN_DIRS})(/[^/]+)*$")
    list(APPEND own_dirs "${dir}")
    get_filename_component(dir "${dir}" DIRECTORY)
  endwhile()
endforeach()

# Deepest first, so that a folder is empty once its subfolders are gone.
list(REMOVE_DUPLICATES own_dirs)
list(SORT own_dirs ORDER DESCENDING)
foreach(dir IN LISTS own_dirs)
  file(GLOB left "${dir}/*" "${dir}/.*")
  if(IS_DIRECTORY "${dir}" AND NOT left)
    message(STATUS "Removing the empty folder ${dir}")
    file(REMOVE_RECURSE "${dir}")
  endif()
endforeach()

list(LENGTH installed listed)
if(removed EQUAL 0 AND listed GREATER 0)
  # Every `cmake --install` from this build folder writes the list again, the test suite's
  # installs into temporary folders too.
  message(WARNING "None of the ${listed} files in ${MANIFEST} exists any more, so nothing was "
                  "removed. The list is that of the last cmake --install from this build folder; "
                  "install to the same prefix again, then uninstall.")
endif()

if(failed)
  list(JOIN failed "\n  " list)
  message(FATAL_ERROR "Could not remove (run as the user who installed them, e.g. with sudo):\n  ${list}")
endif()
