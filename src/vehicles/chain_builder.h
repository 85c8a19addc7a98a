#pragma once
// ChainBuilder: builds a car's chain of hinged links and the ball at its end, lengthens it next to the
// ball and shortens it by the link next to the ball.
#include <string>
#include <vector>

#include "platform/engine.h"

namespace td {

class CarBase;
class Bowler;

class ChainBuilder : public Component {
  public:
    Ref<CarBase> parent;
    int links = 8;
    // Offsets in the car's frame; distance.z is also the step of insert and delete.
    Vector3 distance{0.f, 0.f, -0.1f};
    Vector3 endpointDistance{0.f, 0.f, -0.02f};
    Vector3 initDistance{0.f, 0.f, -0.3f};
    std::string linkTemplate = "linkTemplate";
    // The ball template of the last Build; empty for a chain without a ball.
    std::string chainEndpoint;
    Vector3 eulerAngles{0.f, 90.f, 0.f};
    bool autoBuildOnStart = false;
    // Links from the car outwards, then the ball as the last entry.
    std::vector<Ref<GameObject>> chainObjects;
    bool rotateOdds = true;
    Ref<GameObject> lastLink;
    Ref<Bowler> bowler;
    // Where a re-hung ball sits on its link, in the link's space.
    Vector3 ballConnectedAnchor{0.02f, 0.f, 0.f};

    void Build();
    void InsertChain(int newLinks);
    void DeleteLastChain();
    void CutChain(int count);
    // Links now in the chain (the ball not counted).
    int LinkCount() const;
    // The ball template Build takes: the player's selection, a random catalogue entry for a bot.
    std::string ChooseBallTemplate() const;

    void Start() override;
    void OnDisable() override;
    void OnDestroy() override;

  private:
    void DestroyChain();
    void RehangBall(GameObject* onto);
};

}  // namespace td
