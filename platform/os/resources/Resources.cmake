# The program's own resources: the toolbar strip is drawn by a small tool of ours, the
# script is compiled by the cross resource compiler into a .res, and the .res bytes are
# compiled into olv_os, where programResources() finds them.
find_program(OLV_WINDRES i686-w64-mingw32-windres REQUIRED)

set(OLV_RESOURCE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/Program.rc)
set(OLV_RESOURCE_DIR ${CMAKE_CURRENT_BINARY_DIR}/resources)
set(OLV_PROGRAM_RES ${OLV_RESOURCE_DIR}/Program.res)

add_executable(olv_draw_toolbar_bitmap ${CMAKE_CURRENT_LIST_DIR}/DrawToolbarBitmap.cpp)

add_custom_command(
  OUTPUT ${OLV_RESOURCE_DIR}/toolbar.bmp
  COMMAND ${CMAKE_COMMAND} -E make_directory ${OLV_RESOURCE_DIR}
  COMMAND olv_draw_toolbar_bitmap ${OLV_RESOURCE_DIR}/toolbar.bmp
  DEPENDS olv_draw_toolbar_bitmap
  COMMENT "Drawing the toolbar bitmap")

# The script names its bitmaps without a folder; the compiler finds them in its working folder.
add_custom_command(
  OUTPUT ${OLV_PROGRAM_RES}
  COMMAND ${OLV_WINDRES} -O res -o ${OLV_PROGRAM_RES} ${OLV_RESOURCE_SCRIPT}
  WORKING_DIRECTORY ${OLV_RESOURCE_DIR}
  DEPENDS ${OLV_RESOURCE_SCRIPT} ${OLV_RESOURCE_DIR}/toolbar.bmp
  COMMENT "Compiling the program's resources")

add_custom_command(
  OUTPUT ${OLV_RESOURCE_DIR}/ProgramResourceBytes.cpp
  COMMAND ${CMAKE_COMMAND} -DINPUT=${OLV_PROGRAM_RES} -DOUTPUT=${OLV_RESOURCE_DIR}/ProgramResourceBytes.cpp
          -DNAMESPACE=olv::os::detail -DSYMBOL=kProgramResources -P ${CMAKE_CURRENT_LIST_DIR}/EmbedBytes.cmake
  DEPENDS ${OLV_PROGRAM_RES} ${CMAKE_CURRENT_LIST_DIR}/EmbedBytes.cmake
  COMMENT "Embedding the program's resources")

target_sources(olv_os PRIVATE MenuTemplate.cpp ProgramResources.cpp ResourceFile.cpp
                              ${OLV_RESOURCE_DIR}/ProgramResourceBytes.cpp)
