#pragma once
// Every scene object and component is an Object with a slot in one registry. A Ref<T> holds the slot
// and its generation, so it reads as missing once the object is gone, never as a dangling pointer.
#include <cstdint>
#include <vector>

namespace td {

class Object {
  public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    uint32_t slot() const { return slot_; }
    uint32_t generation() const { return generation_; }
    // Set once destruction was requested; the object stays readable until the end of the frame.
    bool destroyRequested() const { return destroyRequested_; }

    // The registry lookup behind Ref: the live object in that slot with that generation, or null. Inline,
    // as every Ref read (contact delivery reads thousands a step) goes through it.
    static Object* Resolve(uint32_t slot, uint32_t generation) {
        if (slot >= table_.size) return nullptr;
        const Slot& s = table_.slots[slot];
        return s.generation == generation ? s.object : nullptr;
    }

    struct Slot {
        Object* object = nullptr;
        uint32_t generation = 0;
    };

  private:
    friend class Scene;
    // Where the registry's slots are now (slot 0 is never used, so a default Ref never resolves).
    struct Table {
        const Slot* slots;
        uint32_t size;
    };
    static inline constinit Table table_{nullptr, 0};
    static void Publish();
    uint32_t slot_;
    uint32_t generation_;
    bool destroyRequested_ = false;
};

template <typename T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) {  // NOLINT(google-explicit-constructor): refs are made from pointers everywhere
        if (object) {
            slot_ = static_cast<const Object*>(object)->slot();
            generation_ = static_cast<const Object*>(object)->generation();
            cached_ = object;
        }
    }
    template <typename U>
    Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.get())) {}

    T* get() const {
        if (!cached_) return nullptr;
        return Object::Resolve(slot_, generation_) ? cached_ : nullptr;
    }
    explicit operator bool() const { return get() != nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    void reset() { *this = Ref(); }

  private:
    uint32_t slot_ = 0;
    uint32_t generation_ = 0;
    T* cached_ = nullptr;
};

}  // namespace td
