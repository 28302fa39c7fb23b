# The package as other projects meet it. Installs this build (static
# libraries) and a shared build of the same sources into scratch prefixes,
# checks that the headers installed are the public ones alone, then builds
# against each: a consumer project, the examples of the backend, and,
# from the static libraries, a shared library of the consumer's own and
# programs made with nothing but pkg-config's flags (the detector's, and the
# Qt example with the Qt backend's). Runs what needs no display;
# the examples run in the backend's own tests, from WORK_DIR/VARIANT/examples.
#
# cmake -DSOURCE_DIR= -DBUILD_DIR= -DWORK_DIR= -DGENERATOR= -DBACKEND= -DCXX= -P check.cmake
file(REMOVE_RECURSE ${WORK_DIR})

include(${CMAKE_CURRENT_LIST_DIR}/../run_or_fail.cmake)

function(build_against prefix source binary)
  run(${CMAKE_COMMAND} -S ${source} -B ${binary} -G ${GENERATOR} -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_PREFIX_PATH=${prefix} ${ARGN})
  run(${CMAKE_COMMAND} --build ${binary} --parallel)
endfunction()

cmake_host_system_information(RESULT jobs QUERY NUMBER_OF_LOGICAL_CORES)

# The shared build: the package's libraries and its program, nothing else.
set(shared_build ${WORK_DIR}/shared-build)
run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${shared_build} -G ${GENERATOR} -DCMAKE_BUILD_TYPE=Release
  -DBUILD_SHARED_LIBS=ON -DMOUSEOVER_TESTS=OFF -DMOUSEOVER_BACKEND=${BACKEND})
run(${CMAKE_COMMAND} --build ${shared_build} --parallel ${jobs})

foreach(variant static shared)
  set(prefix ${WORK_DIR}/${variant}/prefix)
  if(variant STREQUAL "static")
    run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
  else()
    run(${CMAKE_COMMAND} --install ${shared_build} --prefix ${prefix})
  endif()
  build_against(${prefix} ${SOURCE_DIR}/tests/consumer ${WORK_DIR}/${variant}/consumer)
  run(${WORK_DIR}/${variant}/consumer/consumer)
  if(NOT BACKEND STREQUAL "none")
    build_against(${prefix} ${SOURCE_DIR}/examples/${BACKEND} ${WORK_DIR}/${variant}/examples)
  endif()
endforeach()

