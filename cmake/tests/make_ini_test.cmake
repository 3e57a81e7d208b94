# Checks cmake/make_ini.cmake on small fixtures (data/): catalogue lines become
# "Msg<id>=<text>" keys of the [Messages] section, in the INI file and in the built-in
# table, and a catalogue that is malformed or gives a number a second text stops the
# build with a message naming the line or the number.
#   cmake -DMAKE_INI=<make_ini.cmake> -DWORK=<scratch dir> -P make_ini_test.cmake
set(_data ${CMAKE_CURRENT_LIST_DIR}/data)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

function(run_make_ini out catalogues result_var output_var)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DOUT=${WORK}/${out}.ini -DCPP=${WORK}/${out}.cpp -DINI=${_data}/program.ini
            -DFRAGMENTS=${_data}/program.msg -DCATALOGUES=${catalogues} -P ${MAKE_INI}
    RESULT_VARIABLE _result ERROR_VARIABLE _error OUTPUT_VARIABLE _output)
  set(${result_var} ${_result} PARENT_SCOPE)
  set(${output_var} "${_error}${_output}" PARENT_SCOPE)
endfunction()

# Runs the writer and compares the INI it wrote with the text in the variable expected_var
# (named, since the texts hold ";").
function(expect_ini out catalogues expected_var)
  run_make_ini(${out} "${catalogues}" _result _output)
  if(NOT _result EQUAL 0)
    message(FATAL_ERROR "${out}: ${_output}")
  endif()
  file(READ ${WORK}/${out}.ini _ini)
  if(NOT _ini STREQUAL ${expected_var})
    message(FATAL_ERROR "${out}: the INI is\n${_ini}\nnot\n${${expected_var}}")
  endif()
endfunction()

# Without catalogues the INI is what it always was.
set(_expected_plain "[settings]\nPath=/tmp\n\n[Messages]\nMsg600=30 Detail: @P1\nMsg801=30 The path setting is empty.\n")
expect_ini(plain "" _expected_plain)

# With the library's catalogue: its ids become Msg keys, comments and blank lines go, the
# text (escapes and ";" included) stays as it is; the built-in table has the same lines.
set(_expected "${_expected_plain}Msg23553=The mail transport reported error %lu; it has no message for it.\nMsg23554=Line one\\nline two\n")
expect_ini(library "${_data}/library.cat" _expected)
file(READ ${WORK}/library.cpp _cpp)
string(FIND "${_cpp}" "\nMsg23554=Line one\\nline two\n" _at)
if(_at EQUAL -1)
  message(FATAL_ERROR "the built-in table lacks Msg23554:\n${_cpp}")
endif()

# Refusals: the message names the catalogue and what is wrong; no INI is written.
foreach(_case "clash.cat|message 600 has a text already" "malformed.cat|the line \"not a message line\"")
  string(REPLACE "|" ";" _case "${_case}")
  list(GET _case 0 _file)
  list(GET _case 1 _why)
  run_make_ini(refused "${_data}/${_file}" _result _output)
  # CMake wraps an error's text at spaces to fit its width, so where the break falls
  # depends on the length of the clone's path: compare with white space joined.
  string(REGEX REPLACE "[ \n]+" " " _output "${_output}")
  string(FIND "${_output}" "${_why}" _at)
  if(_result EQUAL 0 OR _at EQUAL -1 OR EXISTS ${WORK}/refused.ini)
    message(FATAL_ERROR "${_file}: result ${_result}, expected a refusal saying \"${_why}\":\n${_output}")
  endif()
endforeach()

# The [Usage] section goes into the built-in table for --help, up to the next section; a
# program without one registers none.
execute_process(
  COMMAND ${CMAKE_COMMAND} -DOUT=${WORK}/usage.ini -DCPP=${WORK}/usage.cpp -DINI=${_data}/usage.ini
          -DFRAGMENTS=${_data}/program.msg -DCATALOGUES= -P ${MAKE_INI}
  RESULT_VARIABLE _result ERROR_VARIABLE _output)
if(NOT _result EQUAL 0)
  message(FATAL_ERROR "usage: ${_output}")
endif()
file(READ ${WORK}/usage.cpp _cpp)
string(FIND "${_cpp}" "BuiltinUsageRegistration kProgramBuiltinUsage(R\"qvmsg(\n[Usage]\nUsage1=usage: program FILE\nUsage2=@tb.-x a switch\n\n\n)qvmsg\");" _at)
string(FIND "${_cpp}" "Key=value" _after)
if(_at EQUAL -1 OR NOT _after EQUAL -1)
  message(FATAL_ERROR "the built-in usage is not the [Usage] section alone:\n${_cpp}")
endif()
file(READ ${WORK}/plain.cpp _cpp)
string(FIND "${_cpp}" "BuiltinUsageRegistration" _at)
if(NOT _at EQUAL -1)
  message(FATAL_ERROR "a program without [Usage] registers a usage:\n${_cpp}")
endif()
