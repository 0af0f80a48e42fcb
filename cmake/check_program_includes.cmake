# Checks the fence round the program: with the program's include path
# (INCLUDE) a file includes host/ads.h, host/constants.h and
# host/palette.h, and a file that includes anything of platform/ does not
# compile; and no program source climbs out of its folder with "../"
# (which a file's own folder would resolve past the fence).
#   cmake -DCXX=c++ -DINCLUDE=build/program-include -DSOURCE=. -DWORK=dir
#         -P check_program_includes.cmake
file(MAKE_DIRECTORY ${WORK})
file(WRITE ${WORK}/allowed.cpp "#include \"host/ads.h\"\n#include \"host/constants.h\"\n#include \"host/palette.h\"\nint main() { return 0; }\n")
file(WRITE ${WORK}/fenced.cpp "#include \"host/ads.h\"\n#include \"platform/drawing/database.h\"\nint main() { return 0; }\n")
execute_process(COMMAND ${CXX} -std=c++17 -fsyntax-only -I${INCLUDE} ${WORK}/allowed.cpp
  RESULT_VARIABLE allowed ERROR_VARIABLE allowedErr)
if(NOT allowed EQUAL 0)
  message(FATAL_ERROR "the program's include path does not reach host/ads.h:\n${allowedErr}")
endif()
execute_process(COMMAND ${CXX} -std=c++17 -fsyntax-only -I${INCLUDE} ${WORK}/fenced.cpp
  RESULT_VARIABLE fenced ERROR_VARIABLE fencedErr)
if(fenced EQUAL 0)
  message(FATAL_ERROR "the program's include path reaches platform/")
endif()
if(NOT fencedErr MATCHES "platform/drawing/database.h")
  message(FATAL_ERROR "platform/ fenced off for another reason:\n${fencedErr}")
endif()
foreach(dir host driver hpgl printer dialogf)
  file(GLOB files ${SOURCE}/${dir}/*.cpp ${SOURCE}/${dir}/*.h)
  foreach(f ${files})
    file(STRINGS ${f} climbing REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]*\\.\\./")
    if(climbing)
      message(FATAL_ERROR "${f} includes past its folder: ${climbing}")
    endif()
  endforeach()
endforeach()
message(STATUS "the program sees host/ and not platform/")
