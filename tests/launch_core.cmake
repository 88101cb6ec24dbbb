# The launcher's pieces that need no display: telling a model's kind, unpacking it in-process,
# the lines told about it, and the library's feeding of it through a pipe.
viewer_test(launch_kind SOURCES launch/test_model_kind.cpp launch/test_launch_messages.cpp
  LIBS launch_core)
viewer_test(launch_reader SOURCES launch/test_model_reader.cpp LIBS launch_core Threads::Threads)
# The feeding is built into the preloaded library; here it runs in a child process that stands
# for the program.
viewer_test(launch_feed SOURCES launch/test_feed.cpp ${PROJECT_SOURCE_DIR}/src/launch/feed.cpp
  LIBS launch_core Threads::Threads)
target_link_options(launch_feed PRIVATE -Wl,--wrap=_exit)