# The package's headers are the source tree's include/ folder, byte for byte,
# less the other real backend's, and the export headers the build made,
# nothing besides: a private header can be reached through the package by no
# name.
set(include_dir ${WORK_DIR}/static/prefix/include)
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE ${include_dir} ${include_dir}/*)
file(GLOB_RECURSE public LIST_DIRECTORIES false RELATIVE ${SOURCE_DIR}/include ${SOURCE_DIR}/include/*)
foreach(other qt win32)
  if(NOT other STREQUAL BACKEND)
    list(FILTER public EXCLUDE REGEX "^mouseover/platform/${other}/")
  endif()
endforeach()
set(made mouseover/detector/export.h mouseover/platform/scripted/export.h)
if(NOT BACKEND STREQUAL "none")
  list(APPEND made mouseover/platform/${BACKEND}/export.h)
endif()
set(expected ${public} ${made})
list(SORT installed)
list(SORT expected)
if(NOT installed STREQUAL expected)
  message(FATAL_ERROR "the package's headers are not include/'s:\n  installed: ${installed}\n  expected: ${expected}")
endif()
# Each byte for byte as it stands in the sources, or as the build made it.
function(installed_as_in headers from what)
  foreach(header IN LISTS headers)
    file(SHA256 ${include_dir}/${header} installed_hash)
    file(SHA256 ${from}/${header} source_hash)
    if(NOT installed_hash STREQUAL source_hash)
      message(FATAL_ERROR "the installed ${header} is not ${what}")
    endif()
  endforeach()
endfunction()
installed_as_in("${public}" ${SOURCE_DIR}/include "the source tree's")
installed_as_in("${made}" ${BUILD_DIR}/include "the one the build made")

# A consumer's file naming a header of the sources' own, by the path it has
# in the tree or by its name alone, does not compile against the package; the
# public headers that need nothing else do.
function(compiles include result)
  set(probe ${WORK_DIR}/include-probe.cpp)
  file(WRITE ${probe} "#include <${include}>\n")
  execute_process(COMMAND ${CXX} -std=c++20 -fsyntax-only -I${include_dir} ${probe}
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  if(status EQUAL 0)
    set(${result} TRUE PARENT_SCOPE)
  else()
    set(${result} FALSE PARENT_SCOPE)
  endif()
endfunction()
foreach(header mouseover/platform/platform.h mouseover/detector/clsMouseOver.h
    mouseover/platform/scripted/scripted.h)
  compiles(${header} ok)
  if(NOT ok)
    message(FATAL_ERROR "the installed <${header}> does not compile on its own")
  endif()
endforeach()
file(GLOB_RECURSE private LIST_DIRECTORIES false RELATIVE ${SOURCE_DIR}
  ${SOURCE_DIR}/platform/*.h ${SOURCE_DIR}/detector/*.h ${SOURCE_DIR}/app/*.h ${SOURCE_DIR}/tests/*.h
  ${SOURCE_DIR}/bench/*.h ${SOURCE_DIR}/examples/*.h)
foreach(header IN LISTS private)
  get_filename_component(name ${header} NAME)
  foreach(include mouseover/${header} ${header} ${name} mouseover/${name})
    compiles(${include} ok)
    if(ok)
      message(FATAL_ERROR "the private ${header} is reached through the package as <${include}>")
    endif()
  endforeach()
endforeach()

# Static libraries inside a shared library: they must be position-independent.
set(prefix ${WORK_DIR}/static/prefix)
build_against(${prefix} ${SOURCE_DIR}/tests/consumer ${WORK_DIR}/static/library -DCONSUMER_LIBRARY=ON)
run(${WORK_DIR}/static/library/consumer)

# pkg-config's flags alone, from wherever the package was installed.
file(GLOB pc_dirs ${prefix}/lib*/pkgconfig ${prefix}/lib*/*/pkgconfig)
string(REPLACE ";" ":" pc_path "${pc_dirs}")
set(ENV{PKG_CONFIG_PATH} "${pc_path}")
execute_process(COMMAND pkg-config --cflags --libs mouseover RESULT_VARIABLE result
  OUTPUT_VARIABLE flags ERROR_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "pkg-config does not know the package: ${flags}")
endif()
separate_arguments(flags UNIX_COMMAND "${flags}")
run(c++ -std=c++20 -o ${WORK_DIR}/pkgconfig ${SOURCE_DIR}/tests/consumer/pkgconfig.cpp ${flags})
run(${WORK_DIR}/pkgconfig)

# Each backend's pkg-config file comes with that backend alone; the Qt
# backend's flags alone build its example (linked only: it needs a display).
foreach(other qt win32)
  if(NOT other STREQUAL BACKEND)
    file(GLOB stray ${prefix}/lib*/pkgconfig/mouseover-${other}.pc ${prefix}/lib*/*/pkgconfig/mouseover-${other}.pc)
    if(stray)
      message(FATAL_ERROR "a build with the ${BACKEND} backend installed ${stray}")
    endif()
  endif()
endforeach()
if(BACKEND STREQUAL "qt")
  execute_process(COMMAND pkg-config --cflags --libs mouseover-qt RESULT_VARIABLE result
    OUTPUT_VARIABLE flags ERROR_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "pkg-config does not know the Qt backend: ${flags}")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  run(c++ -std=c++20 -o ${WORK_DIR}/pkgconfig-qt ${SOURCE_DIR}/examples/qt/main.cpp ${flags})
endif()

# The shared build's program starts from its prefix: with no display it says
# so in one line, rather than the loader failing to find its libraries.
if(NOT BACKEND STREQUAL "none")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
      ${WORK_DIR}/shared/prefix/bin/MouseOverTest
    RESULT_VARIABLE result ERROR_VARIABLE said)
  if(NOT result EQUAL 1 OR NOT said MATCHES "cannot open the window")
    message(FATAL_ERROR "the installed program did not start (${result}): ${said}")
  endif()
endif()
message(STATUS "the package builds, links and runs as other projects use it")
