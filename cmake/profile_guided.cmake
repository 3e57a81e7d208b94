# Profile-guided and link-time optimisation of the print agent (gcc's optimised builds).
#
# The merge engine is a long chain of small decisions per field (which command, which
# font, which symbol set, does the text fit); the compiler lays such code out well only
# when it knows which way each decision goes, and inlines across the libraries only when
# it sees them whole. So an optimised gcc build makes its qvmerge in two more trees of the
# same sources, each configured by this file:
#
#   BINARY_DIR/profile-training   QV_PROFILE_STAGE=generate: qvmerge and invoice-demo
#                                 instrumented with -fprofile-generate, which then print
#                                 the bulk invoices of invoice-demo in PDF, PCL and
#                                 PostScript and a one-invoice PDF job
#                                 (cmake/profile_training.sh): the month-end invoice run
#                                 the agent exists for, and the start-up of every job;
#   BINARY_DIR/profile-optimised  QV_PROFILE_STAGE=use: qvmerge alone, compiled with
#                                 -fprofile-use from those counts and linked with -flto.
#
# This build's qvmerge is then that program (copied over its own link's output, which
# is what installs and packages take). Every other program and test links the libraries
# as this tree compiles them, without either. The profile changes only the code's layout
# and the compiler's choices, never what it computes. A changed source is compiled and
# trained on first, then compiled from the new counts (units it did not touch keep the
# code they were compiled to); -fprofile-prefix-path makes the counts' file names (which
# gcc derives from each object's path) the same in both trees.
#
# QV_PROFILE_GUIDED (on by default where it applies) turns it off: a debug or sanitizer
# build, clang, or a build that must not spend the time of the two trees.

set(_qv_pgo_default OFF)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT (QV_SANITIZE OR QV_FUZZ)
   AND CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo)$")
  set(_qv_pgo_default ON)
endif()
option(QV_PROFILE_GUIDED "Build qvmerge from a training run, with link-time optimisation (gcc, optimised builds)"
       ${_qv_pgo_default})
set(QV_PROFILE_STAGE "" CACHE STRING "generate or use: a tree of a profile-guided build (set by the build that makes it)")
set(QV_PROFILE_DIR "" CACHE PATH "Where the training's counts are (set by the build that makes the tree)")

if(QV_PROFILE_STAGE STREQUAL "generate")
  # -fprofile-update=single: the agent is one thread, and the counts stay exact and the
  # build reproducible.
  add_compile_options(-fprofile-generate=${QV_PROFILE_DIR} -fprofile-update=single
                      -fprofile-prefix-path=${CMAKE_BINARY_DIR})
  add_link_options(-fprofile-generate=${QV_PROFILE_DIR})
