#pragma once
// Weak references to scene objects and components. Every live engine object has a slot in one
// process-wide table; a reference is a slot index plus the generation it was made for, so a
// reference to something that has been destroyed reads as absent instead of dangling.
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "platform/core/pool.h"

namespace bh {

class Object;

struct Handle {
    uint32_t index = 0;
    uint32_t generation = 0;  // 0 = null
    bool operator==(const Handle&) const = default;
};

// The slot table. Used from the game thread only. A slot holds only the object (a reference
// reads its slot and then the object, which it is about to use anyway): the generation a
// reference must match is the object's own, so the table stays small and dense.
class ObjectTable {
public:
    static Handle Add(Object* object);
    static void Remove(Handle handle);
    static Object* Get(Handle handle);

private:
    static std::vector<Object*>& Slots();
    static std::vector<uint32_t>& Generations();  // the generation each slot gives next
    static std::vector<uint32_t>& FreeList();
};

// Base of scene objects and components: owns its slot in the table for its whole life.
class Object {
public:
    // Scene objects and components come and go all the time: their memory is recycled.
    BH_POOLED_ALLOCATION
    Object() : handle_(ObjectTable::Add(this)) {}
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() { ObjectTable::Remove(handle_); }
    Handle GetHandle() const { return handle_; }

private:
    Handle handle_;
};

inline Object* ObjectTable::Get(Handle handle) {
    const std::vector<Object*>& slots = Slots();
    // Slot 0 is never used, so the null handle reads as absent here too.
    if (handle.index >= slots.size()) return nullptr;
    Object* o = slots[handle.index];
    return o && o->GetHandle().generation == handle.generation ? o : nullptr;
}

// A weak reference that reads as absent (null) once its target has been destroyed, which
// happens at the end of the frame in which Destroy was asked for.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : handle_(target ? static_cast<const Object*>(target)->GetHandle() : Handle{}) {}
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other) : Ref(other.Get()) {}

    T* Get() const { return static_cast<T*>(ObjectTable::Get(handle_)); }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    operator T*() const { return Get(); }
    Handle GetHandle() const { return handle_; }
    void Reset() { handle_ = {}; }
    bool operator==(const Ref& o) const { return Get() == o.Get(); }
    bool operator==(const T* p) const { return Get() == p; }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }

private:
    Handle handle_;
};

}  // namespace bh
