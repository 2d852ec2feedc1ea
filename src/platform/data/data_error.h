#pragma once
// What went wrong in a data file, and where.
#include <string>

namespace bh {

struct DataError {
    std::string file;     // content-relative or as given
    std::string pointer;  // JSON pointer into the file ("" for the whole file)
    std::string message;
    std::string Text() const;  // "file: /pointer: message"
};

}  // namespace bh
