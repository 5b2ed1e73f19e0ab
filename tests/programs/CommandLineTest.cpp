/*
 * Runs the built programs through the shell and checks exit codes and printed text for help,
 * version and refused arguments. The last test instead calls the shared answering function in this
 * process, with lines it must hand back unanswered. The program tests go through run(), which
 * turns a command into a Finished; cases choose by redirection which stream lands in its output.
 */
#include "platform/ui/CommandLine.h"

#include "platform/os/Version.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace korvane {
namespace {

struct Finished {
    // Also -1 when the shell could not be started or was ended by a signal, so neither passes for
    // a real code, 0 to 255.
    int exitCode = -1;
    std::string output;
};

// Runs command through the shell without any display, so that a program that made its
// application (let alone a window) would fail to start.
Finished run(const std::string& command) {
    // env applies assignments after its -u removals, so a command that begins with
    // QT_QPA_PLATFORM=offscreen still gets that value.
    const std::string line = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + command;
    Finished finished;
    FILE* pipe = ::popen(line.c_str(), "r");
    if (!pipe)
        return finished;
    char buffer[4096];
    // Read to the end before pclose: a child still writing to a full pipe would otherwise never
    // finish normally.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        finished.output.append(buffer, n);
    // pclose gives a wait status, not the exit code, hence the macros.
    const int status = ::pclose(pipe);
    finished.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return finished;
}

TEST(ProgramCommandLine, HelpAndVersionAnswerOnStandardOutputWithoutADisplay) {
    const std::string version = fileVersionText();
    struct Case {
        const char* program;
        const char* arguments;
        // Owns its text, since the version lines are joined at run time.
        std::string begins; // what standard output begins with
    };
    const Case cases[] = {
        {KORVANE_PROGRAM, "--help", "Usage: Korvane [--help | --version]\n"},
        {KORVANE_PROGRAM, "-h", "Usage: Korvane"},
        {KORVANE_PROGRAM, "--version", "Korvane " + version + "\n"},
        {MIGRAVA_PROGRAM, "--help", "Usage: Migrava [-r [-n]]\n"},
        {MIGRAVA_PROGRAM, "-v", "Migrava " + version + "\n"},
        {KVSQL_PROGRAM, "--help", "Usage:\n  kvsql DATABASE"},
        {KVSQL_PROGRAM, "--version", "kvsql (Korvane) " + version + "\n"},
        {KVSQL_PROGRAM, "some.abs --vers", "kvsql (Korvane) " + version + "\n"},
        {EDBDUMP_PROGRAM, "--help", "usage: edbdump FILE.edb [TABLE]\nReads"},
        {EDBDUMP_PROGRAM, "--version", "edbdump (Korvane) " + version + "\n"},
    };
    for (const Case& c : cases) {
        // With standard error folded in, a failure shows its message, and a stray warning breaks
        // the exact comparison below.
        const Finished finished = run(std::string(c.program) + " " + c.arguments + " 2>&1");
        const std::string what = std::string(c.program) + " " + c.arguments;
        EXPECT_EQ(finished.exitCode, 0) << what << "\n" << finished.output;
        EXPECT_EQ(finished.output.substr(0, c.begins.size()), c.begins) << what;
        // "--version" and "--vers" contain "-v" too, while the help options do not: a version
        // answer must be the whole output.
        if (std::string(c.arguments).find("-v") != std::string::npos) {
            EXPECT_EQ(finished.output, c.begins) << what;
        }
    }
}

TEST(ProgramCommandLine, WrongArgumentsAreRefusedOnStandardErrorWithCodeTwo) {
    struct Case {
        std::string command;
        const char* says;
    };
    const Case cases[] = {
        {std::string("QT_QPA_PLATFORM=offscreen ") + KORVANE_PROGRAM + " stray",
         "Korvane: unknown argument 'stray'"},
        {std::string(KVSQL_PROGRAM) + " --bogus x.abs", "Unknown option '--bogus'"},
        {std::string(KVSQL_PROGRAM) + " --c x.abs",
         "Ambiguous option '--c': --create, --check, --change-password, --cipher, --csv"},
        {std::string(KVSQL_PROGRAM) + " --csv=yes x.abs", "--csv=yes takes no value"},
        {std::string(EDBDUMP_PROGRAM) + " --help=me", "edbdump: --help=me takes no value"},
        {std::string(EDBDUMP_PROGRAM) + " --nope", "edbdump: Unknown option '--nope'"},
    };
    for (const Case& c : cases) {
        // The first run shows that standard output stays empty, so the text found in the second
        // must come from standard error.
        const Finished quiet = run(c.command + " 2>/dev/null");
        EXPECT_EQ(quiet.exitCode, 2) << c.command;
        EXPECT_EQ(quiet.output, "") << c.command;
        EXPECT_NE(run(c.command + " 2>&1").output.find(c.says), std::string::npos) << c.command;
    }
}

// What the program goes on to read itself: Migrava's -r and -n, Qt's own options.
TEST(ProgramCommandLine, OtherLinesAreLeftToTheProgram) {
    const ui::CommandLine line{"Migrava", "Converts.", "[-r [-n]]", ""};
    struct Case {
        std::vector<const char*> arguments;
        bool onlyArgument;
    };
    // With onlyArgument true, an option beside other arguments is left alone, as in "--help -n",
    // and so is a word that merely begins like one, "--helpful".
    const Case cases[] = {
        {{"-r"}, true},
        {{"-R", "-N"}, true},
        {{"--help", "-n"}, true},
        {{"-r", "--version"}, true},
        {{"a", "b", "--help"}, true},
        {{"--helpful"}, true},
        {{}, false},
        {{"-reverse"}, false},
        {{"-stylesheet", "dark.qss", "-session", "s1"}, false},
    };
    for (const Case& c : cases) {
        std::vector<char*> argv{const_cast<char*>("Migrava")};
        for (const char* argument : c.arguments)
            argv.push_back(const_cast<char*>(argument));
        // As in main, argv ends with a null that argc leaves out: for "-r" the vector has three
        // entries and argc is 2.
        argv.push_back(nullptr);
        EXPECT_EQ(ui::answerHelpOrVersion(static_cast<int>(argv.size()) - 1, argv.data(), line,
                                          c.onlyArgument),
                  std::nullopt)
            << (c.arguments.empty() ? "(none)" : c.arguments[0]);
    }
}

} // namespace
} // namespace korvane
