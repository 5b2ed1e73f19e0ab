// The legacy writer cut at every call it makes to the file system. It keeps no journal and
// never syncs, so it promises nothing across a crash in the middle of a call: a cut there
// may leave a page whose check value is wrong or pages the maps do not account for. What
// it does promise is tested here: every call's changes are in the file when it returns, an
// I/O error is always reported, and whatever a cut leaves is read or refused with an
// error, never read past.
#include "ContainerCheck.h"
#include "ContainerTestSupport.h"
#include "legacy/LegacyError.h"
#include "platform/os/Collation.h"
#include "tests/support/MemoryFileSystem.h"
#include "tests/support/TempDir.h"

#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <stdexcept>

using namespace korvane::legacy;
using namespace korvane::legacy::test;
using korvane::test::MemoryFileSystem;
using korvane::test::SimulatedCrash;

namespace {

constexpr char kPath[] = "/legacy/Data.edb";
constexpr char kPassword[] = "pw";

using Files = std::map<std::string, Bytes>;

std::unique_ptr<TSingleFileSystem> openOn(MemoryFileSystem& fs, uint16_t mode) {
    return std::make_unique<TSingleFileSystem>(kPath, mode, kPassword, 0, NormalShape,
                                               THugeFile::DefaultPartitionSize, fs);
}

void require(bool done, const char* what) {
    if (!done)
        throw std::runtime_error(what);
}

// One call of the writer and what the container's files are once it has returned.
struct Step {
    const char* what;
    std::function<void(TSingleFileSystem&)> run;
    std::function<void(Files&)> apply;
};

const std::vector<Step>& steps() {
    static const std::vector<Step> all = {
        {"create c", [](TSingleFileSystem& c) { putFile(c, "c", pattern(9000, 3)); },
         [](Files& f) { f["c"] = pattern(9000, 3); }},
        {"append to a",
         [](TSingleFileSystem& c) {
             const int h = c.FileOpen("a", fmSharedReadWrite);
             require(h >= 0 && c.FileSeek(h, 0, 2) == 6000, "cannot open a");
             const Bytes more = pattern(5000, 9);
             require(c.FileWrite(h, more.data(), int64_t(more.size())) == int64_t(more.size()),
                     "cannot write a");
             c.FileClose(h);
         },
         [](Files& f) {
             const Bytes more = pattern(5000, 9);
             f["a"].insert(f["a"].end(), more.begin(), more.end());
         }},
        {"rename b to d", [](TSingleFileSystem& c) { require(c.RenameFile("b", "d"), "rename"); },
         [](Files& f) { f["d"] = f["b"], f.erase("b"); }},
        {"delete c", [](TSingleFileSystem& c) { require(c.DeleteFile("c"), "delete"); },
         [](Files& f) { f.erase("c"); }},
    };
    return all;
}

class ContainerCrashTest : public ::testing::Test {
protected:
    void SetUp() override {
        korvane::setCollationLocale("en_US");
        MemoryFileSystem made;
        {
            auto c = openOn(made, fmCreate);
            putFile(*c, "a", before.at("a"));
            putFile(*c, "b", before.at("b"));
        }
        base = made.contents(kPath);
    }

    // The container as left before the script, written long ago.
    void putBase(MemoryFileSystem& fs) { fs.putDurable(kPath, base); }

    // Runs the script; how many of its steps returned.
    size_t runSteps(MemoryFileSystem& fs) {
        size_t done = 0;
        auto c = openOn(fs, fmOpenContainerReadWrite);
        for (const Step& step : steps()) {
            step.run(*c);
            ++done;
        }
        return done;
    }

    Files expectedAfter(size_t done) {
        Files files = before;
        for (size_t i = 0; i < done; ++i)
            steps()[i].apply(files);
        return files;
    }

    Files filesOf(MemoryFileSystem& fs) {
        auto c = openOn(fs, fmOpenContainerReadOnly);
        Files files;
        for (const char* name : {"a", "b", "c", "d"})
            if (c->FileExists(name))
                files[name] = getFile(*c, name);
        return files;
    }

