# GoogleTest for the tests: the installed package where there is one (libgtest-dev), otherwise
# built from the sources Debian's googletest package installs, with this build's compiler
# (the cross build for Windows). Either way the targets are GTest::gtest, GTest::gtest_main,
# GTest::gmock and GTest::gmock_main (googletest's own aliases).
find_package(GTest QUIET)
if(GTest_FOUND)
  return()
endif()

set(VORNIK_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest's sources")
if(NOT EXISTS ${VORNIK_GTEST_SOURCE_DIR}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest not found: install libgtest-dev, or googletest for its "
                      "sources (VORNIK_GTEST_SOURCE_DIR)")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(${VORNIK_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
