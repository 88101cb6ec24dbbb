# Debian's hardening flags for every target: a stack protector, fortified libc calls, and a
# global offset table made read-only after start-up (RELRO with immediate binding). They come
# from dpkg-buildflags where it is installed, so the package is built as Debian builds its own,
# or else from the same set written out. The build type keeps choosing optimisation and debug
# information, so -O and -g are left out of what dpkg-buildflags gives.
# HARDENING_APPLIED and HARDENING_FORTIFIED (1 or 0) tell the package tests what to expect of
# the programs.
option(OBJ_VIEWER_HARDENING "Build with Debian's hardening flags" ON)
set(HARDENING_APPLIED 0)
set(HARDENING_FORTIFIED 0)
if(NOT OBJ_VIEWER_HARDENING)
  return()
endif()
set(HARDENING_APPLIED 1)

find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(DPKG_BUILDFLAGS)
  # hardening=+all adds immediate binding (-z now), which dpkg-buildflags leaves out by default.
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
              ${DPKG_BUILDFLAGS} --get ${kind}
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
      RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed (${status}); "
                          "configure with -DOBJ_VIEWER_HARDENING=OFF to build without it")
    endif()
    separate_arguments(HARDENING_${kind} UNIX_COMMAND "${flags}")
  endforeach()
else()
  set(HARDENING_CPPFLAGS -D_FORTIFY_SOURCE=2)
  set(HARDENING_CXXFLAGS -fstack-protector-strong -Wformat -Werror=format-security)
  set(HARDENING_LDFLAGS -Wl,-z,relro -Wl,-z,now)
endif()
list(FILTER HARDENING_CXXFLAGS EXCLUDE REGEX "^-(O|g)")

# Fortified calls need optimisation (glibc warns without it), and AddressSanitizer replaces the
# very functions they check, so sanitized and fuzz builds go without them.
set(fortify ${HARDENING_CPPFLAGS})
list(FILTER fortify INCLUDE REGEX "^-D_FORTIFY_SOURCE")
list(FILTER HARDENING_CPPFLAGS EXCLUDE REGEX "^-D_FORTIFY_SOURCE")
if(OBJ_VIEWER_SANITIZE OR OBJ_VIEWER_FUZZ)
  set(fortify)
endif()
if(fortify AND NOT CMAKE_BUILD_TYPE STREQUAL Debug)
  set(HARDENING_FORTIFIED 1)
endif()
add_compile_options("$<$<NOT:$<CONFIG:Debug>>:${fortify}>")
add_compile_options(${HARDENING_CPPFLAGS} ${HARDENING_CXXFLAGS})
add_link_options(${HARDENING_LDFLAGS})
list(JOIN HARDENING_CXXFLAGS " " shown_cxx)
list(JOIN HARDENING_LDFLAGS " " shown_ld)
message(STATUS "Hardening: ${fortify} ${HARDENING_CPPFLAGS} ${shown_cxx} ${shown_ld}")
