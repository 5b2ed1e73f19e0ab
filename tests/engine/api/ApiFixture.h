#pragma once

#include "engine/api/ABSDatabase.h"
#include "engine/api/ABSTable.h"
#include "engine/errors/ABSException.h"
#include "platform/db/Field.h"
#include "tests/support/TempDir.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace korvane::engine::test {

// A database "ABSData" on a file in a fresh folder, as the programs set it up.
class ApiFixture : public ::testing::Test {
protected:
    ApiFixture() {
        database.SetDatabaseName("ABSData");
        database.SetDatabaseFileName(path());
        database.SetSilentMode(true);
    }

    std::string path() const { return dir.file("Data.abs"); }

    // A table component on "ABSData" with persistent string fields.
    std::unique_ptr<TABSTable> table(const std::string& name,
                                     std::vector<std::pair<std::string, int>> fields = {}) {
        auto result = std::make_unique<TABSTable>();
        result->SetDatabaseName("ABSData");
        result->SetTableName(name);
        for (const auto& [fieldName, size] : fields)
            result->Fields().Add(std::make_unique<db::TStringField>(fieldName, size));
        return result;
    }

    static uint32_t nativeErrorOf(const std::function<void()>& action) {
        try {
            action();
        } catch (const EABSException& e) {
            return e.NativeError();
        }
        return 0;
    }

    korvane::test::TempDir dir;
    TABSDatabase database;
};

} // namespace korvane::engine::test
