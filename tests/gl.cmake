# GL tests: the shader, mesh and frame code in a real GL context, and the real viewer's
# pixels and GL calls, each on its own private X server.
add_library(gl_test_support STATIC gl/gl_context.cpp gl/api_trace.cpp)
target_link_libraries(gl_test_support PUBLIC test_support viewer_gl GTest::gtest)
target_compile_definitions(gl_test_support PRIVATE ${TEST_PATHS})

viewer_test(gl_shader_program GL SOURCES gl/test_shader_program.cpp LIBS gl_test_support viewer_gl)
viewer_test(gl_mesh_render GL SOURCES gl/test_mesh_render.cpp LIBS gl_test_support viewer_gl)
viewer_test(gl_frames GL SOURCES gl/test_frames.cpp LIBS gl_test_support)
viewer_test(gl_call_trace GL SOURCES gl/test_call_trace.cpp LIBS gl_test_support)
