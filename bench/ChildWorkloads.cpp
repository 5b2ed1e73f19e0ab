/*
 * Runs a store's workloads in a second process, with requests and answers carried as text over two
 * pipes. The constructor forks and executes the program with the pipes as its standard input and
 * output. Each ask then writes one line and blocks until a line of five numbers returns, while
 * serveWorkloads in the other process reads the line, calls the matching workload and prints its
 * figures. Both sides must flush every line, or each would wait for the other.
 */
#include "bench/ChildWorkloads.h"

#include <filesystem>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace korvane::bench {

ChildWorkloads::ChildWorkloads(const std::string& program,
                               const std::vector<std::string>& arguments) {
    int toChild[2], fromChild[2];
    if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0)
        throw std::runtime_error("Cannot make the pipes to " + program);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    // execv finds the end of the arguments by this null pointer. The others point into program and
    // arguments, which outlive the call.
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ < 0)
        throw std::runtime_error("Cannot start " + program);
    if (pid_ == 0) {
        ::dup2(toChild[0], STDIN_FILENO);
        ::dup2(fromChild[1], STDOUT_FILENO);
        // A copy of toChild[1] left open here would keep the child from ever seeing the end of its
        // own input.
        for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]})
            ::close(fd);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    requests_ = ::fdopen(toChild[1], "w");
    answers_ = ::fdopen(fromChild[0], "r");
}

ChildWorkloads::~ChildWorkloads() {
    // Closing the requests ends the child's input and so its loop in serveWorkloads. This must
    // come before waitpid, which would otherwise wait for a child still waiting for a request.
    std::fclose(requests_);
    std::fclose(answers_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
}

Run ChildWorkloads::ask(const std::string& request, const std::string& path) {
    std::fprintf(requests_, "%s %s\n", request.c_str(), path.c_str());
    std::fflush(requests_);
    char line[4096];
    if (!std::fgets(line, sizeof line, answers_))
        throw std::runtime_error("The peer program ended at: " + request);
    std::istringstream answer(line);
    Run run;
    // An answer that starts with "error" fails at the first number, so an exception in the other
    // process surfaces here with its text.
    if (!(answer >> run.seconds >> run.value >> run.syncs.syncs >> run.syncs.journalSyncs >>
          run.syncs.folderSyncs))
        throw std::runtime_error("The peer program answered " + request + " with: " + line);
    return run;
}

int serveWorkloads(Workloads& workloads) {
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string request, path;
        words >> request >> path;
        Run run;
        try {
            if (request == "each")
                run = workloads.insertEachCommitted(path);
            else if (request == "all")
                run = workloads.insertInOneTransaction(path);
            else if (request == "open")
                workloads.open(path);
            else if (request == "close")
                workloads.close();
            else if (request == "find")
                run = workloads.findSites();
            else if (request == "scan")
                run = workloads.readAllInSiteOrder();
            else if (request == "opens")
                run = workloads.openAndReadFirstSite(path);
            else
                throw std::runtime_error("unknown request " + request);
        } catch (const std::exception& e) {
            std::cout << "error " << e.what() << std::endl;
            continue;
        }
        // Seventeen significant digits bring a double back unchanged from its text.
        std::cout.precision(17);
        // The requests open and close have no figures but print run all the same, since ask
        // expects five numbers for any request.
        std::cout << run.seconds << ' ' << run.value << ' ' << run.syncs.syncs << ' '
                  << run.syncs.journalSyncs << ' ' << run.syncs.folderSyncs << std::endl;
    }
    return 0;
}

std::string besideThisProgram(const std::string& name) {
    // The link leads to the running executable, so the result does not depend on the working
    // directory.
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / name).string();
}

} // namespace korvane::bench
