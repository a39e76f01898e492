// The command line of a tool with commands ("tool COMMAND ARGUMENTS"): each
// command takes a fixed number of arguments and its own options, which may
// stand anywhere among them; every command has --help, the tool --help and
// --version.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace zor::cli {

// The words of a command line after the command's name: its arguments and
// the options given, each with its value ("" when it takes none).
struct Invocation {
    std::vector<std::string> arguments;
    std::vector<std::pair<std::string, std::string>> options;

    bool Has(const std::string& name) const;
    // The last value given, or `fallback`.
    std::string Value(const std::string& name, const std::string& fallback = "") const;
    std::vector<std::string> Values(const std::string& name) const;
};

// How an option is written: alone, with a value in the next word (or after
// "=", or for a one-letter option right behind it), or with an optional
// value after "=".
enum class Takes { Nothing, Value, OptionalValue };

struct OptionSpec {
    const char* name;
    Takes takes;
};

struct Command {
    const char* name;
    size_t arguments;
    std::vector<OptionSpec> options;
    const char* usage;   // after the tool's name
    const char* summary; // one line
    const char* help;    // what it does and its options
    int (*run)(const Invocation&);
};

// Runs the command that the words name and returns its exit code, or
// prints the help (exit code 0) or what the words got wrong (exit code 2:
// an unknown command or option, a missing value or argument).
int Run(const char* tool, const char* version, const std::vector<Command>& commands, int argc,
        char** argv);

} // namespace zor::cli
