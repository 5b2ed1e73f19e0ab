#include "tools/common/Options.h"

#include "platform/os/Version.h"

#include <getopt.h>

namespace korvane::tools {

namespace {

// getopt_long tells neither apart: a name that begins more than one option is ambiguous.
std::string unknownOrAmbiguous(const std::string& given, const std::vector<LongOption>& options) {
    const std::string name =
        given.substr(0, given.find('=')).substr(given.rfind("--", 0) == 0 ? 2 : 0);
    std::string candidates;
    int count = 0;
    for (const LongOption& o : options) {
        if (!name.empty() && std::string(o.name).rfind(name, 0) == 0) {
            candidates += (count++ ? ", --" : "--") + std::string(o.name);
        }
    }
    if (count > 1)
        return "Ambiguous option '" + given + "': " + candidates;
    return "Unknown option '" + given + "'";
}

} // namespace

ParsedOptions parseOptions(const std::vector<std::string>& args,
                           const std::vector<LongOption>& options) {
    std::vector<option> table;
    table.reserve(options.size() + 1);
    for (const LongOption& o : options)
        table.push_back({o.name, o.takesValue ? required_argument : no_argument, nullptr, o.id});
    table.push_back({nullptr, 0, nullptr, 0});

    // getopt_long reorders its argv; it gets copies, with a program name in front.
    std::vector<std::string> copies{"program"};
    copies.insert(copies.end(), args.begin(), args.end());
    std::vector<char*> argv;
    argv.reserve(copies.size() + 1);
    for (std::string& copy : copies)
        argv.push_back(copy.data());
    argv.push_back(nullptr);

    ParsedOptions parsed;
    opterr = 0; // the messages are ours
    optind = 0; // 0, not 1: glibc starts a new scan from scratch
    const int argc = static_cast<int>(copies.size());
    // The leading ':' reports a missing value apart from an unknown option; no short options.
    for (int found; (found = getopt_long(argc, argv.data(), ":", table.data(), nullptr)) != -1;) {
        const std::string given = argv[optind - 1];
        if (found == '?' && optopt != 0 && given.rfind("--", 0) == 0)
            throw UsageError(given + " takes no value");
        if (found == '?')
            throw UsageError(unknownOrAmbiguous(given, options));
        if (found == ':')
            throw UsageError(given + " needs a value");
        parsed.options.push_back({found, optarg ? optarg : ""});
    }
    for (int i = optind; i < argc; ++i)
        parsed.operands.push_back(argv[i]);
    return parsed;
}

std::string versionText(const std::string& program) {
    return program + " (Korvane) " + fileVersionText() + "\n";
}

} // namespace korvane::tools
