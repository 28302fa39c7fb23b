# MouseOver as another project's subproject, by add_subdirectory and by
# FetchContent from the local clone (its HEAD), on a machine without
# GoogleTest and Google Benchmark: the project builds, links MouseOver::qt,
# builds nothing of MouseOver's but its libraries, installs nothing of
# MouseOver's, and keeps its own package configuration.
#
# cmake -DSOURCE_DIR= -DWORK_DIR= -DGENERATOR= -P check.cmake
file(REMOVE_RECURSE ${WORK_DIR})

include(${CMAKE_CURRENT_LIST_DIR}/../run_or_fail.cmake)

execute_process(COMMAND git -C ${SOURCE_DIR} rev-parse HEAD OUTPUT_VARIABLE revision
  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
cmake_host_system_information(RESULT jobs QUERY NUMBER_OF_LOGICAL_CORES)

foreach(how add_subdirectory FetchContent)
  set(build ${WORK_DIR}/${how})
  run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/subproject -B ${build} -G ${GENERATOR}
    -DCMAKE_BUILD_TYPE=Release -DHOW=${how} -DMOUSEOVER_SOURCE=${SOURCE_DIR}
    -DMOUSEOVER_REVISION=${revision}
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON)
  run(${CMAKE_COMMAND} --build ${build} --parallel ${jobs})
  run(${build}/consumer)

  file(GLOB_RECURSE built LIST_DIRECTORIES false ${build}/MouseOverTest ${build}/mouseover_*tests)
  list(FILTER built EXCLUDE REGEX "/_deps/[^/]*-src/")
  if(built)
    message(FATAL_ERROR "${how}: MouseOver's program or tests were built: ${built}")
  endif()

  run(${CMAKE_COMMAND} --install ${build} --prefix ${build}/prefix)
  file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE ${build}/prefix ${build}/prefix/*)
  if(NOT installed STREQUAL "bin/consumer")
    message(FATAL_ERROR "${how}: installed more than the project's own program: ${installed}")
  endif()

  file(STRINGS ${build}/CPackConfig.cmake name REGEX "^set\\(CPACK_PACKAGE_NAME ")
  if(NOT name MATCHES "\"subproject-consumer\"")
    message(FATAL_ERROR "${how}: the project's package configuration is not its own: ${name}")
  endif()
endforeach()
message(STATUS "MouseOver builds as a subproject and installs nothing of its own")
