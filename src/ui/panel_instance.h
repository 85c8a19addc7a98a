#pragma once
// The one live copy of a screen or widget that others reach by its type: the latest one awoken, cleared
// when that copy is destroyed. Derive from PanelInstance<Type, Base> in place of Base.
namespace td {

template <typename T, typename Base>
class PanelInstance : public Base {
  public:
    static inline T* Instance = nullptr;

    void Awake() override { Instance = static_cast<T*>(this); }
    void OnDestroy() override {
        if (Instance == this) Instance = nullptr;
        Base::OnDestroy();
    }
};

}  // namespace td
