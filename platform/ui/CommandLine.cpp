#include "platform/ui/CommandLine.h"

#include "platform/os/Version.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

namespace korvane::ui {

namespace {

// Exit code of a command line that makes no sense, as the command-line tools give it.
constexpr int kUsageError = 2;

void print(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
}

} // namespace

std::optional<int> answerHelpOrVersion(int argc, char** argv, const CommandLine& line,
                                       bool onlyArgument) {
    if (onlyArgument && argc != 2)
        return std::nullopt;
    QStringList arguments{line.name};
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser parser;
    // -reverse or -stylesheet are the application's options, not -r -e -v... run together.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({"h", "help"}, "Show this help and end.");
    const QCommandLineOption version({"v", "version"}, "Show the version and end.");
    parser.addOption(help);
    parser.addOption(version);
    // Other options are the application's own (-platform, -style) or the program's.
    parser.parse(arguments);
    if (parser.isSet(version)) {
        print(stdout, line.name + " " + QString::fromStdString(fileVersionText()) + "\n");
        return 0;
    }
    if (parser.isSet(help)) {
        QString text = "Usage: " + line.name + " " + line.usage + "\n" + line.description +
                       "\n\nOptions:\n  -h, --help     " + help.description() +
                       "\n  -v, --version  " + version.description() + "\n";
        if (!line.moreHelp.isEmpty())
            text += "\n" + line.moreHelp + "\n";
        print(stdout, text);
        return 0;
    }
    return std::nullopt;
}

std::optional<int> refuseArguments(const CommandLine& line) {
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 2)
        return std::nullopt;
    print(stderr, line.name + ": unknown argument '" + arguments[1] + "'; " + line.name +
                      " --help tells what it takes\n");
    return kUsageError;
}

} // namespace korvane::ui
