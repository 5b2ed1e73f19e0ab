# The layering check fails on every kind of include it forbids: each case below plants one
# include in an otherwise empty tree and runs the check on it. The allowed cases show that a
# rule forbids what it names and no more.
# Run as: cmake -DCHECKER=<CheckLayering.cmake> -DWORK_DIR=<scratch folder> -P PlantedViolations.cmake

if(NOT CHECKER OR NOT WORK_DIR)
  message(FATAL_ERROR "CHECKER and WORK_DIR must be set")
endif()
include("${CMAKE_CURRENT_LIST_DIR}/../support/PlantedCases.cmake")

# Each case: the planted file | the include line | the reason the check must give, or "holds"
# when the include is allowed.
set(cases
    "engine/storage/Planted.cpp|#include <QString>|Qt above the windows only"
    "platform/os/Planted.h|#include <QtCore/qstring.h>|Qt above the windows only"
    "legacy/tables/Planted.cpp|#include <QFile>|Qt above the windows only"
    "korvane/data/Planted.cpp|#include <QString>|Qt above the windows only"
    "korvane/data/Planted.cpp|#include \"korvane/Main.h\"|the data sit below the windows"
    "korvane/data/Planted.cpp|#include \"platform/ui/UiServices.h\"|the data sit below the windows"
    "korvane/data/Planted.cpp|#include \"korvane/data/Data.h\"|holds"
    "engine/errors/Planted.h|#include \"engine/crypto/Cipher.h\"|errors is the bottom layer"
    "engine/storage/Planted.cpp|#include \"engine/btree/BTree.h\"|storage knows pages and files only"
    "engine/btree/Planted.cpp|  #  include \"engine/records/RecordPage.h\"|the B+-tree knows pages only"
    "engine/sql/Planted.cpp|#include \"engine/storage/PageManager.h\"|sql works on its own table interface"
    "engine/records/Planted.cpp|#include \"platform/db/DataSet.h\"|only api uses the dataset framework"
    "engine/api/Planted.cpp|#include \"korvane/data/Data.h\"|the engine sits below the programs"
    "legacy/Planted.cpp|#include \"engine/api/ABSTable.h\"|the legacy layer sits below the programs"
    "platform/db/Planted.cpp|#include \"legacy/Container.h\"|datasets sit below the engines"
    "platform/os/Planted.cpp|#include \"platform/db/DataSet.h\"|the OS layer is the bottom"
    "korvane/data/Planted.cpp|#include \"engine/storage/RollbackJournal.h\"|the programs use the engine's api only"
    "migrava/Planted.cpp|#include \"engine/planner/Planner.h\"|the programs use the engine's api only"
    "platform/ui/Planted.cpp|#include <engine/index/TableIndex.h>|the programs use the engine's api only"
    "korvane/Planted.cpp|#include \"../engine/storage/RollbackJournal.h\"|from the top of the tree"
    "korvane/Planted.cpp|#include \"engine/api/ABSTable.h\"|holds"
    "migrava/Planted.cpp|#include \"engine/errors/StorageErrors.h\"|holds"
    "engine/api/Planted.cpp|#include \"engine/storage/RollbackJournal.h\"|holds"
    "engine/api/Planted.cpp|#include \"platform/db/DataSet.h\"|holds"
    "platform/ui/Planted.cpp|#include <QWidget>|holds")

judge_planted_cases(CHECKER "${CHECKER}" WORK_DIR "${WORK_DIR}" CHECK "layering check"
                    HOLDS "Layering holds" CASES ${cases})
