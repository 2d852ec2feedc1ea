// The command-line table on CLI11: the only file that knows CLI11.
#include <CLI/CLI.hpp>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "platform/cli/command_line.h"

namespace bh {

namespace {
std::string Join(const std::vector<std::string>& words, const char* last) {
    std::string out;
    for (size_t i = 0; i < words.size(); ++i) {
        // Three names with " or " as `last` give "a, b or c"; a single name comes out alone.
        if (i) out += i + 1 == words.size() ? last : ", ";
        out += words[i];
    }
    return out;
}

std::string FormatNumber(double v) {
    std::ostringstream s;
    s.precision(15);
    s << v;
    return s.str();
}

// The long name of "-n,--name" (what messages show).
std::string ShownName(const std::string& names) {
    const size_t comma = names.rfind(',');
    return comma == std::string::npos ? names : names.substr(comma + 1);
}
}  // namespace

std::string DescribeBounds(NumberBounds b) {
    if (b.loIncluded && b.hiIncluded) return "from " + FormatNumber(b.lo) + " to " + FormatNumber(b.hi);
    // Each end picks its own words: 0 excluded and 10 included give "above 0 and at most 10",
    // while 0 included and 1 excluded give "from 0 and below 1".
    return std::string(b.loIncluded ? "from " : "above ") + FormatNumber(b.lo) +
           (b.hiIncluded ? " and at most " : " and below ") + FormatNumber(b.hi);
}

// One command of the tree. The methods of Command register options straight with `app` or record
// rules here; Parse then runs CLI11 and walks the tree for the rest. Nodes are held by pointer, so
// a Command's raw pointer survives later additions to `children`.
struct CommandLine::Node {
    // Not owned here: the root's points into `owned`, a subcommand's belongs to its parent's
    // CLI::App.
    CLI::App* app = nullptr;
    std::string path;  // "bridgehead run"
    std::vector<std::unique_ptr<Node>> children;
    std::vector<std::pair<std::string, std::string>> excludes, needs;
    std::vector<std::vector<std::string>> oneOf;
    bool* chosen = nullptr;
    std::string* message = nullptr;   // the table's last refusal, in our own words
    std::unique_ptr<CLI::App> owned;  // the root only
    std::string ownMessage;           // the root only

    void MarkChosen() const {
        for (auto& child : children) {
            // Writes false as well as true, so a flag left from an earlier Parse is reset.
            if (child->chosen) *child->chosen = child->app->parsed();
            child->MarkChosen();
        }
    }

    // Our words for a refusal; CLI11 carries the error through its own exception.
    CLI::Validator Check(std::function<std::string(const std::string&)> test) {
        // The pointer is copied when the validator is made, so `message` must be set before
        // options are added; the constructor and Sub see to that. Every node shares the root's
        // string.
        std::string* sink = message;
        return CLI::Validator(
            [test = std::move(test), sink](std::string& value) {
                std::string why = test(value);
                // CLI11 takes a non-empty result as a refusal and throws; keeping the bare text
                // lets Parse show it without the words CLI11 adds.
                if (!why.empty()) *sink = why;
                return why;
            },
            "");
    }

