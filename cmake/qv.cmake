# Helpers shared by every directory's CMakeLists.

# qv_library(NAME DIR): one library target per subsystem directory, built from the
# .cpp files at the top of that directory; includes are written from src/.
function(qv_library name)
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${_srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()

# qv_tests(NAME LIBS...): one GoogleTest executable from the directory's tests/*.cpp.
# Tests run with the directory's tests/data as QV_TEST_DATA.
function(qv_tests name)
  if(QV_FUZZ)
    return()
  endif()
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  add_executable(${name} ${_srcs})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    QV_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/tests/data"
    QV_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
    QV_PROJECT_DIR="${PROJECT_SOURCE_DIR}"
    QV_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QV_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
endfunction()

# qv_program_ini(TARGET FRAGMENTS...): writes the program's INI file beside it. The
# program's own sections come first, then one [Messages] section made of the message
# fragments (files of Msg lines without a section header), so every number a program
# can report has its text.
function(qv_program_ini target ini)
  set(_out ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${target}.ini)
  list(JOIN ARGN "|" _frags)
  add_custom_command(OUTPUT ${_out}
    COMMAND ${CMAKE_COMMAND} -DOUT=${_out} -DINI=${ini} -DFRAGMENTS=${_frags}
            -P ${PROJECT_SOURCE_DIR}/cmake/make_ini.cmake
    VERBATIM
    DEPENDS ${ini} ${ARGN} ${PROJECT_SOURCE_DIR}/cmake/make_ini.cmake
    COMMENT "Writing ${target}.ini")
  add_custom_target(${target}_ini ALL DEPENDS ${_out})
  add_dependencies(${target} ${target}_ini)
endfunction()

# qv_fuzzer(NAME SOURCE LIBS...): a libFuzzer target with a short CTest run over the seed
# corpus in fuzz/NAME/ (copied, so the run never writes into the source tree).
function(qv_fuzzer name source)
  if(NOT QV_FUZZ)
    return()
  endif()
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE ${ARGN})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set(_seeds ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/${name})
  set(_work ${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus)
  add_test(NAME ${name}
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=1
            ${CMAKE_COMMAND} -DFUZZER=$<TARGET_FILE:${name}> -DSEEDS=${_seeds} -DWORK=${_work}
            -DSECONDS=$ENV{QV_FUZZ_SECONDS} -P ${PROJECT_SOURCE_DIR}/cmake/run_fuzzer.cmake)
  set_tests_properties(${name} PROPERTIES LABELS fuzz)
endfunction()
