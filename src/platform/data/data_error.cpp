/*
 * Joins file, pointer and message into one line, omitting an empty pointer.
 */
#include "platform/data/data_error.h"

namespace bh {

std::string DataError::Text() const {
    std::string s = file;
    s += ": ";
    if (!pointer.empty()) s += pointer + ": ";
    s += message;
    return s;
}

}  // namespace bh
