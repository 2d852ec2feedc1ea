#pragma once
// The executable's last guard: an exception that escapes everything else becomes one error line
// and exit status 1, never a call to std::terminate.
#include <functional>
#include <ostream>

namespace bh {

int RunGuarded(const std::function<int()>& body, std::ostream& err);

}  // namespace bh
