# Tests run once on each desktop of one list, each test where it says there is
# something for it (matrix.h). The build lists each test binary's tests for
# each desktop, and fails where a desktop gets no test or a filter matches
# none; ctest then runs each test as a process of its own, named
# Suite.Test@desktop (the first desktop's without the suffix).

set_property(GLOBAL PROPERTY MOUSEOVER_TEST_DESKTOPS "")
set_property(GLOBAL PROPERTY MOUSEOVER_DESKTOP_TEST_RUNS "")

# mouseover_test_desktop(NAME [VARIABLE=VALUE...] [PROCESSORS N])
function(mouseover_test_desktop name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "PROCESSORS" "")
  set_property(GLOBAL APPEND PROPERTY MOUSEOVER_TEST_DESKTOPS ${name})
  set_property(GLOBAL PROPERTY "MOUSEOVER_TEST_DESKTOP_ENVIRONMENT_${name}" ${arg_UNPARSED_ARGUMENTS})
  if(NOT arg_PROCESSORS)
    set(arg_PROCESSORS 1)
  endif()
  set_property(GLOBAL PROPERTY "MOUSEOVER_TEST_DESKTOP_PROCESSORS_${name}" ${arg_PROCESSORS})
endfunction()

# mouseover_add_desktop_tests(TARGET [FILTER gtest-filter]
#                             [ENVIRONMENT VARIABLE=VALUE...] [PROPERTIES name value...])
function(mouseover_add_desktop_tests target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "FILTER" "ENVIRONMENT;PROPERTIES")
  get_property(runs GLOBAL PROPERTY MOUSEOVER_DESKTOP_TEST_RUNS)
  list(LENGTH runs run)
  set_property(GLOBAL APPEND PROPERTY MOUSEOVER_DESKTOP_TEST_RUNS ${run})
  set_property(GLOBAL PROPERTY MOUSEOVER_DESKTOP_TEST_TARGET_${run} ${target})
  set_property(GLOBAL PROPERTY MOUSEOVER_DESKTOP_TEST_FILTER_${run} "${arg_FILTER}")
  set_property(GLOBAL PROPERTY MOUSEOVER_DESKTOP_TEST_ENVIRONMENT_${run} ${arg_ENVIRONMENT})
  set_property(GLOBAL PROPERTY MOUSEOVER_DESKTOP_TEST_PROPERTIES_${run} ${arg_PROPERTIES})
endfunction()

# The desktops, as the listing reads them.
function(_mouseover_desktops_config out)
  get_property(desktops GLOBAL PROPERTY MOUSEOVER_TEST_DESKTOPS)
  set(config "set(desktops [==[${desktops}]==])\n")
  foreach(desktop IN LISTS desktops)
    get_property(environment GLOBAL PROPERTY "MOUSEOVER_TEST_DESKTOP_ENVIRONMENT_${desktop}")
    get_property(processors GLOBAL PROPERTY "MOUSEOVER_TEST_DESKTOP_PROCESSORS_${desktop}")
    string(APPEND config "set([==[environment_${desktop}]==] [==[${environment}]==])\n"
      "set([==[processors_${desktop}]==] ${processors})\n")
  endforeach()
  set(${out} "${config}" PARENT_SCOPE)
endfunction()

# After the last mouseover_add_desktop_tests: the build step that lists them,
# and its tests for ctest in this directory.
function(mouseover_write_desktop_tests)
  get_property(runs GLOBAL PROPERTY MOUSEOVER_DESKTOP_TEST_RUNS)
  _mouseover_desktops_config(config)
  string(APPEND config "set(runs [==[${runs}]==])\n")
  set(targets)
  foreach(run IN LISTS runs)
    foreach(part TARGET FILTER ENVIRONMENT PROPERTIES)
      get_property(${part} GLOBAL PROPERTY MOUSEOVER_DESKTOP_TEST_${part}_${run})
    endforeach()
    list(APPEND targets ${TARGET})
    string(APPEND config "set(executable_${run} [==[$<TARGET_FILE:${TARGET}>]==])\n"
      "set(filter_${run} [==[${FILTER}]==])\n"
      "set(environment_${run} [==[${ENVIRONMENT}]==])\n"
      "set(properties_${run} [==[${PROPERTIES}]==])\n")
  endforeach()
  set(dir ${CMAKE_CURRENT_BINARY_DIR})
  file(GENERATE OUTPUT ${dir}/desktop_tests_config.cmake CONTENT "${config}")
  set(script ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/list_desktop_tests.cmake)
  add_custom_command(OUTPUT ${dir}/desktop_tests.cmake
    COMMAND ${CMAKE_COMMAND} -DCONFIG=${dir}/desktop_tests_config.cmake
      -DOUTPUT=${dir}/desktop_tests.cmake -P ${script}
    DEPENDS ${targets} ${dir}/desktop_tests_config.cmake ${script}
    COMMENT "Listing the tests of each desktop" VERBATIM)
  add_custom_target(mouseover_desktop_tests ALL DEPENDS ${dir}/desktop_tests.cmake)
  file(WRITE ${dir}/desktop_tests_include.cmake
    "if(EXISTS [==[${dir}/desktop_tests.cmake]==])\n"
    "  include([==[${dir}/desktop_tests.cmake]==])\n"
    "else()\n"
    "  add_test(desktop_tests_not_listed_build_first [==[${CMAKE_COMMAND}]==] -E false)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${dir}/desktop_tests_include.cmake)
endfunction()

# mouseover_check_desktop_listing(NAME TARGET FILTER gtest-filter REFUSES regex):
# a test that the listing of TARGET's tests of FILTER alone fails, saying
# what REFUSES matches.
function(mouseover_check_desktop_listing name target)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "FILTER;REFUSES" "")
  _mouseover_desktops_config(config)
  string(APPEND config "set(runs 0)\n"
    "set(executable_0 [==[$<TARGET_FILE:${target}>]==])\n"
    "set(filter_0 [==[${arg_FILTER}]==])\n")
  set(dir ${CMAKE_CURRENT_BINARY_DIR})
  file(GENERATE OUTPUT ${dir}/${name}_config.cmake CONTENT "${config}")
  add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -DCONFIG=${dir}/${name}_config.cmake
    -DOUTPUT=${dir}/${name}.cmake -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/list_desktop_tests.cmake)
  set_tests_properties(${name} PROPERTIES PASS_REGULAR_EXPRESSION "${arg_REFUSES}")
endfunction()