    // The rules CLI11 would word for itself, checked after parsing with our messages.
    std::string CheckRules() const {
        // get_option throws for a name this command did not register, so a rule can only name
        // options of its own command.
        auto given = [&](const std::string& name) { return app->get_option(name)->count() > 0; };
        for (auto& [a, b] : excludes)
            if (given(a) && given(b)) return "give " + a + " or " + b + ", not both";
        for (auto& [a, b] : needs)
            if (given(a) && !given(b)) return a + " needs " + b;
        for (auto& names : oneOf) {
            int count = 0;
            for (auto& n : names) count += given(n) ? 1 : 0;
            if (count != 1) return "give one of " + Join(names, " or ");
        }
        // Only commands that were named are checked, so an unused subcommand's OneOf demands
        // nothing. The first broken rule is reported, the outer command's before the inner's.
        for (auto& child : children)
            if (child->app->parsed()) {
                std::string why = child->CheckRules();
                if (!why.empty()) return why;
            }
        return "";
    }
};

CommandLine::CommandLine(const std::string& program, const std::string& description, const std::string& version)
    : root_(std::make_unique<Node>()) {
    root_->owned = std::make_unique<CLI::App>(description, program);
    root_->app = root_->owned.get();
    root_->path = program;
    root_->message = &root_->ownMessage;
    root_->app->set_version_flag("--version", program + " " + version, "Print the version and exit");
}

// Defined here because deleting root_ needs the complete Node, which the header only declares.
CommandLine::~CommandLine() = default;

CommandLine::Command CommandLine::Root() { return Command(root_.get()); }

using Command = CommandLine::Command;

Command& Command::Flag(const std::string& names, bool* target, const std::string& help) {
    node_->app->add_flag(names, *target, help);
    return *this;
}

Command& Command::Whole(const std::string& names, std::optional<long long>* target, long long lo, long long hi,
                        const std::string& help) {
    const std::string shown = ShownName(names);
    const std::string range = "from " + std::to_string(lo) + " to " + std::to_string(hi);
    auto parse = [lo, hi](const std::string& text, long long* out) {
        char* end = nullptr;
        // strtoll sets errno on overflow but does not clear it on success, so a stale value would
        // refuse a good number.
        errno = 0;
        const long long v = std::strtoll(text.c_str(), &end, 10);
        // The whole text must be used up, so "12x" fails at the x. Empty text needs its own test,
        // since there `end` already points at the terminator.
        if (text.empty() || *end != '\0' || errno != 0 || v < lo || v > hi) return false;
        *out = v;
        return true;
    };
    node_->app
        ->add_option_function<std::string>(
            names,
            [target, parse](const std::string& text) {
                long long v = 0;
                // CLI11 runs the check before this callback, so the text is known to parse and the
                // result is not looked at.
                parse(text, &v);
                *target = v;
            },
            help + " (" + range + ")")
        ->type_name("N")
        ->check(node_->Check([=](const std::string& text) {
            long long v = 0;
            return parse(text, &v) ? std::string() : shown + " needs a whole number " + range + ", not " + text;
        }));
    return *this;
}

Command& Command::Number(const std::string& names, std::optional<double>* target, NumberBounds b,
                         const std::string& help) {
    const std::string shown = ShownName(names);
    auto parse = [b](const std::string& text, double* out) {
        char* end = nullptr;
        errno = 0;
        const double v = std::strtod(text.c_str(), &end);
        // strtod reads "inf" and "nan" as numbers; nan must be stopped here, as its comparisons
        // with the bounds below are all false and would let it through.
        if (text.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(v)) return false;
        // An excluded end refuses the bound itself: above 0 and at most 10 refuses 0 and 11 but
        // takes 10.
        if (b.loIncluded ? v < b.lo : v <= b.lo) return false;
        if (b.hiIncluded ? v > b.hi : v >= b.hi) return false;
        *out = v;
        return true;
    };
    node_->app
        ->add_option_function<std::string>(
            names,
            [target, parse](const std::string& text) {
                double v = 0;
                parse(text, &v);
                *target = v;
            },
            help + " (" + DescribeBounds(b) + ")")
        ->type_name("X")
        ->check(node_->Check([=](const std::string& text) {
            double v = 0;
            return parse(text, &v) ? std::string() : shown + " needs a number " + DescribeBounds(b) + ", not " + text;
        }));
    return *this;
}

Command& Command::Text(const std::string& names, std::optional<std::string>* target, const std::string& valueName,
                       const std::string& help, std::function<std::string(const std::string&)> check) {
    const std::string shown = ShownName(names);
    CLI::Option* o = node_->app
                         ->add_option_function<std::string>(
                             names, [target](const std::string& text) { *target = text; }, help)
                         ->type_name(valueName);
    if (check)
        o->check(node_->Check([shown, check](const std::string& text) {
            std::string why = check(text);
            return why.empty() ? why : shown + " " + why;
        }));
    return *this;
}

Command& Command::Positional(const std::string& name, std::optional<std::string>* target, const std::string& help,
                             bool required) {
    CLI::Option* o = node_->app->add_option_function<std::string>(
        name, [target](const std::string& text) { *target = text; }, help);
    // CLI11 enforces this itself during parsing, so a missing word is refused as a ParseError
    // rather than by CheckRules.
    if (required) o->required();
    return *this;
}

Command& Command::Excludes(const std::string& a, const std::string& b) {
    node_->excludes.emplace_back(a, b);
    return *this;
}

Command& Command::Needs(const std::string& a, const std::string& b) {
    node_->needs.emplace_back(a, b);
    return *this;
}

Command& Command::OneOf(const std::vector<std::string>& names) {
    node_->oneOf.push_back(names);
    return *this;
}

Command Command::Sub(const std::string& name, const std::string& help, bool* chosen) {
    auto child = std::make_unique<Node>();
    child->app = node_->app->add_subcommand(name, help);
    // Lets options the subcommand does not know go up to its parent, which is what allows a
    // parent's option after the subcommand.
    child->app->fallthrough();
    child->chosen = chosen;
    child->path = node_->path + " " + name;
    child->message = node_->message;
    Node* raw = child.get();
    node_->children.push_back(std::move(child));
    return Command(raw);
}

Command& Command::RequireSub() {
    node_->app->require_subcommand(1);
    return *this;
}

namespace {
// Follows the parsed commands down to the innermost one; with none parsed, it is the node itself.
// Parse also uses it after CLI11 threw part way, so that a refusal can name the command reached.
const CommandLine::Node* Reached(const CommandLine::Node* node) {
    for (auto& child : node->children)
        if (child->app->parsed()) return Reached(child.get());
    return node;
}
}  // namespace

CommandLine::Outcome CommandLine::Parse(const std::vector<std::string>& args) {
    Outcome outcome;
    // A refusal left from an earlier Parse would otherwise replace this one's library message.
    root_->message->clear();
    // CLI11's vector overload takes the words from the back: run --dt 5 is passed as 5, --dt, run.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        root_->app->parse(reversed);
        // By now the option targets are written too, so a refusal by CheckRules leaves both them
        // and the chosen flags changed.
        root_->MarkChosen();
        outcome.command = Reached(root_.get())->path;
        std::string why = root_->CheckRules();
        if (!why.empty()) {
            outcome.kind = Outcome::Kind::Refused;
            outcome.text = why;
        }
    } catch (const CLI::CallForHelp&) {
        // Help and version requests derive from ParseError in CLI11, so their handlers must stand
        // before that one.
        outcome.kind = Outcome::Kind::Printed;
        outcome.command = Reached(root_.get())->path;
        // CLI11 hands help() on to the parsed subcommand, so asking the root gives the help of the
        // command reached.
        outcome.text = root_->app->help();
    } catch (const CLI::CallForAllHelp&) {
        outcome.kind = Outcome::Kind::Printed;
        outcome.command = Reached(root_.get())->path;
        outcome.text = root_->app->help("", CLI::AppFormatMode::All);
    } catch (const CLI::CallForVersion& e) {
        outcome.kind = Outcome::Kind::Printed;
        outcome.command = root_->path;
        outcome.text = std::string(e.what()) + "\n";
    } catch (const CLI::ParseError& e) {
        outcome.kind = Outcome::Kind::Refused;
        outcome.command = Reached(root_.get())->path;
        outcome.text = !root_->message->empty() ? *root_->message : e.what();
        const Node* reached = Reached(root_.get());
        // Leftover words with no subcommand reached are reported as a mistyped command: "rum" for
        // "run" gives "unknown command rum".
        if (dynamic_cast<const CLI::ExtrasError*>(&e) && reached == root_.get() && !root_->children.empty()) {
            for (const std::string& word : args)
                if (!word.empty() && word[0] != '-') {
                    outcome.text = "unknown command " + word;
                    break;
                }
        }
        // Our own wording for the library's commonest messages.
        for (auto [theirs, ours] : {std::pair{"The following argument was not expected: ", "unexpected argument "},
                                    std::pair{"The following arguments were not expected: ", "unexpected arguments "},
                                    std::pair{"A subcommand is required", "a command is needed"}})
            if (outcome.text.starts_with(theirs)) outcome.text = ours + outcome.text.substr(std::strlen(theirs));
        // One line, whatever the library said.
        for (char& c : outcome.text)
            if (c == '\n') c = ' ';
        while (!outcome.text.empty() && outcome.text.back() == ' ') outcome.text.pop_back();
    }
    return outcome;
}

std::string CommandLine::Help(const std::vector<std::string>& path) const {
    const Node* node = root_.get();
    std::string prev;
    for (const std::string& name : path)
        for (auto& child : node->children)
            if (child->app->get_name() == name) {
                // Built before `node` moves on: for {"prefs", "list"} it grows from "bridgehead"
                // to "bridgehead prefs", which CLI11 prints before the command's name.
                prev = prev.empty() ? node->app->get_name() : prev + " " + node->app->get_name();
                node = child.get();
                break;
            }
    return node->app->help(prev);
}

}  // namespace bh
