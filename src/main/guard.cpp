/*
 * Returns the body's own status, or 1 once an exception has been reported.
 */
#include "main/guard.h"

#include <exception>
#include <new>

#include "platform/core/log.h"

namespace bh {

int RunGuarded(const std::function<int()>& body, std::ostream& err) {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        // bad_alloc derives from std::exception, so this handler has to come first.
        err << "bridgehead: out of memory\n";
    } catch (const std::exception& e) {
        err << "bridgehead: internal error: " << EscapeControls(e.what()) << "\n";
    } catch (...) {
        err << "bridgehead: internal error\n";
    }
    return 1;
}

}  // namespace bh
