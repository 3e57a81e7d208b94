# Helpers shared by every directory's CMakeLists.
#
# Build cost: every target is a unity build (CMAKE_UNITY_BUILD, set at the top), so a
# directory's files compile in batches of up to 32; the test programs and the larger libraries
# also precompile the headers nearly all of their files include. File-local names must
# therefore be unique within a directory: a helper in an anonymous namespace that two files
# of one directory both define is a compile error in the unity build: a helper written
# twice belongs once in the directory's shared header, and a name that merely collides is
# named after what it does in its file.

# Standard headers that most library files include, and GoogleTest with the headers test
# files pull. Each set is precompiled once a build tree, by a target of its own compiled as
# the targets of its kind are (qv_pch_library: position-independent, with the fuzzing
# build's coverage counters; qv_pch_test: a test program's options), and every library and
# test program reuses that one (REUSE_FROM): a precompiled header is 50-200 MB, and one a
# target was most of an optimised tree. A target of either kind whose own definitions or
# include directories differ still reuses it: the headers precompiled are system headers
# that none of those reach. One whose own options change what the compiler predefines or
# how it reads C++ (-O0 in an optimised tree, -fno-exceptions, another standard) cannot,
# and sets DISABLE_PRECOMPILE_HEADERS on itself.
set(QV_LIBRARY_PCH <algorithm> <cstdint> <cstring> <functional> <map> <memory> <optional>
    <string> <string_view> <utility> <vector>)
set(QV_TEST_PCH <gtest/gtest.h> <gmock/gmock.h> <filesystem> <fstream> <sstream> ${QV_LIBRARY_PCH})

# qv_library_pch(TARGET): a library (static, object or shared, position-independent) takes
# the standard headers precompiled once for all libraries.
function(qv_library_pch target)
  if(QV_PCH)
    target_precompile_headers(${target} REUSE_FROM qv_pch_library)
  endif()
endfunction()

# qv_library(NAME [OBJECT] [EXCLUDE files...]): one library target per subsystem directory,
# built from the .cpp files at the top of that directory but those excluded (a unit with a
# target of its own); includes are written from src/. A static library, or with OBJECT the
# compiled files alone: what a class library's shared library is linked from, and whatever
# else carries a copy of them (the XML data import plug-in), so that they compile once.
function(qv_library name)
  cmake_parse_arguments(PARSE_ARGV 1 _l "OBJECT" "" "EXCLUDE")
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(_x IN LISTS _l_EXCLUDE)
    list(REMOVE_ITEM _srcs ${CMAKE_CURRENT_SOURCE_DIR}/${_x})
  endforeach()
  if(_l_OBJECT)
    add_library(${name} OBJECT ${_srcs})
  else()
    add_library(${name} STATIC ${_srcs})
  endif()
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  qv_fuzz_instrument(${name})
  list(LENGTH _srcs _count)
  if(_count GREATER 8)
    qv_library_pch(${name})
  endif()
endfunction()

# qv_fuzz_instrument(TARGET): in a fuzzing build the code under test carries libFuzzer's
# coverage counters. The test programs that link it are ordinary programs: the sanitizer
# runtime they link provides the counters' hooks.
function(qv_fuzz_instrument target)
  if(QV_FUZZ)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
endfunction()

# qv_test_only(TARGET): with QV_TESTS off the target is built only when asked for.
function(qv_test_only target)
  if(NOT QV_TESTS)
    set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
endfunction()

# The two precompiled headers' own targets (see QV_LIBRARY_PCH above).
if(QV_PCH)
  set(_qv_pch_source ${CMAKE_BINARY_DIR}/qv_pch_source.cpp)
  file(CONFIGURE OUTPUT ${_qv_pch_source} CONTENT "// The precompiled headers' own target compiles nothing else.\n")
  add_library(qv_pch_library OBJECT ${_qv_pch_source})
  set_target_properties(qv_pch_library PROPERTIES POSITION_INDEPENDENT_CODE ON UNITY_BUILD OFF)
  target_precompile_headers(qv_pch_library PRIVATE ${QV_LIBRARY_PCH})
  qv_fuzz_instrument(qv_pch_library)
  add_library(qv_pch_test OBJECT ${_qv_pch_source})
  qv_test_only(qv_pch_test)
  set_target_properties(qv_pch_test PROPERTIES UNITY_BUILD OFF)
  target_link_libraries(qv_pch_test PRIVATE GTest::gtest GTest::gmock)
  target_precompile_headers(qv_pch_test PRIVATE ${QV_TEST_PCH})
endif()

