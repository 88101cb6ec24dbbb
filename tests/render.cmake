# The frame's matrices, the sky colour and its report, and the shader files' shared text, with
# no GL context.
viewer_test(render_frame_matrices SOURCES render/test_frame_matrices.cpp LIBS viewer_core)
viewer_test(render_sky_color SOURCES render/test_sky_color.cpp LIBS viewer_core)
viewer_test(shader_sources SOURCES shader/test_shader_sources.cpp)
