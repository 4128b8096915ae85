# quorvel_hot_code_script(LIST SCRIPT LINK_FLAGS RESULT): writes SCRIPT, the linker's own script
# for a program linked with LINK_FLAGS with the input sections of LIST at the top of .text, and
# sets RESULT to it; RESULT is empty where the linker does not say its script (not GNU ld) or a
# program does not link with the result, and the program is then laid out as the linker likes.
function(quorvel_hot_code_script list script link_flags result)
  set(${result} "" PARENT_SCOPE)
  set(probe_dir ${CMAKE_CURRENT_BINARY_DIR}/hot_code_probe)
  file(MAKE_DIRECTORY ${probe_dir})
  file(WRITE ${probe_dir}/probe.cpp "int main() { return 0; }\n")
  separate_arguments(extra UNIX_COMMAND "${CMAKE_EXE_LINKER_FLAGS}")
  execute_process(
    COMMAND ${CMAKE_CXX_COMPILER} ${link_flags} ${extra} -Wl,--verbose probe.cpp -o probe
    WORKING_DIRECTORY ${probe_dir} OUTPUT_VARIABLE verbose ERROR_QUIET RESULT_VARIABLE failed)
  if(failed)
    return()
  endif()
  # The script is printed between two lines of "=".
  string(REGEX MATCH "\n=+\n(.*)\n=+\n" found "${verbose}")
  if(NOT found)
    return()
  endif()
  set(default "${CMAKE_MATCH_1}")
  string(REGEX REPLACE "(\n  \\.text[ ]+:[^\n]*\n  {\n)" "\\1    INCLUDE \"${list}\"\n" laid_out "${default}")
  if(laid_out STREQUAL default)
    return()
  endif()
  file(WRITE ${script} "${laid_out}\n")
  execute_process(
    COMMAND ${CMAKE_CXX_COMPILER} ${link_flags} ${extra} -Wl,-T,${script} probe.cpp -o probe
    WORKING_DIRECTORY ${probe_dir} OUTPUT_QUIET ERROR_QUIET RESULT_VARIABLE failed)
  if(NOT failed)
    set(${result} ${script} PARENT_SCOPE)
  endif()
endfunction()
