# The fitting tool: its rewriting of OBJ text and the obj_fit program on files and pipes.
viewer_test(fit_lines SOURCES fit/test_fit_lines.cpp LIBS fit_core viewer_core)
viewer_test(fit_files SOURCES fit/test_fit_files.cpp LIBS fit_core)
target_compile_definitions(fit_files PRIVATE OBJ_FIT_BINARY="$<TARGET_FILE:obj_fit>"
  NO_UNNAMED_FILES="$<TARGET_FILE:no_unnamed_files>")
add_dependencies(fit_files obj_fit no_unnamed_files)
viewer_test(fit_threads SOURCES fit/test_fit_threads.cpp LIBS fit_core ${CMAKE_DL_LIBS})
# The placement over arrays, as the preloaded library fits the upload with it.
viewer_test(fit_placement SOURCES fit/test_fit_placement.cpp LIBS fit_core viewer_core)
# The launcher's library fitting the upload, against the program on obj_fit's copy; a probe
# preloaded behind it reads the program's environment when its main has started, and hides GL
# functions from it.
add_library(preload_probe SHARED fit/preload_probe.cpp)
target_link_libraries(preload_probe PRIVATE ${CMAKE_DL_LIBS})
viewer_test(upload_fit GL SOURCES fit/test_upload_fit.cpp)
target_compile_definitions(upload_fit PRIVATE OBJ_FIT_BINARY="$<TARGET_FILE:obj_fit>"
  LAUNCH_LIBRARY="$<TARGET_FILE:obj_viewer_launch>" PRELOAD_PROBE="$<TARGET_FILE:preload_probe>")
add_dependencies(upload_fit obj_fit obj_viewer_launch preload_probe)
