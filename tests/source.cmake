# The source tree itself: the include graph of src/ and the length of its files, the shell
# scripts under shellcheck, and docs/console.md's English of both commands' --help.
viewer_test(source_layout SOURCES source/test_include_graph.cpp)
target_compile_definitions(source_layout PRIVATE SOURCE_DIR="${PROJECT_SOURCE_DIR}")
viewer_test(source_shell_scripts SOURCES source/test_shell_scripts.cpp LABELS scripts)
target_compile_definitions(source_shell_scripts PRIVATE SOURCE_DIR="${PROJECT_SOURCE_DIR}")
# docs/console.md against the --help of both built commands, line by line.
viewer_test(help_glosses SOURCES source/test_help_glosses.cpp)
target_compile_definitions(help_glosses PRIVATE CONSOLE_GLOSS="${PROJECT_SOURCE_DIR}/docs/console.md"
  LAUNCHER_BINARY="$<TARGET_FILE:obj_viewer_shader_launcher>" OBJ_FIT_BINARY="$<TARGET_FILE:obj_fit>")
add_dependencies(help_glosses obj_viewer_shader_launcher obj_fit)
