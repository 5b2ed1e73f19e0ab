#pragma once

#include "bench/StoreWorkloads.h"

#include <cstdio>
#include <string>
#include <sys/types.h>
#include <vector>

namespace korvane::bench {

// The workloads of a store run by another program of the benchmarks (a peer whose library
// exports the same names as another peer's), one request a line on its input, one answer a
// line on its output. The other program times and counts for itself, so the pipe is not in
// the figures. See serveWorkloads.
class ChildWorkloads : public Workloads {
public:
    ChildWorkloads(const std::string& program, const std::vector<std::string>& arguments);
    ~ChildWorkloads() override;
    ChildWorkloads(const ChildWorkloads&) = delete;
    ChildWorkloads& operator=(const ChildWorkloads&) = delete;

    Run insertEachCommitted(const std::string& path) override { return ask("each", path); }
    Run insertInOneTransaction(const std::string& path) override { return ask("all", path); }
    void open(const std::string& path) override { ask("open", path); }
    void close() override { ask("close", ""); }
    Run findSites() override { return ask("find", ""); }
    Run readAllInSiteOrder() override { return ask("scan", ""); }
    Run openAndReadFirstSite(const std::string& path) override { return ask("opens", path); }

private:
    Run ask(const std::string& request, const std::string& path);

    pid_t pid_ = -1;
    std::FILE* requests_ = nullptr;
    std::FILE* answers_ = nullptr;
};

// The other side: answers the requests on standard input with those workloads until its end.
int serveWorkloads(Workloads& workloads);

// A program of the benchmarks beside this one's.
std::string besideThisProgram(const std::string& name);

} // namespace korvane::bench
