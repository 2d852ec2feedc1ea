#pragma once
// A command line's grammar as one table: commands and subcommands, their options with kinds and
// real bounds, and the help text generated from them. Implemented by the CLI11 backend
// (cli/cli11/).
//
// Every option writes its target only when given, so targets keep their defaults otherwise.
// Numbers are checked against their bounds while parsing, and a refusal names the bounds
// ("--dt needs a number above 0 and at most 10, not 11"). Options of a command may also follow
// its subcommand's words (`prefs list --prefs FILE`).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace bh {

// Where a number may lie: from `lo` to `hi`, each end included or not.
struct NumberBounds {
    double lo = 0, hi = 0;
    bool loIncluded = true, hiIncluded = true;
};

class CommandLine {
public:
    struct Node;  // the backend's command

    // One command of the table (the program itself, or a subcommand). Handles stay valid as long
    // as their CommandLine.
    class Command {
    public:
        // `names` as "--name" or "-n,--name".
        Command& Flag(const std::string& names, bool* target, const std::string& help);
        Command& Whole(const std::string& names, std::optional<long long>* target, long long lo, long long hi,
                       const std::string& help);
        Command& Number(const std::string& names, std::optional<double>* target, NumberBounds bounds,
                        const std::string& help);
        // A text value; `check`, when given, returns "" for a usable value or what is wrong.
        Command& Text(const std::string& names, std::optional<std::string>* target, const std::string& valueName,
                      const std::string& help, std::function<std::string(const std::string&)> check = {});
        // The next word that is not an option.
        Command& Positional(const std::string& name, std::optional<std::string>* target, const std::string& help,
                            bool required);
        // The two options may not both be given.
        Command& Excludes(const std::string& a, const std::string& b);
        // `a` may only be given with `b`.
        Command& Needs(const std::string& a, const std::string& b);
        // Exactly one of these options must be given.
        Command& OneOf(const std::vector<std::string>& names);
        // A subcommand; `chosen` is set when the command line names it.
        Command Sub(const std::string& name, const std::string& help, bool* chosen);
        // A subcommand must be given.
        Command& RequireSub();

    private:
        friend class CommandLine;
        explicit Command(Node* node) : node_(node) {}
        Node* node_;
    };

    struct Outcome {
        enum class Kind {
            Go,       // parsed: run the chosen command
            Printed,  // help or the version was asked for: `text` goes to standard output, status 0
            Refused,  // a usage error: `text` is one line for standard error, status 2
        } kind = Kind::Go;
        std::string text;
        std::string command;  // the command path reached, e.g. "bridgehead run"
    };

    CommandLine(const std::string& program, const std::string& description, const std::string& version);
    ~CommandLine();
    CommandLine(const CommandLine&) = delete;
    CommandLine& operator=(const CommandLine&) = delete;

    Command Root();
    // Parses the words after the program's name.
    Outcome Parse(const std::vector<std::string>& args);
    // The help of the command reached by this path of subcommand names ({} for the program).
    std::string Help(const std::vector<std::string>& path) const;

private:
    std::unique_ptr<Node> root_;
};

// The same bounds as text, e.g. "above 0 and at most 10" or "from 0 to 1000000".
std::string DescribeBounds(NumberBounds bounds);

}  // namespace bh
