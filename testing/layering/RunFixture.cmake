# Shows the layering check failing a configure (run by the test LayeringCheckRefusesEdges):
# the fixture project of this folder, copied to WORK, configures as it stands; an include of
# high's header added to low's source fails its configure, and so does a link from low to high;
# a Qt include in low fails the check of the includes alone.
#   cmake -DSOURCE=<source folder> -DWORK=<scratch folder> -DGENERATOR=<generator>
#         -DCOMPILER=<C++ compiler> -P RunFixture.cmake
set(fixture ${SOURCE}/testing/layering)
set(check ${SOURCE}/testing/LayeringCheck.cmake)

# Configures a fresh copy, with `edit` appended to the file `file` (none: as it stands) and the
# further arguments; `expected` is a text the output must hold: "" when the configure passes.
function(configure name file edit expected)
  set(src ${WORK}/${name}/src)
  file(REMOVE_RECURSE ${WORK}/${name})
  file(COPY ${fixture}/ DESTINATION ${src} PATTERN RunFixture.cmake EXCLUDE)
  if(file)
    file(APPEND ${src}/${file} "${edit}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${src} -B ${WORK}/${name}/build -G ${GENERATOR}
                          -DCMAKE_CXX_COMPILER=${COMPILER} -DOLV_LAYERING_CHECK=${check} ${ARGN}
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(expected STREQUAL "")
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "${name}: the fixture as it stands does not configure:\n${out}")
    endif()
  elseif(result EQUAL 0)
    message(FATAL_ERROR "${name}: the configure passed:\n${out}")
  else()
    string(REGEX REPLACE "[ \n]+" " " flat "${out}")
    if(NOT flat MATCHES "${expected}")
      message(FATAL_ERROR "${name}: the configure failed without naming \"${expected}\":\n${out}")
    endif()
  endif()
  message(STATUS "${name}: as expected")
endfunction()

configure(clean "" "" "")
configure(include low/Low.cpp "#include \"high/High.h\"\n"
          "low/Low\\.cpp \\(fixture_low\\) includes high/High\\.h \\(fixture_high\\), which its row does not use")
configure(link "" "" "fixture_low \\(fixture_low\\) links fixture_high \\(fixture_high\\), which its row does not use"
          -DFIXTURE_LINK_UP=ON)

# Qt, without a configure: the check run as a script over the sources.
file(APPEND ${WORK}/clean/src/low/Low.h "#include <QWidget>\n")
execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${WORK}/clean/src -DTABLE=${fixture}/FixtureTable.cmake -P ${check}
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
string(REGEX REPLACE "[ \n]+" " " flat "${out}")
if(result EQUAL 0 OR NOT flat MATCHES "low/Low\\.h \\(fixture_low, no Qt\\): #include <QWidget>")
  message(FATAL_ERROR "qt: the check of the includes did not refuse Qt in low:\n${out}")
endif()
message(STATUS "qt: as expected")
file(REMOVE_RECURSE ${WORK})
