# The prepared start and its picture: reading what the launcher hands over, scaling, writing
# PNG files, and the preloaded library driving the real viewer.
find_package(PNG REQUIRED)
add_library(picture_test_support STATIC picture/png_read.cpp)
target_link_libraries(picture_test_support PUBLIC launch_core PNG::PNG)
target_include_directories(picture_test_support PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})

viewer_test(picture_request SOURCES picture/test_picture_request.cpp LIBS launch_core)
viewer_test(picture_scale SOURCES picture/test_rgb_image.cpp LIBS launch_core)
viewer_test(png_file SOURCES picture/test_png_file.cpp LIBS no_unnamed_files picture_test_support)
# Kept, though nothing before it calls open: it is there to stand in front of the C library's.
target_link_options(png_file PRIVATE "LINKER:--no-as-needed")
# The library on the real viewer, against the same start made by hand.
viewer_test(picture_session GL SOURCES picture/test_picture_session.cpp LIBS picture_test_support)
target_compile_definitions(picture_session PRIVATE LAUNCH_LIBRARY="$<TARGET_FILE:obj_viewer_launch>")
add_dependencies(picture_session obj_viewer_launch)
