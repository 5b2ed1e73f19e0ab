# Fails when a password, key or secret is overwritten by std::fill, fill_n, memset or bzero
# instead of wipeSecret / wipeBytes (platform/os/Secret.h): the compiler may drop such a store
# to memory about to be released, and the text stays readable.
# Run as: cmake -DSOURCE_DIR=<checkout> -P CheckSecretWipes.cmake

cmake_policy(VERSION 3.20)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR not set")
endif()

# The call, and what it overwrites: its first argument (the range's first end for std::fill).
set(call "(std::)?(ranges::)?(fill_n|fill|memset|bzero)[ \t]*\\(")
set(names "password|passwd|pwd|secret|key|pass[a-z]*phrase")

set(found "")
set(files "")
foreach(folder engine legacy migrava korvane platform tools tests)
  file(GLOB_RECURSE more "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
  list(APPEND files ${more})
endforeach()
foreach(file IN LISTS files)
  file(RELATIVE_PATH relative "${SOURCE_DIR}" "${file}")
  # The one wipe itself.
  if(relative MATCHES "^platform/os/Secret\\.(h|cpp)$")
    continue()
  endif()
  file(STRINGS "${file}" lines REGEX "(fill|memset|bzero)")
  foreach(line IN LISTS lines)
    string(TOLOWER "${line}" lower)
    if(lower MATCHES "^[ \t]*//")
      continue()
    endif()
    if(lower MATCHES "${call}([^,;]*)")
      if(CMAKE_MATCH_4 MATCHES "(${names})")
        string(STRIP "${line}" line)
        list(APPEND found "${relative}: ${line}")
      endif()
    endif()
  endforeach()
endforeach()

if(found)
  list(JOIN found "\n  " text)
  message(FATAL_ERROR "A secret overwritten without wipeSecret/wipeBytes:\n  ${text}")
endif()
message(STATUS "Every secret is wiped through platform/os/Secret.h")
