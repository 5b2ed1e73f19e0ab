# Fails when a code file is longer than 600 lines and its opening comment gives no reason.
# The reason is a sentence of the comment at the file's top (before its first line of code;
# "#pragma once" may come first) beginning "This file is long because", e.g.
#   // This file is long because its cases share one fixture that ...
# Run as: cmake -DSOURCE_DIR=<checkout> -P CheckFileLength.cmake

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR not set")
endif()

set(kLongest 600)
set(kMarker "This file is long because [^ ]")

# The number of lines, counting a last line without its line break.
function(count_lines file result)
  file(READ "${file}" content)
  string(LENGTH "${content}" all)
  string(REPLACE "\n" "" rest "${content}")
  string(LENGTH "${rest}" kept)
  math(EXPR count "${all} - ${kept}")
  if(all GREATER 0 AND NOT content MATCHES "\n$")
    math(EXPR count "${count} + 1")
  endif()
  set(${result} ${count} PARENT_SCOPE)
endfunction()

# The text of the comment lines at the top of the file, joined by blanks, without "//".
function(opening_comment file result)
  file(STRINGS "${file}" lines LIMIT_COUNT 80)
  set(text "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*//")
      string(REGEX REPLACE "^[ \t]*//+[ \t]*" "" line "${line}")
      string(APPEND text " ${line}")
    elseif(NOT line MATCHES "^[ \t]*$" AND NOT line MATCHES "^[ \t]*#[ \t]*pragma[ \t]+once")
      break()
    endif()
  endforeach()
  set(${result} "${text}" PARENT_SCOPE)
endfunction()

set(violations "")
foreach(folder engine legacy platform korvane migrava tools tests bench fuzz)
  file(GLOB_RECURSE files "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.hpp"
       "${SOURCE_DIR}/${folder}/*.c" "${SOURCE_DIR}/${folder}/*.cc"
       "${SOURCE_DIR}/${folder}/*.cpp" "${SOURCE_DIR}/${folder}/*.cpp.in")
  foreach(file IN LISTS files)
    count_lines("${file}" lines)
    if(lines GREATER kLongest)
      opening_comment("${file}" comment)
      if(NOT comment MATCHES "${kMarker}")
        file(RELATIVE_PATH relative "${SOURCE_DIR}" "${file}")
        list(APPEND violations "${relative}: ${lines} lines")
      endif()
    endif()
  endforeach()
endforeach()

if(violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR
          "Longer than ${kLongest} lines without \"This file is long because ...\" in the "
          "opening comment (split the file, or say why it stays whole):\n  ${text}")
endif()
message(STATUS "File lengths hold")
