// After the database closes, no deciphered copy of a site's password is left in the
// process's readable memory.
#include "ApiFixture.h"
#include "engine/api/ABSQuery.h"
#include "platform/os/Secret.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace korvane::engine::test {
namespace {

// How often the bytes occur in the readable memory of this process (read through
// /proc/self/mem, so that freed memory is read as the system has it).
int occurrencesInMemory(const std::string& needle) {
    constexpr uint64_t kChunk = 1 << 20;
    // A buffer of its own mapping, left out of the scan and wiped after each chunk, so that
    // the scan's copies are not counted.
    const uint64_t bufferSize = kChunk + needle.size();
    char* buffer = static_cast<char*>(
        ::mmap(nullptr, bufferSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    const auto bufferStart = reinterpret_cast<uint64_t>(buffer);
    std::ifstream maps("/proc/self/maps");
    const int mem = ::open("/proc/self/mem", O_RDONLY);
    int found = 0;
    for (std::string line; std::getline(maps, line);) {
        std::istringstream fields(line);
        std::string range, permissions, offset, device, inode, name;
        fields >> range >> permissions >> offset >> device >> inode >> name;
        if (permissions[0] != 'r' || name == "[vvar]" || name == "[vsyscall]")
            continue;
        const uint64_t start = std::stoull(range.substr(0, range.find('-')), nullptr, 16);
        const uint64_t end = std::stoull(range.substr(range.find('-') + 1), nullptr, 16);
        // The sanitizers' shadow maps span terabytes of nothing.
        if (end - start > (uint64_t{1} << 32) || (bufferStart >= start && bufferStart < end))
            continue;
        // In chunks that overlap by less than the needle, so that each place counts once.
        for (uint64_t at = start; at < end; at += kChunk) {
            const uint64_t size = std::min<uint64_t>(kChunk + needle.size() - 1, end - at);
            const ssize_t n = ::pread(mem, buffer, size, static_cast<off_t>(at));
            if (n <= 0)
                break;
            for (char* hit = buffer;
                 (hit = std::search(hit, buffer + n, needle.begin(), needle.end())) != buffer + n;
                 ++hit)
                found += hit - buffer < static_cast<std::ptrdiff_t>(kChunk);
            std::memset(buffer, 0, static_cast<size_t>(n));
        }
    }
    ::close(mem);
    ::munmap(buffer, bufferSize);
    return found;
}

// Made here from parts, so that the test's own code holds no copy of it.
// Written in place: a short string moved or copied from leaves its bytes behind.
void makeCanary(std::string& into, char first, int length, int step) {
    into = "zq";
    for (int i = 0; i < length; ++i)
        into += static_cast<char>(first + i * step);
    into += "-canary";
}

TEST_F(ApiFixture, NoCopyOfAPasswordOutlivesTheClosedDatabase) {
    // A short password lives inside its string, a long one in a buffer of its own.
    std::vector<std::string> passwords(2);
    makeCanary(passwords[0], 'K', 6, 3);
    makeCanary(passwords[1], 'a', 26, 1);
    database.SetPassword("master");
    database.CreateDatabase();
    {
        auto sites = table("Sites", {{"Site", 40}, {"Password", 60}});
        sites->CreateTable();
        // Ordered by an index, the query packs the stored rows.
        sites->AddIndex("Site_ndx", "Site", db::TIndexOptions{db::TIndexOption::ixPrimary});
        sites->Open();
        for (const auto& password : passwords) {
            sites->Insert();
            sites->FieldByName("Site").SetAsString(password.size() < 20 ? "bank" : "mail");
            sites->FieldByName("Password").SetAsString(password);
            sites->Post();
        }
        sites->Close();
        database.Close();
        database.Open();
        sites->Open();
        for (const auto& password : passwords) {
            std::string read = sites->FieldByName("Password").AsString();
            EXPECT_EQ(read, password);
            wipeSecret(read);
            sites->Next();
        }
        sites->Close();
        // The program's all-sites query reads them as rows of a result.
        TABSQuery all;
        all.SetDatabaseName(database.DatabaseName());
        all.SetSQLText("select * from Sites order by Site");
        all.Open();
        for (const auto& password : passwords) {
            std::string read = all.FieldByName("Password").AsString();
            EXPECT_EQ(read, password);
            wipeSecret(read);
            all.Next();
        }
        all.Close();
    }
    database.Close();
    for (auto& password : passwords) {
        // The needle is found once, where it is searched from: split it until then.
        std::string half1 = password.substr(0, 4), half2 = password.substr(4);
        wipeSecret(password);
        const std::string needle = half1 + half2;
        wipeSecret(half1);
        wipeSecret(half2);
        EXPECT_EQ(occurrencesInMemory(needle), 1) << needle.size() << " characters";
    }
}

} // namespace
} // namespace korvane::engine::test
