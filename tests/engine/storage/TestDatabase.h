#pragma once

// The database file the storage tests create, open and damage: one path on a file system
// (usually the one in memory), plain or under a password.
#include "engine/errors/ABSException.h"
#include "engine/storage/DatabaseFile.h"
#include "engine/storage/TableDefinitions.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace korvane::engine {

// A new database at path, room for 500 connections.
inline void createDatabase(FileSystem& fs, const std::string& path,
                           const std::string& password = "") {
    CreateDatabaseRequest request;
    request.fileName = path;
    request.password = SecretString(password);
    TABSDatabaseFile::CreateDatabase(request, 500, fs);
}

// The database at path, opened; cachePages 0 for the cache's default size.
inline std::unique_ptr<TABSDatabaseFile> openDatabase(FileSystem& fs, const std::string& path,
                                                      const std::string& password = "",
                                                      bool readOnly = false,
                                                      size_t cachePages = 0) {
    auto file = std::make_unique<TABSDatabaseFile>(fs);
    OpenDatabaseRequest request;
    request.fileName = path;
    request.password = SecretString(password);
    request.readOnly = readOnly;
    request.cachePages = cachePages;
    file->Open(request);
    return file;
}

// The native error the action raises, 0 when it raises none; message takes its text.
inline uint32_t nativeErrorOf(const std::function<void()>& action, std::string* message = nullptr) {
    try {
        action();
    } catch (const EABSException& e) {
        if (message)
            *message = e.what();
        return e.NativeError();
    }
    return 0;
}

// A text field of size characters.
inline TABSFieldDefinition stringField(const std::string& name, int32_t size) {
    TABSFieldDefinition field;
    field.name = name;
    field.baseType = TABSBaseFieldType::bftVarchar;
    field.advancedType = TABSAdvancedFieldType::aftString;
    field.size = size;
    return field;
}

// Names the two runs of a suite whose parameter is the password: none, and one.
inline std::string plainOrEncrypted(const ::testing::TestParamInfo<std::string>& run) {
    return run.param.empty() ? "Plain" : "Encrypted";
}

} // namespace korvane::engine
