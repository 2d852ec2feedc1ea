#pragma once
// The headless runner (`bridgehead run`) and the content checker (`bridgehead lint`).
#include <ostream>
#include <string>
#include <vector>

namespace bh {

// `args` are the words after "run". Returns the process exit status (2 for bad arguments, an
// unknown scene or an unreadable file).
int RunHeadless(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
// Checks every scene and template file under content/. Returns 0 when all are sound, 1 otherwise.
int RunLint(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace bh
