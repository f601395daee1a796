# Unity batches: the sources of each target compile a few at a time as one translation unit, so
# the heavy headers they share (GoogleTest, Qt, the runtime) are read once a batch rather than
# once a file. unity_batches.py chooses the batches and keeps apart files whose file-local names,
# using-directives or macros would meet; the build checks every batch again before one of them
# compiles, so an edit that makes two batched files collide fails the build with the names
# and sends the next build back through configure, which batches afresh.
#
# The batches are sources of our own that include their members by their path from the
# repository root: they read the same in every clone, so the compiler cache serves them to
# other checkouts too.

option(OLV_UNITY "Compile the sources of each target in unity batches" ON)
# Each batch instantiates and optimises the templates its members share once: batches of 32
# compile the libraries in about three quarters of the processor time that batches of 8 took.
set(OLV_UNITY_BATCH_SIZE 32 CACHE STRING "Most sources in one unity batch")

# Finds python3 past pyenv's shims (and their like, in a "shims" folder on the PATH): a shim runs
# a shell script of its own before each start, over a second of processor time, and FindPython
# starts the interpreter several times at every configure. Without another python3 it takes one.
macro(olv_find_python)
  set(_olv_ignored ${CMAKE_IGNORE_PATH})
  string(REPLACE ":" ";" _olv_path "$ENV{PATH}")
  foreach(_olv_dir IN LISTS _olv_path)
    if(_olv_dir MATCHES "/shims/?$")
      list(APPEND CMAKE_IGNORE_PATH ${_olv_dir})
    endif()
  endforeach()
  find_package(Python3 COMPONENTS Interpreter QUIET)
  set(CMAKE_IGNORE_PATH ${_olv_ignored})
  if(NOT Python3_Interpreter_FOUND)
    find_package(Python3 COMPONENTS Interpreter QUIET)
  endif()
endmacro()

# Batches every C++ target defined in the calling folder and below; call once, from the top
# folder of a project, after its last target.
function(olv_unity_batches)
  if(NOT OLV_UNITY)
    return()
  endif()
  olv_find_python()
  if(NOT Python3_Interpreter_FOUND)
    message(STATUS "python3 not found: sources compile one by one")
    return()
  endif()
  # A version manager's shim (pyenv) runs a shell script of its own before every start, which
  # costs more than a check of a target's batches: the build calls the interpreter behind it.
  execute_process(COMMAND ${Python3_EXECUTABLE} -c "import sys; print(sys.executable)"
                  OUTPUT_VARIABLE python OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
  if(failed OR NOT EXISTS "${python}")
    set(python ${Python3_EXECUTABLE})
  endif()
  # -S: the batcher needs nothing beyond the standard library, and an installation's site
  # packages (their .pth files) can take longer to import than a check takes.
  set(python ${python} -S)
  set(dir ${CMAKE_BINARY_DIR}/unity)
  set(script ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/unity_batches.py)
  # The repository root, two folders above this module (scripts/unity).
  cmake_path(GET CMAKE_CURRENT_FUNCTION_LIST_DIR PARENT_PATH root)
  cmake_path(GET root PARENT_PATH root)
  set(manifest "")
  olv_unity_collect_targets(${CMAKE_CURRENT_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    olv_unity_candidates(${target} ${root} sources)
    list(LENGTH sources count)
    if(count GREATER 1)
      list(JOIN sources "|" joined)
      string(APPEND manifest "${target}\t${joined}\n")
    endif()
  endforeach()
  file(MAKE_DIRECTORY ${dir})
  file(WRITE ${dir}/manifest.txt "${manifest}")
  execute_process(COMMAND ${python} ${script} group ${dir}/manifest.txt ${dir}
                          ${OLV_UNITY_BATCH_SIZE} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "unity_batches.py could not batch the sources")
  endif()
  include(${dir}/batches.cmake)

  # A failed check touches this file, which makes the next build configure again.
  set(stale ${dir}/regroup.stamp)
  if(NOT EXISTS ${stale})
    file(WRITE ${stale} "")
  endif()
  set_property(DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${stale} ${script})
  if(NOT OLV_UNITY_BATCHED)
    return()
  endif()
  # One check for every target: a start of the checker costs far more than the pairs of all the
  # batches, and a check per target started it about a hundred times in a build. It runs again
  # when a batched source or a header one of them includes changes (the depfile names them).
  set(stamp ${dir}/batches.checked)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${python} ${script} check ${dir} ${stamp} ${stamp}.d ${stale}
    DEPENDS ${script} ${dir}/batches.json
    DEPFILE ${stamp}.d
    COMMENT "Checking the unity batches")
  add_custom_target(olv_unity_check DEPENDS ${stamp})
  foreach(target IN LISTS OLV_UNITY_BATCHED)
    add_dependencies(${target} olv_unity_check)
  endforeach()
endfunction()

function(olv_unity_collect_targets directory out)
  get_property(found DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    olv_unity_collect_targets(${subdirectory} more)
    list(APPEND found ${more})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The sources of a compiled target that may join a batch: C++ files of the repository with no
# flags of their own. A target opts out with the property OLV_UNITY set to OFF.
function(olv_unity_candidates target root out)
  set(result "")
  get_target_property(type ${target} TYPE)
  get_target_property(opted ${target} OLV_UNITY)
  if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$"
     OR (NOT opted STREQUAL "opted-NOTFOUND" AND NOT opted))
    set(${out} "" PARENT_SCOPE)
    return()
  endif()
  get_target_property(source_dir ${target} SOURCE_DIR)
  get_target_property(sources ${target} SOURCES)
  foreach(source IN LISTS sources)
    if(source MATCHES "\\$<" OR NOT source MATCHES "\\.(cpp|cc|cxx)$")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} NORMALIZE OUTPUT_VARIABLE path)
    cmake_path(IS_PREFIX root ${path} NORMALIZE inside)
    if(NOT inside OR NOT EXISTS ${path})
      continue()
    endif()
    set(own "")
    foreach(property COMPILE_DEFINITIONS COMPILE_OPTIONS COMPILE_FLAGS INCLUDE_DIRECTORIES GENERATED
                     HEADER_FILE_ONLY SKIP_UNITY_BUILD_INCLUSION)
      get_source_file_property(value ${path} TARGET_DIRECTORY ${target} ${property})
      if(value)
        set(own ${property})
      endif()
    endforeach()
    if(NOT own)
      list(APPEND result ${path})
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()
