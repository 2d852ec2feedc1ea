#include "platform/data/data_reader.h"

#include <cmath>
#include <limits>

#include "platform/data/data_file.h"

namespace bh {

namespace {
const nlohmann::json& Missing() {
    static const nlohmann::json null;
    return null;
}
}  // namespace

// ---------------------------------------------------------------- the file

DataReader::DataReader(std::string file, DataError* error) : file_(std::move(file)), error_(error) {}

bool DataReader::Parse(const std::string& text) {
    std::string why;
    if (!data_file::ParseJson(text, &doc_, &why)) return Fail("", why);
    return true;
}

bool DataReader::ReadFile(const std::string& fullPath) {
    std::string text;
    if (!data_file::ReadText(fullPath, &text)) return Fail("", "cannot read the file");
    return Parse(text);
}

DataValue DataReader::Root() const { return DataValue(*this, doc_, ""); }

DataValue DataReader::Value(const nlohmann::json& json, std::string pointer) const {
    return DataValue(*this, json, std::move(pointer));
}

bool DataReader::Fail(const std::string& pointer, const std::string& message) const {
    if (failed_) return false;
    failed_ = true;
    if (error_) *error_ = {file_, pointer, message};
    return false;
}

// ---------------------------------------------------------------- values

bool DataValue::Fail(const std::string& message) const { return reader_->Fail(pointer_, message); }

const char* DataValue::KindOf(const nlohmann::json& v) {
    switch (v.type()) {
        case nlohmann::json::value_t::string: return "text";
        case nlohmann::json::value_t::boolean: return "boolean";
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned:
        case nlohmann::json::value_t::number_float: return "number";
        case nlohmann::json::value_t::array: return "array";
        case nlohmann::json::value_t::object: return "object";
        case nlohmann::json::value_t::null:
        case nlohmann::json::value_t::discarded:
        case nlohmann::json::value_t::binary: break;
    }
    return "null";
}

bool DataValue::Expected(std::string_view what) const {
    return Fail("expected " + std::string(what) + ", found " + KindOf(*json_));
}

std::string DataValue::Token(std::string_view key) { return data_file::PointerToken(std::string(key)); }

bool DataValue::ExpectObject(std::initializer_list<std::string_view> known, std::string_view what) const {
    if (!json_->is_object()) return Expected(pointer_.empty() ? "an object at the top" : "an object");
    if (known.size() == 0) return true;
    for (auto it = json_->begin(); it != json_->end(); ++it) {
        if (it.key() == "comment") continue;
        bool ok = false;
        for (std::string_view k : known) ok = ok || k == it.key();
        if (!ok)
            return reader_->Fail(pointer_ + "/" + Token(it.key()),
                                 "unknown field \"" + it.key() + "\"" + (what.empty() ? "" : " of " + std::string(what)));
    }
    return true;
}

bool DataValue::Has(std::string_view key) const {
    return json_->is_object() && json_->find(key) != json_->end();
}

DataValue DataValue::operator[](std::string_view key) const {
    std::string at = pointer_ + "/" + Token(key);
    if (!json_->is_object()) return DataValue(*reader_, Missing(), std::move(at));
    auto it = json_->find(key);
    return DataValue(*reader_, it == json_->end() ? Missing() : *it, std::move(at));
}

bool DataValue::Require(std::string_view key, std::string_view what) const {
    if (Has(key)) return true;
    return Fail(std::string(what) + " needs \"" + std::string(key) + "\"");
}

bool DataValue::ExpectArray(size_t minSize, std::string_view what) const {
    if (!json_->is_array()) return Expected(what);
    if (json_->size() < minSize)
        return Fail("expected " + std::string(what) + " of at least " + std::to_string(minSize) + " entries, found " +
                    std::to_string(json_->size()));
    return true;
}

DataValue DataValue::operator[](size_t index) const {
    std::string at = pointer_ + "/" + std::to_string(index);
    if (!json_->is_array() || index >= json_->size()) return DataValue(*reader_, Missing(), std::move(at));
    return DataValue(*reader_, (*json_)[index], std::move(at));
}

bool DataValue::Read(std::string* out) const {
    if (!json_->is_string()) return Expected("a text");
    *out = json_->get<std::string>();
    return true;
}

bool DataValue::Read(bool* out) const {
    if (!json_->is_boolean()) return Expected("a boolean");
    *out = json_->get<bool>();
    return true;
}

bool DataValue::Read(double* out) const {
    if (!json_->is_number()) return Expected("a number");
    double v = json_->get<double>();
    if (!std::isfinite(v)) return Fail("number out of range");
    *out = v;
    return true;
}

bool DataValue::Read(float* out) const {
    double v;
    if (!Read(&v)) return false;
    if (std::fabs(v) > static_cast<double>(std::numeric_limits<float>::max())) return Fail("number out of range");
    *out = static_cast<float>(v);
    return true;
}

bool DataValue::Read(long long* out) const {
    if (json_->is_number_unsigned() && json_->get<unsigned long long>() >
                                           static_cast<unsigned long long>(std::numeric_limits<long long>::max()))
        return Fail("whole number out of range");
    if (!json_->is_number_integer()) return Expected("a whole number");
    *out = json_->get<long long>();
    return true;
}

bool DataValue::Read(int* out) const {
    long long v;
    if (!Read(&v)) return false;
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return Fail("whole number out of range");
    *out = static_cast<int>(v);
    return true;
}

bool DataValue::Read(int* out, int min, int max) const {
    std::string range = "a whole number from " + std::to_string(min) + " to " + std::to_string(max);
    bool whole = false;
    if (json_->is_number_unsigned()) {
        unsigned long long u = json_->get<unsigned long long>();
        whole = max >= 0 && u <= static_cast<unsigned long long>(max) && (min <= 0 || u >= static_cast<unsigned long long>(min));
    } else if (json_->is_number_integer()) {
        long long v = json_->get<long long>();
        whole = v >= min && v <= max;
    }
    if (!whole) {
        if (json_->is_number_integer()) return Fail("expected " + range + ", found " + json_->dump());
        return Expected(range);
    }
    *out = json_->get<int>();
    return true;
}

bool DataValue::ReadFloats(float* out, size_t n) const {
    if (!json_->is_array() || json_->size() != n) return Expected("an array of " + std::to_string(n) + " numbers");
    for (size_t i = 0; i < n; ++i)
        if (!(*this)[i].Read(&out[i])) return false;
    return true;
}

bool DataValue::Read(Vector3* out) const {
    float v[3];
    if (!ReadFloats(v, 3)) return false;
    *out = {v[0], v[1], v[2]};
    return true;
}

bool DataValue::Read(Color* out) const {
    if (!json_->is_array() || (json_->size() != 3 && json_->size() != 4))
        return Fail(std::string("expected a colour [r, g, b] or [r, g, b, a], found ") + KindOf(*json_) +
                    (json_->is_array() ? " of " + std::to_string(json_->size()) + " values" : ""));
    float c[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < json_->size(); ++i)
        if (!(*this)[i].Read(&c[i])) return false;
    *out = {c[0], c[1], c[2], c[3]};
    return true;
}

}  // namespace bh
