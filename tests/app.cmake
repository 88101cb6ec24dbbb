# The interaction state: the keys, the mouse and what they print.
viewer_test(app_controls SOURCES app/test_controls.cpp LIBS viewer_core)
