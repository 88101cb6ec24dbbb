# The lists that the launcher's --help and the man page take from the shader catalogue and the
# key table, so that a program or a key added in src/ reaches them with no edit of theirs.
# manual_lists writes them at build time into a script of set() commands; ConfigureLists.cmake
# reads that script and puts each list in place of its @NAME@ in a configured file.

set(MANUAL_LISTS ${CMAKE_CURRENT_BINARY_DIR}/manual_lists.cmake)
# The names manual_lists sets; a configured file may use any of them.
set(MANUAL_LIST_NAMES VIEWER_PROGRAM_COUNT VIEWER_PROGRAM_NAMES VIEWER_LAST_KEY
  VIEWER_SHADER_FILE_COUNT LAUNCHER_SHADER_FILE_COUNT LAUNCHER_CONTROLS MAN_CONTROLS
  MAN_SHADER_PAIRS MAN_SHADER_FILES)
add_custom_command(OUTPUT ${MANUAL_LISTS}
  COMMAND manual_lists ${MANUAL_LISTS} ${VIEWER_SHADER_FILES}
  DEPENDS manual_lists
  COMMENT "Listing the programs and controls for the launcher and the man page"
  VERBATIM)
# One target writes the lists, so that two builds of it never run at once: a target that builds
# a configure_with_lists OUTPUT must depend on it (add_dependencies).
add_custom_target(manual_lists_run DEPENDS ${MANUAL_LISTS})

# configure_with_lists(INPUT OUTPUT): configures INPUT (relative to the source folder) into
# OUTPUT as configure_file(@ONLY) would, with the lists of manual_lists substituted at build
# time and every other @VARIABLE@ now. OUTPUT is a custom command's: the target that depends on it must also
# depend on manual_lists_run.
function(configure_with_lists input output)
  foreach(name IN LISTS MANUAL_LIST_NAMES)
    set(${name} "@${name}@")  # kept for the build step
  endforeach()
  configure_file(${PROJECT_SOURCE_DIR}/${input} ${output}.in @ONLY)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DLISTS=${MANUAL_LISTS} -DINPUT=${output}.in -DOUTPUT=${output}
            -P ${PROJECT_SOURCE_DIR}/cmake/ConfigureLists.cmake
    DEPENDS ${output}.in ${MANUAL_LISTS} ${PROJECT_SOURCE_DIR}/cmake/ConfigureLists.cmake
    COMMENT "Writing the lists into ${output}"
    VERBATIM)
endfunction()
