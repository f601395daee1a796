# Fails when a headless core file includes Qt or the window library. Qt may be included in
# platform/ui, in any ui/ folder, in app/, in tests and in benchmarks; elsewhere, of the window
# library only platform/ui/model (events and models without Qt) may be included.
# Run as: cmake -DROOT=<source folder> -P LayeringCheck.cmake
file(GLOB_RECURSE files RELATIVE ${ROOT} ${ROOT}/*.h ${ROOT}/*.cpp ${ROOT}/*.hpp)
set(checked 0)
set(faults "")
foreach(file IN LISTS files)
  if(file MATCHES "^(out|build-[^/]*|\\.[^/]*)/" OR file MATCHES "^(app|bench|platform/ui)/"
     OR file MATCHES "(^|/)(ui|tests)/")
    continue()
  endif()
  math(EXPR checked "${checked} + 1")
  file(STRINGS ${ROOT}/${file} lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS lines)
    if(line MATCHES "<Q[A-Za-z]*(/[A-Za-z]+)?>" OR line MATCHES "\"platform/ui/" OR line MATCHES "/ui/[^\"]*\"")
      if(NOT line MATCHES "\"platform/ui/model/")
        string(APPEND faults "  ${file}: ${line}\n")
      endif()
    endif()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "Headless core files include Qt or the window library:\n${faults}")
endif()
message(STATUS "LayeringCheck: ${checked} core files include neither Qt nor the window library")
