# qv_soname(VAR LIBRARY FALLBACK): the soname of the shared library LIBRARY (a path,
# usually the -dev package's unversioned link), read from its dynamic section at configure
# time. Programs that load a library when first needed (port/shared_library.h) open it by
# this name, so they get the version whose headers they were compiled against, whichever
# release of the distribution builds them. FALLBACK when the name cannot be read. The real
# path of each library read is kept in the global property QV_LOADED_LIBRARIES, from which
# the package build names the packages that hold them (packaging/).
function(qv_soname var library fallback)
  set(_soname "")
  if(library AND EXISTS "${library}" AND CMAKE_READELF)
    get_filename_component(_real "${library}" REALPATH)
    execute_process(COMMAND ${CMAKE_READELF} -d "${_real}" OUTPUT_VARIABLE _dynamic
                    ERROR_QUIET RESULT_VARIABLE _rc)
    if(_rc EQUAL 0 AND _dynamic MATCHES "\\(SONAME\\)[^\n]*\\[([^]\n]+)\\]")
      set(_soname "${CMAKE_MATCH_1}")
      set_property(GLOBAL APPEND PROPERTY QV_LOADED_LIBRARIES "${_real}")
    endif()
  endif()
  if(_soname STREQUAL "")
    set(_soname "${fallback}")
    message(STATUS "soname of ${library}: not read, using ${fallback}")
  endif()
  set(${var} "${_soname}" PARENT_SCOPE)
endfunction()
