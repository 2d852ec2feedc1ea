/*
 * Reads typed values out of parsed JSON and keeps the first problem with its place. The reader
 * owns the document; values are light handles holding pointers to the reader and into that
 * document, plus their JSON pointer, so they must not outlive the reader. Parse comes first, then
 * Root, then indexing down to a typed read. Every failed check ends in the reader's Fail, which
 * returns false for the caller to pass on.
 */
#include "platform/data/data_reader.h"

#include <cmath>
#include <limits>
#include <type_traits>

#include "platform/data/data_file.h"
#include "platform/data/float_json.h"

namespace bh {

namespace {
// One lasting null per JSON type, standing in for absent members and entries. It is static because
// values keep a pointer to it.
template <class Json>
const Json& Missing() {
    static const Json null;
    return null;
}
}  // namespace

// ---------------------------------------------------------------- the file

template <class Json>
BasicDataReader<Json>::BasicDataReader(std::string file, DataError* error) : file_(std::move(file)), error_(error) {}

// A syntax error is recorded with an empty pointer, since it concerns the whole file; its line and
// column are in the message.
template <class Json>
bool BasicDataReader<Json>::Parse(const std::string& text) {
    std::string why;
    if constexpr (std::is_same_v<Json, nlohmann::json>) {
        if (!data_file::ParseJson(text, &doc_, &why)) return Fail("", why);
    } else {
        // Syntax errors are found (with their place) by the common parser; the text is then
        // read again keeping its order.
        nlohmann::json plain;
        if (!data_file::ParseJson(text, &plain, &why)) return Fail("", why);
        doc_ = Json::parse(text);
    }
    return true;
}

template <class Json>
BasicDataValue<Json> BasicDataReader<Json>::Root() const {
    return DataValue(*this, doc_, "");
}

// Only the first call stores anything, so a later failure caused by the first cannot hide it. It
// is const, with failed_ mutable, because values hold a const reader. With a null error_ the
// failure still shows in Failed().
template <class Json>
bool BasicDataReader<Json>::Fail(const std::string& pointer, const std::string& message) const {
    if (failed_) return false;
    failed_ = true;
    if (error_) *error_ = {file_, pointer, message};
    return false;
}

// ---------------------------------------------------------------- values

template <class Json>
bool BasicDataValue<Json>::Fail(const std::string& message) const {
    return reader_->Fail(pointer_, message);
}

// The three number types of the library share one word, so a fraction found where a whole number
// is wanted is reported as "number".
template <class Json>
const char* BasicDataValue<Json>::KindOf(const Json& v) {
    switch (v.type()) {
        case Json::value_t::string: return "text";
        case Json::value_t::boolean: return "boolean";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float: return "number";
        case Json::value_t::array: return "array";
        case Json::value_t::object: return "object";
        case Json::value_t::null:
        case Json::value_t::discarded:
        case Json::value_t::binary: break;
    }
    return "null";
}

template <class Json>
bool BasicDataValue<Json>::Expected(std::string_view what) const {
    return Fail("expected " + std::string(what) + ", found " + KindOf(*json_));
}

template <class Json>
std::string BasicDataValue<Json>::Token(std::string_view key) {
    return data_file::PointerToken(std::string(key));
}

// Stops at the first unknown key and points at that key, not at the object. Under "/a", an unknown
// key "x/y" is reported at "/a/x~1y", as Token escapes the slash.
template <class Json>
bool BasicDataValue<Json>::ExpectObject(std::initializer_list<std::string_view> known, std::string_view what) const {
    if (!json_->is_object()) return Expected(pointer_.empty() ? "an object at the top" : "an object");
    if (known.size() == 0) return true;
    for (auto it = json_->begin(); it != json_->end(); ++it) {
        if (it.key() == "comment") continue;
        bool ok = false;
        for (std::string_view k : known) ok = ok || k == it.key();
        if (!ok)
            return reader_->Fail(
                pointer_ + "/" + Token(it.key()),
                "unknown field \"" + it.key() + "\"" + (what.empty() ? "" : " of " + std::string(what)));
    }
    return true;
}

// A member written as null counts as present, so Get does not skip it but tries to read it and
// fails.
template <class Json>
bool BasicDataValue<Json>::Has(std::string_view key) const {
    return json_->is_object() && json_->find(key) != json_->end();
}

// Indexing never fails by itself: a missing key, or a value that is no object, gives a null whose
// pointer says where the member would be. Reading it then reports "found null" at that place.
template <class Json>
BasicDataValue<Json> BasicDataValue<Json>::operator[](std::string_view key) const {
    std::string at = pointer_ + "/" + Token(key);
    if (!json_->is_object()) return DataValue(*reader_, Missing<Json>(), std::move(at));
    auto it = json_->find(key);
    // Both branches are const references, so no copy is made and the value points into the
    // document itself.
    return DataValue(*reader_, it == json_->end() ? Missing<Json>() : *it, std::move(at));
}

template <class Json>
bool BasicDataValue<Json>::Require(std::string_view key, std::string_view what) const {
    if (Has(key)) return true;
    return Fail(std::string(what) + " needs \"" + std::string(key) + "\"");
}

// With minSize 2 and one entry the message ends "of at least 2, found 1"; an empty array gets its
// own wording.
template <class Json>
bool BasicDataValue<Json>::ExpectArray(size_t minSize, std::string_view what) const {
    if (!json_->is_array()) return Expected(what);
    if (json_->size() < minSize) {
        if (json_->empty()) return Fail("expected " + std::string(what) + ", found an empty array");
        return Fail("expected " + std::string(what) + " of at least " + std::to_string(minSize) + ", found " +
                    std::to_string(json_->size()));
    }
    return true;
}

template <class Json>
BasicDataValue<Json> BasicDataValue<Json>::operator[](size_t index) const {
    std::string at = pointer_ + "/" + std::to_string(index);
    if (!json_->is_array() || index >= json_->size()) return DataValue(*reader_, Missing<Json>(), std::move(at));
    return DataValue(*reader_, (*json_)[index], std::move(at));
}

template <class Json>
bool BasicDataValue<Json>::Read(std::string* out) const {
    if (!json_->is_string()) return Expected("a text");
    *out = json_->template get<std::string>();
    return true;
}

template <class Json>
bool BasicDataValue<Json>::Read(bool* out) const {
    if (!json_->is_boolean()) return Expected("a boolean");
    *out = json_->template get<bool>();
    return true;
}

template <class Json>
bool BasicDataValue<Json>::Read(double* out) const {
    if (!json_->is_number()) return Expected("a number");
    double v = json_->template get<double>();
    if (!std::isfinite(v)) return Fail("number out of range");
    *out = v;
    return true;
}

// The range is checked while the value is still a double, because converting one beyond the float
// range is undefined: 1e39 is refused here. *out is written only on success.
template <class Json>
bool BasicDataValue<Json>::Read(float* out) const {
    double v;
    if (!Read(&v)) return false;
    if (std::fabs(v) > static_cast<double>(std::numeric_limits<float>::max())) return Fail("number out of range");
    *out = static_cast<float>(v);
    return true;
}

template <class Json>
bool BasicDataValue<Json>::ReadAtLeast(float* out, float min) const {
    float v;
    if (!Read(&v)) return false;
    if (v < min) {
        // The limit is shown as a person would write it: a dump of "0.0" is cut to "0", while
        // "0.5" stays.
        std::string shown = FloatJson(min).dump();
        if (shown.size() > 2 && shown.compare(shown.size() - 2, 2, ".0") == 0) shown.resize(shown.size() - 2);
        return Fail("expected a number of at least " + shown + ", found " + json_->dump());
    }
    *out = v;
    return true;
}

// The library also counts unsigned numbers as integers, so those above the long long maximum must
// be caught first; the conversion below would not report them. A number written 3.0 is stored as
// floating point and is refused.
template <class Json>
bool BasicDataValue<Json>::Read(long long* out) const {
    if (json_->is_number_unsigned() && json_->template get<unsigned long long>() >
                                           static_cast<unsigned long long>(std::numeric_limits<long long>::max()))
        return Fail("whole number out of range");
    if (!json_->is_number_integer()) return Expected("a whole number");
    *out = json_->template get<long long>();
    return true;
}

// Goes through long long, so a value such as 3000000000 is reported as out of range, not narrowed.
template <class Json>
bool BasicDataValue<Json>::Read(int* out) const {
    long long v;
    if (!Read(&v)) return false;
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return Fail("whole number out of range");
    *out = static_cast<int>(v);
    return true;
}

// Tells two failures apart: for 0 to 3, a 5 gives "found 5", while 2.5 or a text gives only the
// kind found.
template <class Json>
bool BasicDataValue<Json>::Read(int* out, int min, int max) const {
    std::string range = "a whole number from " + std::to_string(min) + " to " + std::to_string(max);
    bool whole = false;
    if (json_->is_number_unsigned()) {
        unsigned long long u = json_->template get<unsigned long long>();
        // Compared as unsigned, so huge values cannot wrap into the range. The sign tests on max
        // and min come first, because a negative limit cast to unsigned would turn into a huge
        // number.
        whole = max >= 0 && u <= static_cast<unsigned long long>(max) &&
                (min <= 0 || u >= static_cast<unsigned long long>(min));
    } else if (json_->is_number_integer()) {
        long long v = json_->template get<long long>();
        whole = v >= min && v <= max;
    }
    if (!whole) {
        if (json_->is_number_integer()) return Fail("expected " + range + ", found " + json_->dump());
        return Expected(range);
    }
    *out = json_->template get<int>();
    return true;
}

// Entries are read through operator[], so a bad one is reported at its own pointer, such as
// "/position/1". Entries before it have by then been written to out.
template <class Json>
bool BasicDataValue<Json>::ReadFloats(float* out, size_t n) const {
    std::string what = "an array of " + std::to_string(n) + " numbers";
    if (!json_->is_array()) return Expected(what);
    if (json_->size() != n)
        return Fail("expected " + what + ", found array of " + std::to_string(json_->size()) + " values");
    for (size_t i = 0; i < n; ++i)
        if (!(*this)[i].Read(&out[i])) return false;
    return true;
}

template <class Json>
bool BasicDataValue<Json>::Read(Vector3* out) const {
    // Read into a local array first, so a failure at the third number leaves *out untouched.
    float v[3];
    if (!ReadFloats(v, 3)) return false;
    *out = {v[0], v[1], v[2]};
    return true;
}

// Three numbers leave alpha at 1. An array of two gives "found array of 2 values", a text gives
// "found text". Components are not limited to 0 to 1.
template <class Json>
bool BasicDataValue<Json>::Read(Color* out) const {
    if (!json_->is_array() || (json_->size() != 3 && json_->size() != 4))
        return Fail(std::string("expected a colour [r, g, b] or [r, g, b, a], found ") + KindOf(*json_) +
                    (json_->is_array() ? " of " + std::to_string(json_->size()) + " values" : ""));
    float c[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < json_->size(); ++i)
        if (!(*this)[i].Read(&c[i])) return false;
    *out = {c[0], c[1], c[2], c[3]};
    return true;
}

// The member bodies are visible only in this source, and the header declares these four
// instantiations extern. Another JSON type needs its own pair here and there, or it will not link.
template class BasicDataReader<nlohmann::json>;
template class BasicDataReader<nlohmann::ordered_json>;
template class BasicDataValue<nlohmann::json>;
template class BasicDataValue<nlohmann::ordered_json>;

}  // namespace bh
