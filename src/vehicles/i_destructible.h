#pragma once
// Anything a ball or a car can break: cars, props and drops.
namespace td {

class GameObject;

class IDestructible {
  public:
    virtual ~IDestructible() = default;
    // True when this call destroyed the object. `force` ignores shield and growth.
    virtual bool Destruct(bool force) = 0;
    virtual bool CheckDestroyed() = 0;
};

// The first live IDestructible component of an object, or null.
IDestructible* FindDestructible(GameObject* object);

}  // namespace td