    // What the independent reading of the container's bytes finds wrong.
    std::vector<std::string> problemsOf(MemoryFileSystem& fs) {
        writeBytes(dir.file("checked.edb"), fs.contents(kPath));
        return checkContainer(dir.file("checked.edb"), kPassword).Problems;
    }

    korvane::test::TempDir dir;
    const Files before = {{"a", pattern(6000, 1)}, {"b", pattern(4000, 2)}};
    Bytes base;
};

// The process dies at the first file-system call after a step returned: the file holds
// exactly the steps that returned, and is whole (as it is after the whole script).
TEST_F(ContainerCrashTest, EveryStepIsInTheFileWhenItReturns) {
    std::vector<int> callsAfterStep;
    {
        MemoryFileSystem fs;
        putBase(fs);
        auto c = openOn(fs, fmOpenContainerReadWrite);
        for (const Step& step : steps()) {
            step.run(*c);
            callsAfterStep.push_back(fs.mutatingCalls());
        }
    }
    for (size_t done = 0; done + 1 < steps().size(); ++done) {
        SCOPED_TRACE(steps()[done].what);
        MemoryFileSystem fs;
        putBase(fs);
        fs.injectFault(MemoryFileSystem::Fault::Crash, callsAfterStep[done] + 1);
        EXPECT_THROW(runSteps(fs), SimulatedCrash);
        fs.reboot([](const std::string&) { return true; });
        EXPECT_EQ(filesOf(fs), expectedAfter(done + 1));
        EXPECT_EQ(problemsOf(fs), std::vector<std::string>{});
    }
    MemoryFileSystem fs;
    putBase(fs);
    EXPECT_EQ(runSteps(fs), steps().size());
    fs.reboot([](const std::string&) { return true; });
    EXPECT_EQ(filesOf(fs), expectedAfter(steps().size()));
    EXPECT_EQ(problemsOf(fs), std::vector<std::string>{});
}

// A cut at any call, with what was written kept (the process dies) or half of the call's
// bytes written: the container opens and reads, or the reader says it is damaged.
TEST_F(ContainerCrashTest, WhateverACutLeavesIsReadOrRefused) {
    for (auto fault : {MemoryFileSystem::Fault::Crash, MemoryFileSystem::Fault::TornCrash}) {
        int cuts = 0, refused = 0;
        for (int k = 1;; ++k) {
            SCOPED_TRACE((fault == MemoryFileSystem::Fault::Crash ? "crash at call "
                                                                  : "torn write at call ") +
                         std::to_string(k));
            MemoryFileSystem fs;
            putBase(fs);
            fs.injectFault(fault, k);
            try {
                EXPECT_EQ(runSteps(fs), steps().size());
            } catch (const SimulatedCrash&) {
            }
            if (!fs.crashed())
                break;
            ++cuts;
            fs.reboot([](const std::string&) { return true; });
            try {
                filesOf(fs);
            } catch (const ELegacyError&) {
                ++refused;
            }
        }
        EXPECT_GT(cuts, 40);
        // Cuts inside a page's writes do damage it: the reader has been seen to refuse.
        EXPECT_GT(refused, 0);
    }
}

// An I/O error at any call reaches the caller, as an exception or as the call's failure.
TEST_F(ContainerCrashTest, AnInputOutputErrorAtAnyCallIsReported) {
    int failures = 0;
    for (int k = 1;; ++k) {
        SCOPED_TRACE("I/O error at call " + std::to_string(k));
        MemoryFileSystem fs;
        putBase(fs);
        fs.injectFault(MemoryFileSystem::Fault::Fail, k);
        const int callsBefore = fs.mutatingCalls();
        bool reported = false;
        try {
            runSteps(fs);
        } catch (const std::exception&) {
            reported = true;
        }
        if (fs.mutatingCalls() - callsBefore < k)
            break; // the script made fewer calls: no error was injected
        ++failures;
        EXPECT_TRUE(reported);
    }
    EXPECT_GT(failures, 40);
}

} // namespace
