# Builds the fuzz targets (olv_fuzz_targets) of the sanitizer build in BUILD_DIR for a build that
# cannot build them itself (see olv_add_fuzz_test): configures BUILD_DIR as the asan preset of
# SOURCE_DIR first when it holds no build yet, or one without the fuzz targets, and builds with
# JOBS jobs.
#   cmake -DSOURCE_DIR=... -DBUILD_DIR=... -DJOBS=n -P BuildFuzzTargets.cmake
set(cache ${BUILD_DIR}/CMakeCache.txt)
set(configure ON)
if(EXISTS ${cache})
  file(STRINGS ${cache} fuzz REGEX "^OLV_FUZZ:BOOL=")
  file(STRINGS ${cache} sanitize REGEX "^OLV_SANITIZE:BOOL=")
  if(fuzz MATCHES "=(ON|TRUE|1)$" AND sanitize MATCHES "=(ON|TRUE|1)$")
    set(configure OFF)
  endif()
endif()
if(configure)
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BUILD_DIR} --preset asan -DOLV_FUZZ=ON
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "Configuring ${BUILD_DIR} for the fuzz targets failed")
  endif()
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target olv_fuzz_targets -j ${JOBS}
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "Building the fuzz targets in ${BUILD_DIR} failed")
endif()
