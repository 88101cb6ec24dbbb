# The fitting tool: its rewriting of OBJ text and the obj_fit program on files and pipes.
viewer_test(fit_lines SOURCES fit/test_fit_lines.cpp LIBS fit_core viewer_core)
viewer_test(fit_files SOURCES fit/test_fit_files.cpp LIBS fit_core)
target_compile_definitions(fit_files PRIVATE OBJ_FIT_BINARY="$<TARGET_FILE:obj_fit>")
add_dependencies(fit_files obj_fit)
viewer_test(fit_threads SOURCES fit/test_fit_threads.cpp LIBS fit_core ${CMAKE_DL_LIBS})
# The placement over arrays, as the preloaded library fits the upload with it.
viewer_test(fit_placement SOURCES fit/test_fit_placement.cpp LIBS fit_core viewer_core)
