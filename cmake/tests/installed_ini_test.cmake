# Checks cmake/installed_ini.cmake: a key replaced in its section, a key the section lacks
# added at its end, a value holding "/" and "=", and a section name holding "/" (the mail
# plug-in's [SMTP/POP3]) that the file lacks, added at the file's end.
#   cmake -DINSTALLED_INI=<installed_ini.cmake> -DWORK=<scratch dir> -P installed_ini_test.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(
  COMMAND ${CMAKE_COMMAND} -DIN=${CMAKE_CURRENT_LIST_DIR}/data/installed_in.ini -DOUT=${WORK}/out.ini
          "-DSET=settings/Path=/var/spool/a=b|Vorlane/Trace=t.trc|SMTP/POP3/POP3Server=|email/user="
          -P ${INSTALLED_INI}
  RESULT_VARIABLE _result ERROR_VARIABLE _output)
if(NOT _result EQUAL 0)
  message(FATAL_ERROR "${_output}")
endif()
file(READ ${WORK}/out.ini _ini)
set(_expected "; settings\n[Vorlane]\nLogFile=x.log\n\nTrace=t.trc\n[settings]\nPath=/var/spool/a=b\nOther=1\n\n[SMTP/POP3]\nPOP3Server=\n\n[email]\nuser=\n")
if(NOT _ini STREQUAL _expected)
  message(FATAL_ERROR "the installed INI is\n${_ini}\nnot\n${_expected}")
endif()
