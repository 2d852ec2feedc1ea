#pragma once
// Our own small writer for a section of the headless runner's snapshot, so that a section's
// author never sees the JSON library. A section is an object: name each member with Key, then
// write its value (a plain value, or an object or array opened with Begin... and closed with
// End...). Members come out sorted by key, whatever the order of writing; writing a key again
// replaces its value.
#include <cstdint>
#include <string_view>

namespace bh {

class SnapshotWriter {
public:
    // Names the next value of the object being written (ignored inside an array).
    virtual SnapshotWriter& Key(std::string_view key) = 0;
    virtual void Null() = 0;
    virtual void Bool(bool value) = 0;
    virtual void Int(int64_t value) = 0;
    // A float written the way it reads in a data file: the shortest text that gives it back.
    virtual void Float(float value) = 0;
    virtual void Text(std::string_view value) = 0;
    virtual void BeginObject() = 0;
    virtual void EndObject() = 0;
    virtual void BeginArray() = 0;
    virtual void EndArray() = 0;

protected:
    ~SnapshotWriter() = default;
};

}  // namespace bh
