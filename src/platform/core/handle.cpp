#include "platform/core/handle.h"

namespace bh {

std::vector<Object*>& ObjectTable::Slots() {
    static std::vector<Object*> slots(1);  // slot 0 is never used
    return slots;
}

std::vector<uint32_t>& ObjectTable::Generations() {
    static std::vector<uint32_t> generations(1, 1);
    return generations;
}

std::vector<uint32_t>& ObjectTable::FreeList() {
    static std::vector<uint32_t> free;
    return free;
}

Handle ObjectTable::Add(Object* object) {
    auto& slots = Slots();
    auto& generations = Generations();
    auto& free = FreeList();
    uint32_t index;
    if (!free.empty()) {
        index = free.back();
        free.pop_back();
    } else {
        index = static_cast<uint32_t>(slots.size());
        slots.push_back(nullptr);
        generations.push_back(1);
        // Every slot but the first can come free at once: the free list grows with the table,
        // not when the most objects ever are destroyed.
        if (free.capacity() < slots.capacity()) free.reserve(slots.capacity());
    }
    slots[index] = object;
    return {index, generations[index]};
}

void ObjectTable::Remove(Handle handle) {
    auto& slots = Slots();
    auto& generations = Generations();
    if (handle.index == 0 || handle.index >= slots.size()) return;
    if (generations[handle.index] != handle.generation) return;
    slots[handle.index] = nullptr;
    if (++generations[handle.index] == 0) generations[handle.index] = 1;
    FreeList().push_back(handle.index);
}

}  // namespace bh
