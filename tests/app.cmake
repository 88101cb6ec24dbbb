# The interaction state, the sky colour report and the installed program.
viewer_test(app_controls SOURCES app/test_controls.cpp LIBS viewer_core)
viewer_test(app_sky_color SOURCES app/test_sky_color.cpp LIBS viewer_core)
viewer_test(app_install GL SOURCES app/test_install.cpp)
target_compile_definitions(app_install PRIVATE BUILD_DIR="${CMAKE_BINARY_DIR}")
