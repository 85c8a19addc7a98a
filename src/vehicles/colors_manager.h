#pragma once
// The placement colours of the result and leaderboard views.
#include <string>

#include "platform/engine.h"

namespace td {

class ColorsManager : public SingletonComponent<ColorsManager> {
  public:
    Color st1 = Color::FromHex(0xffd700);
    Color nd2 = Color::FromHex(0xc0c0c0);
    Color rd3 = Color::FromHex(0xcd7f32);
    Color otherPosNick = Color::FromHex(0xffffff);
    std::string st1s = "badge1", nd2s = "badge2", rd3s = "badge3";

    void Awake() override { RegisterInstance(); }
};

}  // namespace td
