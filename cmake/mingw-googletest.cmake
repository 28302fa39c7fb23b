# Included after project() by the mingw toolchain: builds GoogleTest from
# Debian's source package for the target, so that GTest::gtest_main exists
# before the tests look for it.
if(NOT DEFINED MOUSEOVER_TESTS OR MOUSEOVER_TESTS)
  set(MOUSEOVER_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources to build for the target")
  if(NOT TARGET GTest::gtest_main)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    add_subdirectory(${MOUSEOVER_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/_googletest EXCLUDE_FROM_ALL SYSTEM)
  endif()
endif()