# qv_test_program(NAME SOURCES files... LIBS libs... [LOCK resource]): a GoogleTest program
# whose tests CTest lists when it runs them (not at build time), with the directory's
# tests/data as QV_TEST_DATA and the build tree's shipped data (share/, with the files the
# build makes there) as QV_SHARE_DIR; with LOCK every test of it holds that CTest resource lock
# (a service of the machine that only one test may use at a time).
function(qv_test_program name)
  cmake_parse_arguments(PARSE_ARGV 1 _t "" "LOCK" "SOURCES;LIBS")
  set(_lock)
  if(_t_LOCK)
    set(_lock RESOURCE_LOCK ${_t_LOCK})
  endif()
  add_executable(${name} ${_t_SOURCES})
  qv_test_only(${name})
  target_link_libraries(${name} PRIVATE ${_t_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    QV_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/tests/data"
    QV_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
    QV_PROJECT_DIR="${PROJECT_SOURCE_DIR}"
    QV_SHARE_DIR="${CMAKE_BINARY_DIR}/share"
    QV_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  if(QV_PCH)
    target_precompile_headers(${name} REUSE_FROM qv_pch_test)
  endif()
  # Under the sanitizers the tests and the programs they start leave dynamic TLS untracked:
  # with this toolchain's runtime and glibc, tracking it can record a garbage block for a
  # library loaded with dlopen (the XML import's plug-in and its libraries), and the leak
  # check at exit then dies reading it ("Tracer caught signal 11"), depending only on where
  # the process's memory happens to lie.
  set(_sanitizer_env)
  if(QV_SANITIZE)
    set(_sanitizer_env ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=string_append::intercept_tls_get_addr=0")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QV_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR}/tests/data" ${_sanitizer_env} ${_lock})
endfunction()

# qv_tests(NAME LIBS...): one GoogleTest program from the directory's tests/*.cpp.
function(qv_tests name)
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  qv_test_program(${name} SOURCES ${_srcs} LIBS ${ARGN})
endfunction()

# qv_program_ini(TARGET INI FRAGMENTS... [CATALOGUES CATALOGUE...]): writes the program's
# INI file beside it. The program's own sections come first, then one [Messages] section
# made of the message fragments (files of Msg lines without a section header), so every
# number a program can report has its text. Catalogues (files of "<id>=<text>" lines, the
# class libraries' messages/*.cat) are added to the section as "Msg<id>=<text>" lines,
# which is where a program that loads the class libraries' texts from its INI file finds
# them. The same section is compiled into the program as its built-in message texts
# (runtime/builtin_messages.h), which stand in for a number that the INI a site gives
# lacks: the fragments are the one place a text is written.
function(qv_program_ini target ini)
  cmake_parse_arguments(PARSE_ARGV 2 _qpi "" "" "CATALOGUES")
  set(_out ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${target}.ini)
  set(_cpp ${CMAKE_CURRENT_BINARY_DIR}/${target}_builtin_messages.cpp)
  list(JOIN _qpi_UNPARSED_ARGUMENTS "|" _frags)
  list(JOIN _qpi_CATALOGUES "|" _cats)
  add_custom_command(OUTPUT ${_out} ${_cpp}
    COMMAND ${CMAKE_COMMAND} -DOUT=${_out} -DCPP=${_cpp} -DINI=${ini} -DFRAGMENTS=${_frags}
            -DCATALOGUES=${_cats} -P ${PROJECT_SOURCE_DIR}/cmake/make_ini.cmake
    VERBATIM
    DEPENDS ${ini} ${_qpi_UNPARSED_ARGUMENTS} ${_qpi_CATALOGUES} ${PROJECT_SOURCE_DIR}/cmake/make_ini.cmake
    COMMENT "Writing ${target}.ini and its built-in message table")
  add_custom_target(${target}_ini ALL DEPENDS ${_out} ${_cpp})
  add_dependencies(${target} ${target}_ini)
  # Its own translation unit: the table is one large literal, and a unity batch would
  # recompile the program's other files whenever a message text changes.
  set_source_files_properties(${_cpp} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  target_sources(${target} PRIVATE ${_cpp})
endfunction()

# qv_fuzzer(NAME SOURCE LIBS...): a fuzz target with its seed corpus in fuzz/NAME/.
#  - In a fuzzing build (QV_FUZZ, clang) it is a libFuzzer program, and the CTest test NAME
#    (label "fuzz") runs it for QV_FUZZ_SECONDS on a copy of the seeds, so the run never
#    writes into the source tree; libFuzzer executes every seed before it mutates any.
#  - Otherwise the same entry point is linked with the replay driver, and the test
#    NAME_replay (label "replay") runs every seed through it once, so an input that once
#    crashed keeps being tried by every build.
function(qv_fuzzer name source)
  add_executable(${name} ${source})
  qv_test_only(${name})
  target_link_libraries(${name} PRIVATE ${ARGN})
  set(_seeds ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/${name})
  if(QV_FUZZ)
    qv_fuzz_instrument(${name})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set(_work ${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus)
    add_test(NAME ${name}
      COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=1
              ${CMAKE_COMMAND} -DFUZZER=$<TARGET_FILE:${name}> -DSEEDS=${_seeds} -DWORK=${_work}
              -DSECONDS=$ENV{QV_FUZZ_SECONDS} -P ${PROJECT_SOURCE_DIR}/cmake/run_fuzzer.cmake)
    set_tests_properties(${name} PROPERTIES LABELS fuzz)
  else()
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src/port/testing/fuzz_replay_main.cpp)
    # The entry point and the driver are separate translation units, as with libFuzzer.
    set_source_files_properties(${PROJECT_SOURCE_DIR}/src/port/testing/fuzz_replay_main.cpp
      TARGET_DIRECTORY ${name} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    add_test(NAME ${name}_replay COMMAND ${name} ${_seeds})
    set_tests_properties(${name}_replay PROPERTIES LABELS replay)
  endif()
endfunction()

# Installation layout (GNUInstallDirs), as `make install` and the package lay it out:
#   bin/                   programs (RUNPATH $ORIGIN/../<libdir>/vorlane; none for the
#                          lean programs below)
#   <libdir>/vorlane/      shared libraries, plug-ins, message catalogues beside
#                          libqvutility.so (RUNPATH $ORIGIN)
#   <datadir>/vorlane/     shipped data: share/'s tables, key files, fonts
#   <sysconfdir>/vorlane/  the programs' INI files (/etc/vorlane for the prefix /usr)
# The programs find these through src/port/install_layout.h.in, configured from the same
# variables. One line per target installs it:
#   qv_install_program(TARGET...)               a program into bin/
#   qv_install_library(TARGET...)               a shared library into <libdir>/vorlane/
#   qv_install_plugin(TARGET...)                a plug-in (loaded by name) there too
#   qv_install_config(TARGET [SET S/K=V...])    the program's built INI into <sysconfdir>/vorlane,
#                                               each SET replacing key K of section S
#   qv_install_data(PATH... [DESTINATION sub] [MATCHING glob])
#                                               files or directories into <datadir>/vorlane[/sub];
#                                               of a directory with MATCHING, the files that match
#   qv_install_sample_config(FILE...)           sample configuration files into <sysconfdir>/vorlane
#   qv_install_man(PAGE.N...)                   manual pages into <mandir>/manN
# Test-only programs and libraries get none of these and are never installed.
include(GNUInstallDirs)
set(QV_INSTALL_LIBDIR ${CMAKE_INSTALL_LIBDIR}/vorlane)
set(QV_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/vorlane)
# The full path: for the prefix /usr the configuration is /etc/vorlane, not /usr/etc.
set(QV_INSTALL_SYSCONFDIR ${CMAKE_INSTALL_FULL_SYSCONFDIR}/vorlane)

# A program that starts once a job (the job server and its print agent) and links no
# shared library of the project, and a plug-in that such a program loads (the XML data
# import), which carries its own copy of the class libraries it uses:
# - the C++ runtime is linked into it, which spares its start the loading and relocation of
#   libstdc++ and libgcc_s (about a sixth of a one-invoice print agent run); the plug-ins
#   speak C across their boundary and catch every exception inside it, so each binary's
#   copy of the runtime serves only its own code. The sanitizer builds keep the shared
#   runtime, which their interceptors expect.
# - the build tree's copy of a program gets the installed runtime path as well. Made for an
#   in-place edit at installation, the build tree's path would be padded with empty entries,
#   which the loader takes for the current directory: the program would look for its
#   libraries first where it runs (the server's tasks run in the collector, which takes
#   files from outside), at a score of failed opens a library.
# - only the functions and data it reaches are linked (--gc-sections over the sections of
#   their own that the optimised builds give each), and only the shared libraries those
#   call into are named (--as-needed): less to map, relocate and fault in at every start.
#   Its relative relocations are packed (DT_RELR) where the linker can: the loader reads a
#   bitmap of a few hundred bytes in place of a table of some 90 KB.
# qv_lean_program(TARGET...) gives a program all three; qv_lean_link(TARGET...) gives a
# plug-in the first and the last.
include(CheckLinkerFlag)
# Asked of the linker the programs are linked with (add_link_options picks lld for clang)
# and with warnings fatal: a linker that does not know the option (lld before 15) only
# warns of it, at every link, and packs nothing.
get_directory_property(_qv_link_options LINK_OPTIONS)
check_linker_flag(CXX "${_qv_link_options};-Wl,--fatal-warnings;-Wl,-z,pack-relative-relocs" QV_LINKER_PACKS_RELOCS)
function(qv_lean_link)
  foreach(_t IN LISTS ARGN)
    if(NOT (QV_SANITIZE OR QV_FUZZ) AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
      target_link_options(${_t} PRIVATE -static-libstdc++ -static-libgcc -Wl,--gc-sections -Wl,--as-needed)
      if(QV_LINKER_PACKS_RELOCS)
        target_link_options(${_t} PRIVATE -Wl,-z,pack-relative-relocs)
      endif()
    endif()
  endforeach()
endfunction()

# A lean program carries no runtime path at all, in the build tree or installed: it links
# no shared library of the project and loads its plug-ins by their full paths, so the path
# would only send the loader through a dozen subdirectories of the project's library
# directory (hardware-capability and tls variants) before each system library, two failed
# look-ups each, at every start of every job.
function(qv_lean_program)
  foreach(_t IN LISTS ARGN)
    set_target_properties(${_t} PROPERTIES BUILD_WITH_INSTALL_RPATH ON INSTALL_RPATH "" QV_LEAN_PROGRAM ON)
  endforeach()
  qv_lean_link(${ARGN})
endfunction()

function(qv_install_program)
  foreach(_t IN LISTS ARGN)
    get_target_property(_lean ${_t} QV_LEAN_PROGRAM)
    if(NOT _lean)
      set_target_properties(${_t} PROPERTIES INSTALL_RPATH "$ORIGIN/../${QV_INSTALL_LIBDIR}")
    endif()
    install(TARGETS ${_t} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endforeach()
endfunction()

# A script an administrator runs (as root): into sbin/.
function(qv_install_admin_script)
  install(PROGRAMS ${ARGN} DESTINATION ${CMAKE_INSTALL_SBINDIR})
endfunction()

function(qv_install_library)
  foreach(_t IN LISTS ARGN)
    set_target_properties(${_t} PROPERTIES INSTALL_RPATH "$ORIGIN")
    install(TARGETS ${_t} LIBRARY DESTINATION ${QV_INSTALL_LIBDIR} NAMELINK_SKIP)
  endforeach()
endfunction()

function(qv_install_plugin)
  qv_install_library(${ARGN})
endfunction()

function(qv_install_config target)
  cmake_parse_arguments(PARSE_ARGV 1 _c "" "" "SET")
  set(_in ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${target}.ini)
  set(_out ${CMAKE_BINARY_DIR}/installed/${target}.ini)
  list(JOIN _c_SET "|" _set)
  add_custom_command(OUTPUT ${_out}
    COMMAND ${CMAKE_COMMAND} -DIN=${_in} -DOUT=${_out} -DSET=${_set} -P ${PROJECT_SOURCE_DIR}/cmake/installed_ini.cmake
    DEPENDS ${_in} ${PROJECT_SOURCE_DIR}/cmake/installed_ini.cmake VERBATIM
    COMMENT "Writing the installed ${target}.ini")
  add_custom_target(${target}_installed_ini ALL DEPENDS ${_out})
  add_dependencies(${target}_installed_ini ${target}_ini)
  install(FILES ${_out} DESTINATION ${QV_INSTALL_SYSCONFDIR})
endfunction()

function(qv_install_sample_config)
  install(FILES ${ARGN} DESTINATION ${QV_INSTALL_SYSCONFDIR})
endfunction()

function(qv_install_man)
  foreach(_page IN LISTS ARGN)
    string(REGEX REPLACE ".*\\.([0-9])$" "\\1" _section "${_page}")
    install(FILES ${_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${_section})
  endforeach()
endfunction()

function(qv_install_data)
  cmake_parse_arguments(PARSE_ARGV 0 _d "" "DESTINATION;MATCHING" "")
  set(_dest ${QV_INSTALL_DATADIR})
  if(_d_DESTINATION)
    set(_dest ${_dest}/${_d_DESTINATION})
  endif()
  set(_match)
  if(_d_MATCHING)
    set(_match FILES_MATCHING PATTERN ${_d_MATCHING})
  endif()
  foreach(_p IN LISTS _d_UNPARSED_ARGUMENTS)
    # With MATCHING the path is a directory, which may be one the build fills.
    if(IS_DIRECTORY ${_p} OR _match)
      install(DIRECTORY ${_p}/ DESTINATION ${_dest} ${_match})
    else()
      install(FILES ${_p} DESTINATION ${_dest})
    endif()
  endforeach()
endfunction()
