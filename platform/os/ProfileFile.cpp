#include "ProfileFile.h"

#include "Collation.h"
#include "Exception.h"
#include "FileReplace.h"
#include "Files.h"

#include <cerrno>
#include <fstream>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace korvane {
namespace {

std::string trim(const std::string& s) {
    const char* blanks = " \t\r\n";
    size_t first = s.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

bool sameName(const std::string& a, const std::string& b) {
    return compareTextIgnoringAsciiCase(a, b) == 0;
}

std::vector<std::string> readLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// "[Name]" gives "Name"; any other line gives nothing.
std::optional<std::string> sectionOf(const std::string& line) {
    std::string t = trim(line);
    if (t.size() >= 2 && t.front() == '[' && t.back() == ']')
        return trim(t.substr(1, t.size() - 2));
    return std::nullopt;
}

// "key = value" gives the trimmed key; comment lines and lines without '=' give nothing.
std::optional<std::string> keyOf(const std::string& line) {
    std::string t = trim(line);
    if (t.empty() || t[0] == ';')
        return std::nullopt;
    size_t eq = t.find('=');
    if (eq == std::string::npos)
        return std::nullopt;
    return trim(t.substr(0, eq));
}

std::string valueOf(const std::string& line) {
    std::string value = trim(line.substr(line.find('=') + 1));
    // Matching quotes around a value are not part of it.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return value;
}

struct Location {
    std::optional<size_t> sectionLine;
    std::optional<size_t> keyLine;
    size_t sectionEnd = 0; // one past the last non-blank line of the section
};

Location locate(const std::vector<std::string>& lines, const std::string& section,
                const std::string& key) {
    Location where;
    bool inSection = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (auto name = sectionOf(lines[i])) {
            if (inSection)
                break;
            inSection = sameName(*name, section);
            if (inSection) {
                where.sectionLine = i;
                where.sectionEnd = i + 1;
            }
            continue;
        }
        if (!inSection)
            continue;
        if (!trim(lines[i]).empty())
            where.sectionEnd = i + 1;
        auto k = keyOf(lines[i]);
        if (k && !where.keyLine && sameName(*k, key))
            where.keyLine = i;
    }
    return where;
}

// Replaces the key's line in place, or adds it at the end of its section, or adds the
// section at the end of the file.
void setEntry(std::vector<std::string>& lines, const std::string& section, const std::string& key,
              const std::string& value) {
    Location where = locate(lines, section, key);
    std::string entry = key + "=" + value;
    if (where.keyLine) {
        lines[*where.keyLine] = entry;
    } else if (where.sectionLine) {
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(where.sectionEnd), entry);
    } else {
        if (!lines.empty() && !trim(lines.back()).empty())
            lines.emplace_back();
        lines.push_back("[" + section + "]");
        lines.push_back(entry);
    }
}

} // namespace

std::string ProfileFile::readString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue) const {
    std::vector<std::string> lines = readLines(path_);
    Location where = locate(lines, section, key);
    return where.keyLine ? valueOf(lines[*where.keyLine]) : defaultValue;
}

int ProfileFile::readInteger(const std::string& section, const std::string& key,
                             int defaultValue) const {
    std::string value = readString(section, key, {});
    size_t i = 0;
    bool negative = false;
    if (i < value.size() && (value[i] == '-' || value[i] == '+'))
        negative = value[i++] == '-';
    if (i == value.size() || value[i] < '0' || value[i] > '9')
        return defaultValue;
    long long n = 0;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
        n = n * 10 + (value[i] - '0');
        if (n > 2147483648LL)
            return defaultValue;
    }
    n = negative ? -n : n;
    if (n > 2147483647LL)
        return defaultValue;
    return static_cast<int>(n);
}

bool ProfileFile::readBool(const std::string& section, const std::string& key,
                           bool defaultValue) const {
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void ProfileFile::writeString(const std::string& section, const std::string& key,
                              const std::string& value) {
    writeStrings(section, {{key, value}});
}

void ProfileFile::writeStrings(const std::string& section, const Entries& entries) {
    // Windows refuses to write a read-only file even to an administrator; so do we, since
    // root ignores the permission bits that stand in for the attribute.
    if (fileExists(path_) && isReadOnly(path_))
        throw EOSError("Unable to write to " + path_, EACCES);
    // The new file replaces the old one by name, which the folder allows even where the
    // file itself may not be written; a file this user may not write stays as it is.
    if (fileExists(path_) && ::access(path_.c_str(), W_OK) != 0)
        throw EOSError("Unable to write to " + path_, errno);
    std::vector<std::string> lines = readLines(path_);
    for (const auto& [key, value] : entries)
        setEntry(lines, section, key, value);
    std::ostringstream text;
    for (const std::string& line : lines)
        text << line << "\r\n";
    // A replaced file keeps its permission bits; a new one is the owner's alone.
    struct stat old {};
    const unsigned mode = ::stat(path_.c_str(), &old) == 0 ? old.st_mode & 07777 : 0600;
    try {
        replaceFileWith(path_, text.str(), mode);
    } catch (const EOSError& error) {
        throw EOSError("Unable to write to " + path_ + ": " + systemErrorMessage(error.ErrorCode()),
                       error.ErrorCode());
    }
}

void ProfileFile::writeInteger(const std::string& section, const std::string& key, int value) {
    writeString(section, key, std::to_string(value));
}

void ProfileFile::writeBool(const std::string& section, const std::string& key, bool value) {
    writeString(section, key, value ? "1" : "0");
}

} // namespace korvane
