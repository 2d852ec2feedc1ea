#include "platform/data/data_file.h"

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

bool ReadText(const std::string& fullPath, std::string* text) {
    std::ifstream in(fullPath, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    *text = s.str();
    return true;
}

bool ReadBytes(const std::string& fullPath, std::vector<uint8_t>* bytes) {
    std::ifstream in(fullPath, std::ios::binary);
    if (!in) return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool ParseJson(const std::string& text, nlohmann::json* out, std::string* error) {
    try {
        *out = nlohmann::json::parse(text);
        return true;
    } catch (const nlohmann::json::parse_error& e) {
        size_t line = 1, col = 1;
        for (size_t i = 0; i + 1 < e.byte && i < text.size(); ++i) {
            if (text[i] == '\n') {
                ++line;
                col = 1;
            } else {
                ++col;
            }
        }
        *error = "bad JSON at line " + std::to_string(line) + ", column " + std::to_string(col);
    } catch (...) {
        *error = "bad JSON";
    }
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
