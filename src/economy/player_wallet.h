#pragma once
// PlayerWallet: what the economy's rewards and prices ask of the player's profile — the coin balance and
// level, banking and spending coins, the arenas a reward can unlock, and a short notice. The economy owns
// this interface; the match's GameManager keeps the profile and binds itself while it exists. With
// nothing bound, nothing is banked or spent.
#include <string>

#include "economy/shop_manager.h"

namespace td {

class PlayerWallet {
  public:
    virtual ~PlayerWallet() { Unbind(this); }

    // The bound profile, or null.
    static PlayerWallet* Current() { return bound_; }
    static void Bind(PlayerWallet* wallet) { bound_ = wallet; }
    // Unbinds `wallet` if it is the bound one.
    static void Unbind(PlayerWallet* wallet) {
        if (bound_ == wallet) bound_ = nullptr;
    }

    virtual int Coins() const = 0;
    virtual int PlayerLevel() const = 0;
    // Banks coins earned outside a match (`source` names the reward for analytics).
    virtual void AddFinalCoins(int points, const std::string& source) = 0;
    virtual void TakeCoins(int points) = 0;
    // Makes arena `id` of the catalogue owned and reports it; false for an id outside it.
    virtual bool UnlockArena(int id, ContentUnlockSource source) = 0;
    // Shows a short notice where the screens can show one.
    virtual void Notice(const std::string& text, float seconds) = 0;

  private:
    static inline PlayerWallet* bound_ = nullptr;
};

}  // namespace td
