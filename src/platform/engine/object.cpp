#include "platform/engine/object.h"

namespace td {

namespace {
struct Slot {
    Object* object = nullptr;
    uint32_t generation = 0;
};
struct Registry {
    std::vector<Slot> slots{Slot{}};  // slot 0 is never used, so a default Ref never resolves
    std::vector<uint32_t> free;
};
Registry& Reg() {
    static Registry r;
    return r;
}
}  // namespace

Object::Object() {
    Registry& r = Reg();
    if (!r.free.empty()) {
        slot_ = r.free.back();
        r.free.pop_back();
    } else {
        slot_ = static_cast<uint32_t>(r.slots.size());
        r.slots.push_back({});
    }
    Slot& s = r.slots[slot_];
    s.object = this;
    generation_ = ++s.generation;
}

Object::~Object() {
    Registry& r = Reg();
    Slot& s = r.slots[slot_];
    s.object = nullptr;
    ++s.generation;
    r.free.push_back(slot_);
}

Object* Object::Resolve(uint32_t slot, uint32_t generation) {
    Registry& r = Reg();
    if (slot == 0 || slot >= r.slots.size()) return nullptr;
    const Slot& s = r.slots[slot];
    return s.generation == generation ? s.object : nullptr;
}

}  // namespace td
