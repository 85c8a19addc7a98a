/*
 * Builds and edits a chain of physics objects joined by hinges, where a link connects to the body
 * before it and the first link to this object's own body. Build creates the links outwards and
 * hangs the ball on the last; InsertChain and DeleteLastChain then work at the ball's end. They
 * share chainObjects, lastLink and bowler, and copy added and removed links into the owner's
 * bowlerObjects. The ball must stay last in chainObjects, because the link count and the deletion
 * index depend on it.
 */
#include "vehicles/chain_builder.h"

#include "platform/physics.h"
#include "vehicles/bowler.h"
#include "vehicles/car_base.h"
#include "vehicles/game_link.h"

namespace td {

namespace {
void EraseRef(std::vector<Ref<GameObject>>& list, GameObject* g) {
    std::erase_if(list, [g](const Ref<GameObject>& r) { return r.get() == g; });
}
Rigidbody* BodyOf(GameObject* g) {
    return g ? g->GetComponent<Rigidbody>() : nullptr;
}
}  // namespace

// Returns the first match in component order and skips components already marked for destruction,
// so a caller does not get one that is about to go.
IDestructible* FindDestructible(GameObject* object) {
    if (!object) return nullptr;
    for (const auto& c : object->components())
        if (!c->destroyRequested())
            if (auto* d = dynamic_cast<IDestructible*>(c.get())) return d;
    return nullptr;
}

void ChainBuilder::Start() {
    if (autoBuildOnStart) Build();
}

void ChainBuilder::OnDisable() {
    DestroyChain();
}
void ChainBuilder::OnDestroy() {
    DestroyChain();
}

void ChainBuilder::DestroyChain() {
    // Out of the world at once: links must not hang on a car that is gone for the rest of the frame.
    for (auto& o : chainObjects)
        if (GameObject* g = o.get()) {
            g->SetActive(false);
            Destroy(g);
        }
}

// The player's car, or a builder without an owner, uses the stored selection. An empty catalogue
// gives an empty name, which Build reads as no ball.
std::string ChainBuilder::ChooseBallTemplate() const {
    const auto& balls = GameLink::Current().Bowlers();
    if (balls.empty()) return {};
    int index = GameLink::Current().SelectedBowler();
    if (CarBase* owner = parent.get(); owner && !owner->isPlayer)
        index = Random::Range(0, static_cast<int>(balls.size()));
    // A stored index outside the catalogue (an older save, a damaged key) reads as the first ball.
    if (index < 0 || index >= static_cast<int>(balls.size())) index = 0;
    return balls[static_cast<size_t>(index)].bowlerModel;
}

void ChainBuilder::Build() {
    // The old chain goes at once: its links must not pull on the car for the rest of the frame.
    for (auto& o : chainObjects)
        if (GameObject* g = o.get()) DestroyImmediate(g);
    chainObjects.clear();
    lastLink.reset();
    bowler.reset();
    CarBase* owner = parent.get();
    Scene* scene = gameObject()->scene();
    const Vector3 B = transform()->position();
    const Quaternion R = owner ? owner->transform()->rotation() : transform()->rotation();

    GameObject* prev = gameObject();
    for (int i = 0; i < links; ++i) {
        Vector3 angles = eulerAngles;
        // Odd links are pitched by -90 degrees so that neighbours stand crosswise.
        if (rotateOdds && i % 2 == 1) angles.x = -90.f;
        // With the default offsets link i sits at z = -0.3 - 0.1 * i in the car's frame: -0.3 for
        // the first, -1.0 for the eighth, and the ball follows at -1.02.
        GameObject* link =
            Templates::Instantiate(linkTemplate, B + R * (initDistance + distance * static_cast<float>(i)),
                                   R * Euler(angles), nullptr, scene);
        if (!link) return;
        if (auto* hinge = link->GetComponent<HingeJoint>()) {
            // The anchor on the previous body is derived from where the link was just placed, so
            // the placement decides where the joint holds.
            hinge->SetAutoConfigureConnectedAnchor(true);
            hinge->SetConnectedBody(BodyOf(prev));
        }
        chainObjects.emplace_back(link);
        if (owner) owner->bowlerObjects.emplace_back(link);
        lastLink = link;
        prev = link;
    }

    chainEndpoint = ChooseBallTemplate();
    if (chainEndpoint.empty() || !Templates::Has(chainEndpoint)) {
        if (!chainEndpoint.empty())
            Log::Warning(Str("No ball template \"", chainEndpoint, "\": the chain has no ball"));
        return;
    }
    const float last = static_cast<float>(links - 1);
    GameObject* ball =
        Templates::Instantiate(chainEndpoint, B + R * (initDistance + distance * last + endpointDistance),
                               R * Euler(eulerAngles + Vector3(0.f, 0.f, 90.f)), nullptr, scene);
    if (!ball) return;
    if (auto* hinge = ball->GetComponent<HingeJoint>()) {
        hinge->SetAutoConfigureConnectedAnchor(true);
        hinge->SetConnectedBody(BodyOf(prev));
    }
    chainObjects.emplace_back(ball);
    bowler = ball->GetComponent<Bowler>();
    if (Bowler* b = bowler.get(); b && owner) {
        b->owner = owner;
        owner->SetBowler(ball);
    }
    if (owner) owner->bowlerObjects.emplace_back(ball);
}

int ChainBuilder::LinkCount() const {
    int n = static_cast<int>(chainObjects.size());
    // Eight links and a ball make nine entries and a count of eight; without a ball the list size
    // is the count.
    if (n > 0 && bowler && chainObjects.back().get() == bowler->gameObject()) --n;
    return n;
}

void ChainBuilder::RehangBall(GameObject* onto) {
    GameObject* ball = bowler ? bowler->gameObject() : nullptr;
    if (!ball) return;
    if (auto* hinge = ball->GetComponent<HingeJoint>()) {
        // Automatic configuration must be off, or the joint would work out its own anchor in place
        // of the fixed one.
        hinge->SetAutoConfigureConnectedAnchor(false);
        hinge->SetConnectedAnchor(ballConnectedAnchor);
        hinge->SetConnectedBody(BodyOf(onto));
    }
}

void ChainBuilder::InsertChain(int newLinks) {
    CarBase* owner = parent.get();
    for (int n = 0; n < newLinks; ++n) {
        GameObject* tail = lastLink.get();
        if (!tail) {
            Log::Warning("A chain without links cannot grow");
            return;
        }
        // A quarter turn about the local right axis sets the new link crosswise to the tail but
        // leaves that axis unchanged, so the step still runs along the tail's own direction.
        const Quaternion r = tail->transform()->rotation() * AngleAxis(90.f, vec3::right);
        const Vector3 step = (r * vec3::left) * distance.z;
        GameObject* link = Templates::Instantiate(linkTemplate, tail->transform()->position() + step, r,
                                                  nullptr, gameObject()->scene());
        if (!link) return;
        GameObject* ball = bowler ? bowler->gameObject() : nullptr;
        // The ball moves by the same step to make room for the new link.
        if (ball) ball->transform()->SetPosition(ball->transform()->position() + step);
        if (auto* hinge = link->GetComponent<HingeJoint>()) {
            hinge->SetAutoConfigureConnectedAnchor(true);
            hinge->SetConnectedBody(BodyOf(tail));
        }
        RehangBall(link);
        // Keeps the ball as the last entry, which LinkCount and DeleteLastChain rely on.
        auto insertBeforeBall = [&](std::vector<Ref<GameObject>>& list) {
            if (ball && !list.empty() && list.back().get() == ball)
                list.insert(list.end() - 1, Ref<GameObject>(link));
            else
                list.emplace_back(link);
        };
        insertBeforeBall(chainObjects);
        if (owner) insertBeforeBall(owner->bowlerObjects);
        lastLink = link;
    }
}

void ChainBuilder::DeleteLastChain() {
    const int count = LinkCount();
    // The last link stays: the ball always hangs on one, and the rest of a hit goes on as usual.
    if (count <= 1) return;
    // With eight links this is index 6, the link before the tail, which becomes the new end.
    GameObject* prev = chainObjects[static_cast<size_t>(count - 2)].get();
    GameObject* tail = lastLink.get();
    if (!prev || !tail) return;
    if (GameObject* ball = bowler ? bowler->gameObject() : nullptr) {
        const Vector3 step = (prev->transform()->rotation() * vec3::left) * distance.z;
        ball->transform()->SetPosition(ball->transform()->position() - step);
        // The ball is connected to the previous link before the tail goes, or its hinge would
        // still refer to a body being destroyed.
        RehangBall(prev);
    }
    EraseRef(chainObjects, tail);
    if (CarBase* owner = parent.get()) EraseRef(owner->bowlerObjects, tail);
    // Out of the world at once, so it does not hang on the chain until the end of the frame.
    tail->SetActive(false);
    Destroy(tail);
    lastLink = prev;
}

// DeleteLastChain stops at one link, so cutting ten from a chain of eight leaves one.
void ChainBuilder::CutChain(int count) {
    for (int i = 0; i < count; ++i)
        DeleteLastChain();
}

}  // namespace td
