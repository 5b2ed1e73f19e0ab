#pragma once

#include <string>
#include <utility>
#include <vector>

namespace korvane {

// A settings file in the profile (INI) format, read and written key by key the way the
// Windows profile-file calls do: section and key names match without regard to case,
// values are trimmed, integers are read from their leading digits (no digits: the
// default), booleans are integers that are not zero, and writing a key rewrites its line
// in place and keeps every other line. Every call goes to the file itself; nothing is
// cached. A write replaces the whole file at once (a crash leaves the old or the new file,
// never a part); one that cannot reach the file throws EOSError and changes nothing.
class ProfileFile {
public:
    explicit ProfileFile(std::string path) : path_(std::move(path)) {}
    const std::string& path() const { return path_; }

    std::string readString(const std::string& section, const std::string& key,
                           const std::string& defaultValue) const;
    int readInteger(const std::string& section, const std::string& key, int defaultValue) const;
    bool readBool(const std::string& section, const std::string& key, bool defaultValue) const;

    void writeString(const std::string& section, const std::string& key, const std::string& value);
    // Writes the keys in their order, as that many writeString calls would, in one
    // replacement of the file.
    using Entries = std::vector<std::pair<std::string, std::string>>;
    void writeStrings(const std::string& section, const Entries& entries);
    void writeInteger(const std::string& section, const std::string& key, int value);
    void writeBool(const std::string& section, const std::string& key, bool value);

private:
    std::string path_;
};

} // namespace korvane
