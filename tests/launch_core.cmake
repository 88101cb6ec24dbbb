# The launcher's pieces that need no display: telling a model's kind, unpacking it in-process,
# the lines told about it, and the library's feeding of it through a pipe.
viewer_test(launch_kind SOURCES launch/test_model_kind.cpp launch/test_launch_messages.cpp
  LIBS launch_core)
viewer_test(launch_reader SOURCES launch/test_model_reader.cpp LIBS launch_core Threads::Threads)
