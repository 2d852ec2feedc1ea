#include "platform/data/data_file.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/core/asset.h"

namespace bh::data_file {

std::string ContentRelative(const std::string& full) {
    const std::string& root = ContentDir();
    if (full.size() > root.size() && full.compare(0, root.size(), root) == 0 && full[root.size()] == '/')
        return full.substr(root.size() + 1);
    return full;
}

namespace {
// A folder opens as a stream on Linux and fails only on the first read.
bool IsFolder(const std::string& fullPath) {
    std::error_code ec;
    return std::filesystem::is_directory(fullPath, ec);
}
}  // namespace

bool ReadText(const std::string& fullPath, std::string* text) {
    if (IsFolder(fullPath)) return false;
    std::ifstream in(fullPath, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    *text = s.str();
    return true;
}

bool ReadBytes(const std::string& fullPath, std::vector<uint8_t>* bytes) {
    if (IsFolder(fullPath)) return false;
    std::ifstream in(fullPath, std::ios::binary);
    if (!in) return false;
    try {
        bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::ios_base::failure&) {  // a read error part way
        bytes->clear();
        return false;
    }
    return true;
}

namespace {

// Reads JSON without building it, to find where the text goes wrong: the parser reports the
// place of every error (a number too large for a double included) to its SAX handler.
struct ErrorLocator final : nlohmann::json_sax<nlohmann::json> {
    size_t byte = 0;
    bool found = false;
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) override {
        byte = position;
        found = true;
        return false;
    }
};

}  // namespace

bool ParseJson(const std::string& text, nlohmann::json* out, std::string* error) {
    // Syntax errors carry their byte; a number out of a double's range ("1e999") does not, so
    // the text is then read again, without building it, to find the place.
    size_t byte = 0;
    bool located = false;
    try {
        *out = nlohmann::json::parse(text);
        return true;
    } catch (const nlohmann::json::parse_error& e) {
        byte = e.byte;
        located = true;
    } catch (const nlohmann::json::exception&) {
        ErrorLocator locate;
        nlohmann::json::sax_parse(text, &locate);
        byte = locate.byte;
        located = locate.found;
    }
    if (!located) {
        *error = "bad JSON";
        return false;
    }
    size_t line = 1, col = 1;
    for (size_t i = 0; i + 1 < byte && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            col = 1;
        } else {
            ++col;
        }
    }
    *error = "bad JSON at line " + std::to_string(line) + ", column " + std::to_string(col);
    return false;
}

std::string Where(const std::string& file, const std::string& pointer, const std::string& message) {
    return pointer.empty() ? file + ": " + message : file + ": " + pointer + ": " + message;
}

std::string PointerToken(const std::string& key) {
    std::string out;
    for (char c : key) {
        if (c == '~') out += "~0";
        else if (c == '/') out += "~1";
        else out += c;
    }
    return out;
}

}  // namespace bh::data_file
