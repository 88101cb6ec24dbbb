# The frame's matrices and the shader files' shared text, with no GL context.
viewer_test(render_frame_matrices SOURCES render/test_frame_matrices.cpp LIBS viewer_core)
viewer_test(shader_sources SOURCES shader/test_shader_sources.cpp)
