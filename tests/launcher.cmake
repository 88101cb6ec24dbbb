# The installed launcher's options, prompt and input end to end.
viewer_test(launcher_options GL SOURCES launcher/test_launcher.cpp LIBS package_test_support launch_core util)
target_compile_definitions(launcher_options PRIVATE
  BUILD_DIR="${CMAKE_BINARY_DIR}" VIEWER_VERSION="${PROJECT_VERSION}")
add_dependencies(launcher_options obj_viewer_shader_launcher obj_viewer_launch)
# The launcher's parts that need no display: its command line, the prompt on real pipes,
# --copy-shaders on real folders, the bound on a model and what it hands the library.
viewer_test(launcher_parts SOURCES launcher/test_launch_options.cpp launcher/test_model_prompt.cpp
  launcher/test_shader_copy.cpp launcher/test_handover.cpp launcher/test_model_limit.cpp
  LIBS launch_core)
# Its pictures: --output against the interactive window, without a display, its failures and
# the thumbnailer entry.
viewer_test(launcher_pictures GL SOURCES launcher/test_launcher_picture.cpp
  LIBS package_test_support picture_test_support)
add_dependencies(launcher_pictures obj_viewer_shader_launcher obj_viewer_launch)
