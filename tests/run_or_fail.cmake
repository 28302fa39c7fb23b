# For the tests' CMake scripts: run(COMMAND...) runs a command and stops the
# script with its output if it fails.
function(run)
  execute_process(COMMAND ${ARGV} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT result EQUAL 0)
    string(REPLACE ";" " " command "${ARGV}")
    message(FATAL_ERROR "${command} failed (${result}):\n${out}")
  endif()
endfunction()
