/*
 * Expands one lookup block per listed function name, copying each address bytewise into its typed
 * member and stopping at the first null.
 */
#include "platform/render/gl/gl_api.h"

#include <cstring>

namespace bh::gl {

// `error` is written only on failure, when members after the missing one have not been filled.
bool Api::Load(const std::function<void*(const char*)>& getProc, Flavor f, std::string* error) {
    flavor = f;
#define BH_GL_LOAD(name)                               \
    {                                                  \
        void* p = getProc("gl" #name);                 \
        if (!p) {                                      \
            *error = "the GL context has no gl" #name; \
            return false;                              \
        }                                              \
        static_assert(sizeof(name) == sizeof(p));      \
        std::memcpy(&name, &p, sizeof(p));             \
    }
    BH_GL_FUNCTIONS(BH_GL_LOAD)
#undef BH_GL_LOAD
    return true;
}

}  // namespace bh::gl
