#pragma once
// Anything a ball or a car can break: cars, props and drops.
namespace td {

class IDestructible {
public:
    virtual ~IDestructible() = default;
    // True when this call destroyed the object. `force` ignores shield and growth.
    virtual bool Destruct(bool force) = 0;
    virtual bool CheckDestroyed() = 0;
};

}  // namespace td
