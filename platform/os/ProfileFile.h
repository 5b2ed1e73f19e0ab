#pragma once

#include <string>

namespace korvane {

// A settings file in the profile (INI) format, read and written key by key the way the
// Windows profile-file calls do: section and key names match without regard to case,
// values are trimmed, integers are read from their leading digits (no digits: the
// default), booleans are integers that are not zero, and writing a key rewrites its line
// in place and keeps every other line. Every call goes to the file itself; nothing is
// cached. A write that cannot reach the file throws EOSError.
class ProfileFile {
public:
    explicit ProfileFile(std::string path) : path_(std::move(path)) {}
    const std::string& path() const { return path_; }

    std::string readString(const std::string& section, const std::string& key,
                           const std::string& defaultValue) const;
    int readInteger(const std::string& section, const std::string& key, int defaultValue) const;
    bool readBool(const std::string& section, const std::string& key, bool defaultValue) const;

    void writeString(const std::string& section, const std::string& key, const std::string& value);
    void writeInteger(const std::string& section, const std::string& key, int value);
    void writeBool(const std::string& section, const std::string& key, bool value);

private:
    std::string path_;
};

} // namespace korvane