elseif(QV_PROFILE_STAGE STREQUAL "use")
  # A unit the training's programs never linked has no counts: it is compiled as usual.
  add_compile_options(-fprofile-use=${QV_PROFILE_DIR} -fprofile-partial-training
                      -fprofile-prefix-path=${CMAKE_BINARY_DIR} -Wno-missing-profile -flto=auto)
  add_link_options(-flto=auto)
  if(CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    # The link compiles the code again: it needs the top-level CMakeLists' answer to gcc
    # 12's false warnings inside libstdc++ as the compiles had it.
    add_link_options(-Wno-stringop-overflow -Wno-stringop-overread -Wno-restrict -Wno-array-bounds)
  endif()
endif()

# Called where qvmerge is made (its POST_BUILD step must be added there).
function(qv_profile_guided_agent)
  if(QV_PROFILE_STAGE STREQUAL "generate")
    # The training itself, run again when the instrumented programs change.
    set(_stamp ${CMAKE_BINARY_DIR}/profile.stamp)
    add_custom_command(OUTPUT ${_stamp}
      COMMAND ${PROJECT_SOURCE_DIR}/cmake/profile_training.sh ${CMAKE_RUNTIME_OUTPUT_DIRECTORY} ${QV_PROFILE_DIR}
              ${CMAKE_BINARY_DIR}/training ${_stamp}
      DEPENDS qvmerge invoice-demo ${PROJECT_SOURCE_DIR}/cmake/profile_training.sh
      COMMENT "Training the print agent's profile"
      VERBATIM)
    add_custom_target(qv_profile_train DEPENDS ${_stamp})
    return()
  endif()
  if(NOT QV_PROFILE_GUIDED OR QV_PROFILE_STAGE STREQUAL "use")
    return()
  endif()
  include(ExternalProject)
  set(_train ${CMAKE_BINARY_DIR}/profile-training)
  set(_optimised ${CMAKE_BINARY_DIR}/profile-optimised)
  set(_counts ${_train}/counts)
  # The two trees are this one's twins: the same compilers, flags and build type with its
  # flags (a package build's hardening flags too), so that the code the counts describe is the code
  # compiled from them, and the same install directories and project options, which the
  # programs carry (port/install_layout.h: where an installed qvmerge finds its plug-ins).
  set(_twin)
  get_cmake_property(_cached CACHE_VARIABLES)
  foreach(_v IN LISTS _cached)
    if(_v MATCHES "^(CMAKE_INSTALL_|QV_)" AND NOT _v MATCHES "^(QV_TESTS|QV_BENCH|QV_WERROR|QV_PROFILE_.*)$")
      get_property(_type CACHE ${_v} PROPERTY TYPE)
      if(_type MATCHES "^(BOOL|STRING|PATH|FILEPATH)$" AND NOT "${${_v}}" MATCHES ";")
        list(APPEND _twin "-D${_v}:${_type}=${${_v}}")
      endif()
    endif()
  endforeach()
  string(TOUPPER "${CMAKE_BUILD_TYPE}" _config)
  list(APPEND _twin
    -DCMAKE_BUILD_TYPE:STRING=${CMAKE_BUILD_TYPE}
    "-DCMAKE_C_FLAGS_${_config}:STRING=${CMAKE_C_FLAGS_${_config}}"
    "-DCMAKE_CXX_FLAGS_${_config}:STRING=${CMAKE_CXX_FLAGS_${_config}}"
    -DCMAKE_C_COMPILER:FILEPATH=${CMAKE_C_COMPILER}
    -DCMAKE_CXX_COMPILER:FILEPATH=${CMAKE_CXX_COMPILER}
    -DCMAKE_C_FLAGS:STRING=${CMAKE_C_FLAGS}
    -DCMAKE_CXX_FLAGS:STRING=${CMAKE_CXX_FLAGS}
    -DCMAKE_EXE_LINKER_FLAGS:STRING=${CMAKE_EXE_LINKER_FLAGS}
    -DQV_TESTS:BOOL=OFF
    -DQV_BENCH:BOOL=OFF
    -DQV_WERROR:BOOL=${QV_WERROR}
    -DQV_PROFILE_GUIDED:BOOL=OFF
    -DQV_PROFILE_DIR:PATH=${_counts})
  ExternalProject_Add(qv_profile_training
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${_train}
    CMAKE_GENERATOR ${CMAKE_GENERATOR}
    CMAKE_CACHE_ARGS ${_twin} -DQV_PROFILE_STAGE:STRING=generate
    BUILD_COMMAND ${CMAKE_COMMAND} --build ${_train} --target qv_profile_train
    INSTALL_COMMAND ""
    # Each tree's own build decides whether anything changed.
    BUILD_ALWAYS ON
    EXCLUDE_FROM_ALL ON)
  ExternalProject_Add(qv_profile_optimised
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${_optimised}
    CMAKE_GENERATOR ${CMAKE_GENERATOR}
    CMAKE_CACHE_ARGS ${_twin} -DQV_PROFILE_STAGE:STRING=use
    BUILD_COMMAND ${CMAKE_COMMAND} --build ${_optimised} --target qvmerge
    BUILD_BYPRODUCTS ${_optimised}/bin/qvmerge
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    EXCLUDE_FROM_ALL ON
    DEPENDS qv_profile_training)
  # A new training relinks the optimised qvmerge, and so this one, whose link ends by
  # taking that program's place.
  add_dependencies(qvmerge qv_profile_optimised)
  set_property(TARGET qvmerge APPEND PROPERTY LINK_DEPENDS ${_optimised}/bin/qvmerge)
  add_custom_command(TARGET qvmerge POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy ${_optimised}/bin/qvmerge $<TARGET_FILE:qvmerge>
    COMMENT "qvmerge: the profile-guided program"
    VERBATIM)
endfunction()
