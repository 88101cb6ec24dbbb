# Hostile input: malformed and huge model files, broken set-ups, and the viewer under valgrind.
viewer_test(hostile_models GL SOURCES hostile/test_hostile_models.cpp)
viewer_test(hostile_setups GL SOURCES hostile/test_broken_setups.cpp)
# valgrind with a cold shader cache on two busy cores takes minutes, not seconds.
viewer_test(hostile_memcheck GL TIMEOUT 900 SOURCES hostile/test_memcheck.cpp)
target_compile_definitions(hostile_memcheck PRIVATE
  VALGRIND_SUPPRESSIONS="${CMAKE_CURRENT_SOURCE_DIR}/valgrind.supp"
  VIEWER_SANITIZED=$<BOOL:${OBJ_VIEWER_SANITIZE}>)
