#include "tools/command_line.h"

#include <cstdio>

namespace zor::cli {

bool Invocation::Has(const std::string& name) const {
    for (const auto& option : options)
        if (option.first == name) return true;
    return false;
}

std::string Invocation::Value(const std::string& name, const std::string& fallback) const {
    std::string value = fallback;
    for (const auto& option : options)
        if (option.first == name) value = option.second;
    return value;
}

std::vector<std::string> Invocation::Values(const std::string& name) const {
    std::vector<std::string> values;
    for (const auto& option : options)
        if (option.first == name) values.push_back(option.second);
    return values;
}

namespace {

constexpr int kUsageError = 2;

struct Parser {
    const char* tool;
    const Command& command;

    void PrintHelp() const { std::printf("usage: %s %s\n\n%s", tool, command.usage, command.help); }

    int UsageError(const std::string& message) const {
        std::fprintf(stderr, "error: %s: %s\nusage: %s %s\n", command.name, message.c_str(), tool,
                     command.usage);
        return kUsageError;
    }

    const OptionSpec* FindOption(const std::string& name) const {
        for (const OptionSpec& option : command.options)
            if (name == option.name) return &option;
        return nullptr;
    }

    // Reads the words after the command's name into `invocation`; "--" ends
    // the options. Returns -1 to go on, else the exit code.
    int Parse(int argc, char** argv, Invocation& invocation) const {
        bool optionsEnded = false;
        for (int i = 0; i < argc; ++i) {
            std::string word = argv[i];
            if (optionsEnded || word.size() < 2 || word[0] != '-') {
                invocation.arguments.push_back(word);
            } else if (word == "--") {
                optionsEnded = true;
            } else if (word == "--help" || word == "-h") {
                PrintHelp();
                return 0;
            } else if (int failed = Option(word, i, argc, argv, invocation); failed >= 0) {
                return failed;
            }
        }
        size_t count = invocation.arguments.size();
        if (count == command.arguments) return -1;
        return UsageError(count < command.arguments
                              ? "missing arguments"
                              : "extra argument '" + invocation.arguments[command.arguments] + "'");
    }

    // One option, and its value from the next word when it takes one there.
    int Option(const std::string& word, int& i, int argc, char** argv,
               Invocation& invocation) const {
        bool longName = word[1] == '-';
        size_t split = longName ? word.find('=') : 2;
        std::string name = word.substr(0, split);
        bool attached = split < word.size();
        std::string value = attached ? word.substr(split + (longName ? 1 : 0)) : "";
        const OptionSpec* option = FindOption(name);
        if (!option) return UsageError("unknown option '" + name + "'");
        if (option->takes == Takes::Nothing && attached)
            return UsageError("option '" + name + "' takes no value");
        if (option->takes == Takes::Value && !attached) {
            if (i + 1 == argc) return UsageError("option '" + name + "' needs a value");
            value = argv[++i];
        }
        if (option->takes == Takes::OptionalValue && attached && value.empty())
            return UsageError("option '" + name + "=' needs a value");
        invocation.options.push_back({name, value});
        return -1;
    }
};

void PrintOverview(const char* tool, const std::vector<Command>& commands, std::FILE* out) {
    std::fprintf(out, "usage: %s COMMAND ARGUMENTS [OPTIONS]\n\ncommands:\n", tool);
    for (const Command& command : commands)
        std::fprintf(out, "  %-7s %s\n", command.name, command.summary);
    std::fprintf(out,
                 "\n'%s COMMAND --help' describes a command; '%s --version' prints the version.\n",
                 tool, tool);
}

} // namespace

int Run(const char* tool, const char* version, const std::vector<Command>& commands, int argc,
        char** argv) {
    if (argc < 2) {
        PrintOverview(tool, commands, stderr);
        return kUsageError;
    }
    std::string first = argv[1];
    bool help = first == "--help" || first == "-h" || first == "help";
    if (help && argc == 2) {
        PrintOverview(tool, commands, stdout);
        return 0;
    }
    if (first == "--version") {
        std::printf("%s %s\n", tool, version);
        return 0;
    }
    std::string name = help ? argv[2] : first;
    for (const Command& command : commands) {
        if (name != command.name) continue;
        Parser parser{tool, command};
        if (help) {
            parser.PrintHelp();
            return 0;
        }
        Invocation invocation;
        int parsed = parser.Parse(argc - 2, argv + 2, invocation);
        return parsed >= 0 ? parsed : command.run(invocation);
    }
    std::fprintf(stderr, "error: unknown command '%s' ('%s --help' lists them)\n", name.c_str(),
                 tool);
    return kUsageError;
}

} // namespace zor::cli
