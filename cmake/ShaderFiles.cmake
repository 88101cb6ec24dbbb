# The shader files of the catalogue's programs, from the plain list shaders/programs.txt (one
# program a line: its vertex file, then its fragment file). Sets VIEWER_SHADER_FILES, every
# file once in the order of first use, for the install, the launcher's --copy-shaders and the
# tests, and writes the catalogue's file columns into shader/shader_files.h under
# VIEWER_GENERATED_DIR, which shader/shader_table.h includes. shader_table.h stops the build
# when its programs and the list's lines differ in number.

set(SHADER_PROGRAMS ${PROJECT_SOURCE_DIR}/shaders/programs.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${SHADER_PROGRAMS})
file(STRINGS ${SHADER_PROGRAMS} shader_lines)
set(VIEWER_SHADER_FILES "")
set(SHADER_FILE_ROWS "")
set(file_name "[A-Za-z0-9_.-]+")
foreach(line IN LISTS shader_lines)
  if(line MATCHES "^[ \t]*(#|$)")
    continue()
  endif()
  if(NOT line MATCHES "^[ \t]*(${file_name})[ \t]+(${file_name})[ \t]*$")
    message(FATAL_ERROR "${SHADER_PROGRAMS}: \"${line}\" is not two bare file names, the "
                        "vertex stage's and the fragment stage's")
  endif()
  foreach(shader IN ITEMS ${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
    if(NOT EXISTS ${PROJECT_SOURCE_DIR}/shaders/${shader})
      message(FATAL_ERROR "${SHADER_PROGRAMS} names ${shader}, which is not in shaders/")
    endif()
  endforeach()
  list(APPEND VIEWER_SHADER_FILES ${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
  string(APPEND SHADER_FILE_ROWS "    {\"${CMAKE_MATCH_1}\", \"${CMAKE_MATCH_2}\"},\n")
endforeach()
list(REMOVE_DUPLICATES VIEWER_SHADER_FILES)
if(NOT VIEWER_SHADER_FILES)
  message(FATAL_ERROR "${SHADER_PROGRAMS} names no program")
endif()
configure_file(${PROJECT_SOURCE_DIR}/src/shader/shader_files.h.in
               ${VIEWER_GENERATED_DIR}/shader/shader_files.h @ONLY)
