# The source tree itself: the include graph of src/ and the length of its files, and the shell
# scripts under shellcheck.
viewer_test(source_layout SOURCES source/test_include_graph.cpp)
target_compile_definitions(source_layout PRIVATE SOURCE_DIR="${PROJECT_SOURCE_DIR}")
viewer_test(source_shell_scripts SOURCES source/test_shell_scripts.cpp LABELS scripts)
target_compile_definitions(source_shell_scripts PRIVATE SOURCE_DIR="${PROJECT_SOURCE_DIR}")
