# cmake -DCONFIG=desktop_tests_config.cmake -DOUTPUT=desktop_tests.cmake -P
# list_desktop_tests.cmake: asks each test binary which of its tests each
# desktop runs, and writes them for ctest.
include(${CONFIG})

# What any desktop sets, left to each desktop alone.
set(unset)
foreach(desktop IN LISTS desktops)
  foreach(assignment IN LISTS environment_${desktop})
    string(REGEX REPLACE "=.*" "" variable "${assignment}")
    list(APPEND unset --unset=${variable})
  endforeach()
endforeach()
list(REMOVE_DUPLICATES unset)

list(GET desktops 0 bare)
set(tests "")
foreach(desktop IN LISTS desktops)
  set(on_${desktop} 0)
endforeach()
foreach(run IN LISTS runs)
  set(filter "${filter_${run}}")
  if(filter STREQUAL "")
    set(filter "*")
  endif()
  set(listed 0)
  foreach(desktop IN LISTS desktops)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env ${unset} ${environment_${desktop}}
        ${executable_${run}} --gtest_list_tests --this_desktop --gtest_filter=${filter}
      OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE result TIMEOUT 60)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "${executable_${run}} did not list its tests for ${desktop} (${result}):\n${errors}")
    endif()
    # A parameter's value follows its test's name after "  #".
    string(REGEX REPLACE "  #[^\n]*" "" output "${output}")
    string(REPLACE "\n" ";" lines "${output}")
    set(suffix "@${desktop}")
    if(desktop STREQUAL bare)
      set(suffix "")
    endif()
    set(environment ${environment_${run}} ${environment_${desktop}})
    foreach(line IN LISTS lines)
      if(line MATCHES "^([^ ].*)\\.$")
        set(suite "${CMAKE_MATCH_1}")
      elseif(line MATCHES "^  ([^ ]+)$")
        set(test "${suite}.${CMAKE_MATCH_1}")
        string(APPEND tests
          "add_test([==[${test}${suffix}]==] [==[${executable_${run}}]==] [==[--gtest_filter=${test}]==])\n"
          "set_tests_properties([==[${test}${suffix}]==] PROPERTIES"
          " SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==]"
          " PROCESSORS ${processors_${desktop}}")
        if(environment)
          string(APPEND tests " ENVIRONMENT [==[${environment}]==]")
        endif()
        foreach(property IN LISTS properties_${run})
          string(APPEND tests " [==[${property}]==]")
        endforeach()
        string(APPEND tests ")\n")
        math(EXPR listed "${listed} + 1")
        math(EXPR on_${desktop} "${on_${desktop}} + 1")
      endif()
    endforeach()
  endforeach()
  if(listed EQUAL 0)
    message(FATAL_ERROR "no desktop runs a test of filter ${filter} of ${executable_${run}}")
  endif()
endforeach()
foreach(desktop IN LISTS desktops)
  if(on_${desktop} EQUAL 0)
    message(FATAL_ERROR "the desktop ${desktop} runs no test: a test that it can change says so "
      "with ChangesWith or Needs (tests/desktops/matrix.h)")
  endif()
endforeach()
file(WRITE ${OUTPUT}.part "${tests}")
file(RENAME ${OUTPUT}.part ${OUTPUT})
