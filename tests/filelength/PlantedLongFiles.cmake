# The file-length check is seen to fail: a tree of planted files, each just over or at the
# limit, with and without a reason where the check looks for it. The check must name every
# file it should refuse and none of the others.
# Run as: cmake -DCHECKER=<CheckFileLength.cmake> -DWORK_DIR=<scratch folder> -P PlantedLongFiles.cmake

if(NOT CHECKER OR NOT WORK_DIR)
  message(FATAL_ERROR "CHECKER and WORK_DIR must be set")
endif()

# count lines of code after head (a text of whole lines); tail ends the file.
function(plant path head count tail)
  string(REPEAT "int x;\n" ${count} body)
  file(WRITE "${WORK_DIR}/${path}" "${head}${body}${tail}")
endfunction()

set(reason "// This file is long because its cases share one fixture.\n")
file(REMOVE_RECURSE "${WORK_DIR}")
# Refused: no comment at all; the reason only below the first line of code; a reason that
# gives none; the 601st line without a line break.
plant(engine/storage/NoReason.cpp "" 601 "")
plant(tests/ReasonTooLate.cpp "#include <x>\n${reason}" 599 "")
plant(korvane/NoReasonGiven.h "// This file is long because\n" 600 "")
plant(fuzz/LastLineOpen.cpp "// Planted.\n" 599 "int y;")
set(refused engine/storage/NoReason.cpp tests/ReasonTooLate.cpp korvane/NoReasonGiven.h
    fuzz/LastLineOpen.cpp)
# Allowed: a reason after "#pragma once", wrapped over two comment lines; exactly 600 lines;
# long files that are no code, or outside the code folders.
plant(korvane/data/Reasoned.h
      "#pragma once\n\n// A planted header.\n// This file is long because its parts\n//   share one table.\n"
      597 "")
plant(tools/AtTheLimit.cpp "" 600 "")
plant(bench/Notes.md "" 700 "")
plant(scripts/Tool.cpp "" 700 "")
set(allowed korvane/data/Reasoned.h tools/AtTheLimit.cpp bench/Notes.md scripts/Tool.cpp)

set(wrong "")
execute_process(COMMAND "${CMAKE_COMMAND}" -DSOURCE_DIR=${WORK_DIR} -P "${CHECKER}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(result EQUAL 0)
  list(APPEND wrong "the check passed")
endif()
foreach(path IN LISTS refused)
  string(FIND "${output}" "${path}: " at)
  if(at EQUAL -1)
    list(APPEND wrong "${path} was not refused")
  endif()
endforeach()
foreach(path IN LISTS allowed)
  string(FIND "${output}" "${path}" at)
  if(NOT at EQUAL -1)
    list(APPEND wrong "${path} was refused")
  endif()
endforeach()

# Without the refused files the same tree passes.
foreach(path IN LISTS refused)
  file(REMOVE "${WORK_DIR}/${path}")
endforeach()
execute_process(COMMAND "${CMAKE_COMMAND}" -DSOURCE_DIR=${WORK_DIR} -P "${CHECKER}"
                RESULT_VARIABLE result OUTPUT_VARIABLE passed ERROR_VARIABLE passed)
if(NOT result EQUAL 0 OR NOT passed MATCHES "File lengths hold")
  list(APPEND wrong "the allowed files were refused:\n${passed}")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")

if(wrong)
  list(JOIN wrong "\n  " text)
  message(FATAL_ERROR "The file-length check misjudged planted files:\n  ${text}\n${output}")
endif()
message(STATUS "The file-length check refused every planted file without a reason")
