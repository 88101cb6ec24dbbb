# The Debian package and tarball with their desktop entry, man pages and icons, uninstalling,
# and the scripts' failure paths. The package is built once per test run, by package_build,
# into a folder of the tests' own; nothing is installed into the machine.
set(PACKAGE_TEST_DIR ${CMAKE_CURRENT_BINARY_DIR}/package)
set(PACKAGE_TEST_PATHS
  PACKAGE_DIR="${PACKAGE_TEST_DIR}"
  PROJECT_VERSION="${PROJECT_VERSION}"
  BUILD_DIR="${CMAKE_BINARY_DIR}"
  SOURCE_DIR="${PROJECT_SOURCE_DIR}"
  PACKAGE_HARDENED=${HARDENING_APPLIED}
  PACKAGE_FORTIFIED=${HARDENING_FORTIFIED})

# cpack and the run script both run make on the build tree, which must not happen twice at once.
add_test(NAME package_build
  COMMAND ${CMAKE_CPACK_COMMAND} -B ${PACKAGE_TEST_DIR} --config ${CMAKE_BINARY_DIR}/CPackConfig.cmake)
set_tests_properties(package_build PROPERTIES FIXTURES_SETUP debian_package
  LABELS "unit;package" TIMEOUT 300 RESOURCE_LOCK build_tree)

add_library(package_test_support STATIC package/package_tools.cpp)
target_link_libraries(package_test_support PUBLIC test_support GTest::gtest)
target_compile_definitions(package_test_support PUBLIC ${PACKAGE_TEST_PATHS})

# The project installed by cmake --install into a prefix of the test's own, run from elsewhere.
viewer_test(package_install GL SOURCES package/test_install.cpp)
target_compile_definitions(package_install PRIVATE BUILD_DIR="${CMAKE_BINARY_DIR}")
viewer_test(package_contents SOURCES package/test_package.cpp LIBS package_test_support
  LABELS package PROPERTIES FIXTURES_REQUIRED debian_package)
viewer_test(package_run GL SOURCES package/test_package_run.cpp LIBS package_test_support
  LABELS package PROPERTIES FIXTURES_REQUIRED debian_package)
viewer_test(scripts_failures SOURCES package/test_scripts.cpp LIBS package_test_support
  LABELS scripts)
viewer_test(scripts_run GL SOURCES package/test_run_script.cpp LIBS package_test_support
  LABELS scripts PROPERTIES RESOURCE_LOCK build_tree)
viewer_test(bash_completion SOURCES package/test_completion.cpp LIBS package_test_support
  LABELS package)
