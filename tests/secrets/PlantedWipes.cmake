# The secret-wipe check fails on each kind of overwrite it forbids: each case plants one line
# in an otherwise empty tree and runs the check on it. The allowed cases show that it forbids
# what it names and no more.
# Run as: cmake -DCHECKER=<CheckSecretWipes.cmake> -DWORK_DIR=<scratch folder> -P PlantedWipes.cmake

cmake_policy(VERSION 3.20)

if(NOT CHECKER OR NOT WORK_DIR)
  message(FATAL_ERROR "CHECKER and WORK_DIR must be set")
endif()

# Each case: the planted file | the line | "refused" or "holds".
set(cases
    "korvane/Planted.cpp|    std::fill(password.begin(), password.end(), 0)|refused"
    "korvane/dialogs/Planted.cpp|std::fill(Pwd.begin(), Pwd.end(), '\\\\0')|refused"
    "engine/crypto/Planted.cpp|    memset(pageKey, 0, sizeof pageKey)|refused"
    "legacy/Planted.cpp|std::memset(header.secret, 0, 16)|refused"
    "migrava/Planted.h|std::fill_n(oldPassword.data(), n, 0)|refused"
    "tools/kvsql/Planted.cpp|std::ranges::fill(typedPasswd, 0)|refused"
    "engine/storage/Planted.cpp|bzero(masterKey, 32)|refused"
    "platform/os/Secret.cpp|std::fill(secret.begin(), secret.end(), 0)|holds"
    "engine/btree/Planted.cpp|std::memset(writableEntry(i), 0, keySize())|holds"
    "engine/storage/Planted.cpp|std::fill(image.begin(), image.end(), 0)|holds"
    "korvane/Planted.cpp|// a std::fill(password...) would be dropped|holds")

set(wrong "")
set(index 0)
foreach(entry IN LISTS cases)
  math(EXPR index "${index} + 1")
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 planted)
  list(GET parts 1 line)
  list(GET parts 2 verdict)
  set(tree "${WORK_DIR}/planted-${index}")
  file(REMOVE_RECURSE "${tree}")
  file(WRITE "${tree}/${planted}" "// Planted.\n${line};\n")
  execute_process(COMMAND "${CMAKE_COMMAND}" -DSOURCE_DIR=${tree} -P "${CHECKER}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  string(STRIP "${line}" line)
  if(verdict STREQUAL "holds")
    if(NOT result EQUAL 0 OR NOT output MATCHES "Every secret is wiped")
      list(APPEND wrong "${planted}: ${line} was refused:\n${output}")
    endif()
  else()
    # The failure must name the planted file and line, not come from anything else.
    string(FIND "${output}" "${planted}: ${line}" named)
    if(result EQUAL 0 OR named EQUAL -1)
      list(APPEND wrong "${planted}: ${line} was not refused:\n${output}")
    endif()
  endif()
  file(REMOVE_RECURSE "${tree}")
endforeach()

if(wrong)
  list(JOIN wrong "\n" text)
  message(FATAL_ERROR "The secret-wipe check misjudged planted lines:\n${text}")
endif()
message(STATUS "The secret-wipe check judged every planted line (${index} cases)")
