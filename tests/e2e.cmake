# End-to-end tests: the real binary on a private X server.
viewer_test(e2e_startup GL SOURCES e2e/test_startup.cpp)
# The key sequences expect the core's start values and sky colour.
viewer_test(e2e_interaction GL SOURCES e2e/test_interaction.cpp LIBS viewer_core)
viewer_test(e2e_sky_agreement GL SOURCES e2e/test_sky_agreement.cpp)
