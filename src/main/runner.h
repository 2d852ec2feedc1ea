#pragma once
// The headless runner (`bridgehead run`) and the content checker (`bridgehead lint`).
#include <ostream>
#include <string>
#include <vector>

namespace bh {

struct RunOptions;

// Runs a scene headless. Returns the process exit status (see main/options.h).
int RunHeadless(const RunOptions& options, std::ostream& out, std::ostream& err);
// The same from the words after "run", parsed by the command-line table.
int RunHeadless(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
// Checks every scene, template and asset file of the content folder, and that every registered
// scene exists and has a camera. Returns 0 when all are sound, 1 otherwise.
int RunLint(std::ostream& out, std::ostream& err);

}  // namespace bh
