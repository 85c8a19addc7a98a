/*
 * Keeps the slot registry behind Ref: constructing an object claims a slot and destroying it
 * returns the slot to a free list for reuse. Both steps raise the slot's generation, so a handle
 * with an older number no longer matches.
 */
#include "platform/engine/object.h"

namespace td {

namespace {
struct Registry {
    std::vector<Object::Slot> slots{Object::Slot{}};  // slot 0 is never used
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
        // Growing the vector can move its storage, so the table that Resolve reads must be
        // refreshed; reusing a slot moves nothing.
        Publish();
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

void Object::Publish() {
    const Registry& r = Reg();
    table_ = Table{r.slots.data(), static_cast<uint32_t>(r.slots.size())};
}

}  // namespace td
