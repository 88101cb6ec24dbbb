# The installed launcher's options, prompt and input end to end.
viewer_test(launcher_options GL SOURCES launcher/test_launcher.cpp LIBS package_test_support util)
target_compile_definitions(launcher_options PRIVATE
  BUILD_DIR="${CMAKE_BINARY_DIR}" VIEWER_VERSION="${PROJECT_VERSION}")
add_dependencies(launcher_options obj_fit)
