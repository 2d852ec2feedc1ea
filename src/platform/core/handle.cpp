#include "platform/core/handle.h"

namespace bh {

std::vector<ObjectTable::Slot>& ObjectTable::Slots() {
    static std::vector<Slot> slots(1);  // slot 0 is never used
    return slots;
}

std::vector<uint32_t>& ObjectTable::FreeList() {
    static std::vector<uint32_t> free;
    return free;
}

Handle ObjectTable::Add(Object* object) {
    auto& slots = Slots();
    auto& free = FreeList();
    uint32_t index;
    if (!free.empty()) {
        index = free.back();
        free.pop_back();
    } else {
        index = static_cast<uint32_t>(slots.size());
        slots.push_back({});
        // Every slot but the first can come free at once: the free list grows with the table,
        // not when the most objects ever are destroyed.
        if (free.capacity() < slots.capacity()) free.reserve(slots.capacity());
    }
    slots[index].object = object;
    return {index, slots[index].generation};
}

void ObjectTable::Remove(Handle handle) {
    auto& slots = Slots();
    if (handle.index == 0 || handle.index >= slots.size()) return;
    Slot& s = slots[handle.index];
    if (s.generation != handle.generation) return;
    s.object = nullptr;
    if (++s.generation == 0) s.generation = 1;
    FreeList().push_back(handle.index);
}

}  // namespace bh
