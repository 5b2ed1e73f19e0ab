# The secret-wipe check fails on each kind of overwrite it forbids: each case plants one line
# in an otherwise empty tree and runs the check on it. The allowed cases show that it forbids
# what it names and no more.
# Run as: cmake -DCHECKER=<CheckSecretWipes.cmake> -DWORK_DIR=<scratch folder> -P PlantedWipes.cmake

cmake_policy(VERSION 3.20)

if(NOT CHECKER OR NOT WORK_DIR)
  message(FATAL_ERROR "CHECKER and WORK_DIR must be set")
endif()
include("${CMAKE_CURRENT_LIST_DIR}/../support/PlantedCases.cmake")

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

judge_planted_cases(CHECKER "${CHECKER}" WORK_DIR "${WORK_DIR}" CHECK "secret-wipe check"
                    HOLDS "Every secret is wiped" LINE_END ";" CASES ${cases})
