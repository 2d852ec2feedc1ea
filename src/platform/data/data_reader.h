#pragma once
// The one reader of data files (scenes, templates, controllers, clips, skins, materials, the
// quality table, input scripts). A DataReader holds the parsed file; every value is reached as a
// DataValue that knows its JSON pointer, and is read through typed getters. The first problem
// found is kept, in one wording for every file:
//
//   FILE: /pointer: expected a number, found text
//   FILE: /pointer: unknown field "colour" of a material
//
// Getters return false once they have recorded a problem, so readers stop at the first one:
//   DataValue root = reader.Root();
//   if (!root.ExpectObject({"name", "color"}, "a material") || !root.Get("name", &name)) return false;
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/core/math.h"
#include "platform/data/data_error.h"

namespace bh {

template <class Json>
class BasicDataValue;

template <class Json>
class BasicDataReader {
public:
    using DataValue = BasicDataValue<Json>;

    // `file` names the file in every message (content-relative where it has such a path).
    BasicDataReader(std::string file, DataError* error);

    // Parses the text; false with the line and column of a syntax error.
    bool Parse(const std::string& text);
    // The parsed document.
    DataValue Root() const;

    // Records a problem (the first one only) and returns false.
    bool Fail(const std::string& pointer, const std::string& message) const;
    bool Failed() const { return failed_; }
    const std::string& File() const { return file_; }

private:
    std::string file_;
    DataError* error_;
    mutable bool failed_ = false;
    Json doc_;
};

template <class Json>
class BasicDataValue {
public:
    using DataValue = BasicDataValue<Json>;
    using DataReader = BasicDataReader<Json>;
    BasicDataValue(const DataReader& reader, const Json& json, std::string pointer)
        : reader_(&reader), json_(&json), pointer_(std::move(pointer)) {}

    const Json& Raw() const { return *json_; }
    const std::string& Pointer() const { return pointer_; }
    const DataReader& Reader() const { return *reader_; }

    bool IsNull() const { return json_->is_null(); }
    bool IsObject() const { return json_->is_object(); }
    bool IsArray() const { return json_->is_array(); }
    bool IsText() const { return json_->is_string(); }
    bool IsNumber() const { return json_->is_number(); }

    // A problem at this value: "FILE: /pointer: message". Returns false.
    bool Fail(const std::string& message) const;
    // "expected WHAT, found KIND" (KIND: text, number, boolean, array, object or null).
    bool Expected(std::string_view what) const;
    // What a value is, in the words of the messages.
    static const char* KindOf(const Json& v);

    // ----- objects
    // An object whose keys are all among `known` ("comment" is always allowed). `what` names it
    // in the message of an unknown key ("unknown field \"k\" of WHAT"); empty `known` checks only
    // that this is an object.
    bool ExpectObject(std::initializer_list<std::string_view> known = {}, std::string_view what = "") const;
    bool Has(std::string_view key) const;
    // A member (a null value at the member's place when it is missing: check Has or Require).
    DataValue operator[](std::string_view key) const;
    // A member that must be there: "WHAT needs \"key\"" otherwise.
    bool Require(std::string_view key, std::string_view what) const;
    // Calls f(key, value) for every member in order; stops at the first false.
    template <class F>
    bool EachMember(F&& f) const {
        if (!ExpectObject()) return false;
        for (auto it = json_->begin(); it != json_->end(); ++it)
            if (!f(it.key(), DataValue(*reader_, it.value(), pointer_ + "/" + Token(it.key())))) return false;
        return true;
    }

    // ----- arrays
    // An array of at least `minSize` entries ("expected an array of keys, found an empty array").
    bool ExpectArray(size_t minSize = 0, std::string_view what = "an array") const;
    size_t Size() const { return json_->size(); }
    DataValue operator[](size_t index) const;
    template <class F>
    bool EachElement(F&& f) const {
        if (!ExpectArray()) return false;
        for (size_t i = 0; i < json_->size(); ++i)
            if (!f(i, (*this)[i])) return false;
        return true;
    }

    // ----- values: false, with the problem recorded, when the value is not of the kind
    bool Read(std::string* out) const;  // a text
    bool Read(bool* out) const;
    bool Read(float* out) const;   // a number a float holds
    bool Read(double* out) const;  // a number
    // A number a float holds of at least `min` ("expected a number of at least 0, found -1").
    bool ReadAtLeast(float* out, float min) const;
    bool Read(int* out) const;  // a whole number an int holds
    // A whole number from `min` to `max` ("expected a whole number from 0 to 3, found 5").
    bool Read(int* out, int min, int max) const;
    bool Read(long long* out) const;
    // An array of exactly n numbers a float holds.
    bool ReadFloats(float* out, size_t n) const;
    bool Read(Vector3* out) const;  // [x, y, z]
    bool Read(Color* out) const;    // [r, g, b] or [r, g, b, a]

    // An optional member: absent leaves *out as it was and succeeds.
    template <class T>
    bool Get(std::string_view key, T* out) const {
        return !Has(key) || (*this)[key].Read(out);
    }
    bool Get(std::string_view key, int* out, int min, int max) const {
        return !Has(key) || (*this)[key].Read(out, min, max);
    }

    // A JSON pointer token for a key ("~" and "/" escaped).
    static std::string Token(std::string_view key);

private:
    const DataReader* reader_;
    const Json* json_;
    std::string pointer_;
};

using DataReader = BasicDataReader<nlohmann::json>;
using DataValue = BasicDataValue<nlohmann::json>;
// Keeping the file's order of keys, for files where it means something (in a skin, a style may
// build on one written above it).
using OrderedDataReader = BasicDataReader<nlohmann::ordered_json>;
using OrderedDataValue = BasicDataValue<nlohmann::ordered_json>;

extern template class BasicDataReader<nlohmann::json>;
extern template class BasicDataReader<nlohmann::ordered_json>;
extern template class BasicDataValue<nlohmann::json>;
extern template class BasicDataValue<nlohmann::ordered_json>;

}  // namespace bh
