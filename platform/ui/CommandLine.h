#pragma once

#include <QString>
#include <optional>

namespace korvane::ui {

// The command line of a program with windows, as far as it concerns the terminal.
struct CommandLine {
    QString name;        // the program's name, as --version prints it
    QString description; // the line under the usage in --help
    QString usage;       // what follows the program's name in --help's usage line
    QString moreHelp;    // paragraphs after the options, or empty
};

// Answers --help (-h) and --version (-v) on standard output, before the application
// exists, so that neither needs a display nor opens a window. With onlyArgument, an option
// counts only as the sole argument: the program reads every other command line itself.
// Gives the exit code when it answered, none when the program goes on.
std::optional<int> answerHelpOrVersion(int argc, char** argv, const CommandLine& line,
                                       bool onlyArgument);

// For a program that takes no arguments: says so on standard error when any is left once
// the application has taken its own. Gives the exit code when there was one.
std::optional<int> refuseArguments(const CommandLine& line);

} // namespace korvane::ui
