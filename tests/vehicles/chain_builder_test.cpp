// Building, lengthening and shortening a car's chain.
#include <gtest/gtest.h>

#include "vehicles/vehicle_world.h"

namespace td {
namespace {

using testing_support::VehicleWorld;

// Turns the handles into raw pointers in the same order, so two lists can be compared element by
// element with EXPECT_EQ.
std::vector<GameObject*> Objects(const std::vector<Ref<GameObject>>& refs) {
    std::vector<GameObject*> out;
    for (const auto& r : refs)
        out.push_back(r.get());
    return out;
}

// chainObjects runs from the car outwards, with the ball as its final entry. That is why a chain
// of 8 links has 9 objects, LinkCount leaves the ball out, and lastLink is index 7 rather than the
// back.
TEST(ChainBuilder, BuildLaysLinksBehindTheCarAndHangsTheBallLast) {
    VehicleWorld world;
    CarBase* car = world.Spawn(false);
    ChainBuilder* chain = car->chain.get();
    ASSERT_EQ(chain->chainObjects.size(), 9u);
    EXPECT_EQ(chain->LinkCount(), 8);
    GameObject* ball = chain->chainObjects.back().get();
    EXPECT_EQ(ball, car->bowler());
    EXPECT_EQ(chain->bowler->owner.get(), car);
    EXPECT_EQ(Objects(car->bowlerObjects), Objects(chain->chainObjects)) << "the car owns the same objects";
    EXPECT_EQ(chain->lastLink.get(), chain->chainObjects[7].get());

    const Vector3 B = car->transform()->position();
    const Quaternion R = car->transform()->rotation();
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        GameObject* link = chain->chainObjects[static_cast<size_t>(i)].get();
        // The offsets are in the car's own frame, so they are turned by R before being added to
        // its position. Link 3, for example, stands at initDistance plus three times distance.
        const Vector3 want = B + R * (chain->initDistance + chain->distance * static_cast<float>(i));
        EXPECT_LT(Distance(link->transform()->position(), want), 1e-3f);
        // Undoing the car's rotation leaves the link's angle relative to the car. Angles read back
        // as positive here, so a turn of -90 is expected as 270.
        const Vector3 local = EulerAngles(glm::inverse(R) * link->transform()->rotation());
        // Odd links turn by -90 degrees about x, whatever the base angle.
        EXPECT_NEAR(local.x, i % 2 ? 270.f : chain->eulerAngles.x, 0.05f);
        auto* hinge = link->GetComponent<HingeJoint>();
        // Link 0 hangs on the car's own body and every later link on the one before it, which
        // makes one unbroken line of joints.
        GameObject* prev = i == 0 ? car->gameObject() : chain->chainObjects[static_cast<size_t>(i - 1)].get();
        EXPECT_EQ(hinge->connectedBody(), prev->GetComponent<Rigidbody>());
    }
    // The ball is one endpointDistance beyond link 7, not an eighth regular step.
    const Vector3 ballAt = B + R * (chain->initDistance + chain->distance * 7.f + chain->endpointDistance);
    EXPECT_LT(Distance(ball->transform()->position(), ballAt), 1e-3f);
    EXPECT_EQ(ball->GetComponent<HingeJoint>()->connectedBody(), chain->lastLink->GetComponent<Rigidbody>());

    chain->Build();  // again: the old chain goes, a new one takes its place
    world.Run(1);
    EXPECT_EQ(chain->chainObjects.size(), 9u);
    EXPECT_EQ(world.scene->FindObjectsOfType<Bowler>().size(), 1u);
}

TEST(ChainBuilder, InsertPutsLinksNextToTheBallAndCutTakesThemAway) {
    VehicleWorld world;
    CarBase* car = world.Spawn(false);
    ChainBuilder* chain = car->chain.get();
    GameObject* ball = car->bowler();
    // Taken before inserting, because lastLink moves on to the newest link.
    GameObject* oldLast = chain->lastLink.get();
    const Vector3 ballBefore = ball->transform()->position();

    // A count of zero or below must leave the chain untouched.
    chain->InsertChain(0);
    chain->InsertChain(-3);
    EXPECT_EQ(chain->LinkCount(), 8);

    chain->InsertChain(2);
    ASSERT_EQ(chain->LinkCount(), 10);
    EXPECT_EQ(chain->chainObjects.back().get(), ball);
    EXPECT_EQ(car->bowlerObjects.back().get(), ball);
    EXPECT_EQ(Objects(car->bowlerObjects), Objects(chain->chainObjects));
    // Index 8 held the ball until now. The new links take 8 and 9, and the ball moves to 10 so
    // that it stays at the back.
    GameObject* first = chain->chainObjects[8].get();
    GameObject* second = chain->chainObjects[9].get();
    EXPECT_EQ(first->GetComponent<HingeJoint>()->connectedBody(), oldLast->GetComponent<Rigidbody>());
    EXPECT_EQ(second->GetComponent<HingeJoint>()->connectedBody(), first->GetComponent<Rigidbody>());
    EXPECT_EQ(ball->GetComponent<HingeJoint>()->connectedBody(), second->GetComponent<Rigidbody>());
    // The ball's joint keeps the builder's own anchor instead of deriving one from where the
    // bodies happen to stand when it is reconnected.
    EXPECT_FALSE(ball->GetComponent<HingeJoint>()->autoConfigureConnectedAnchor());
    EXPECT_LT(Distance(ball->GetComponent<HingeJoint>()->connectedAnchor(), chain->ballConnectedAnchor),
              1e-5f);
    // Each inserted link turns 90 degrees about the chain's axis from the one before.
    EXPECT_NEAR(Angle(oldLast->transform()->rotation(), first->transform()->rotation()), 90.f, 0.1f);
    EXPECT_NEAR(Angle(first->transform()->rotation(), second->transform()->rotation()), 90.f, 0.1f);
    // The ball moved out by two steps along the chain.
    EXPECT_NEAR(Distance(ball->transform()->position(), ballBefore), 2.f * std::fabs(chain->distance.z),
                1e-3f);

    // Cutting undoes the insertion: the old last link carries the ball again and both lists shrink
    // from 11 objects to 9. The ball's position is compared more loosely than before because a
    // frame has run in between.
    chain->CutChain(2);
    world.Run(1);
    EXPECT_EQ(chain->LinkCount(), 8);
    EXPECT_EQ(chain->lastLink.get(), oldLast);
    EXPECT_EQ(ball->GetComponent<HingeJoint>()->connectedBody(), oldLast->GetComponent<Rigidbody>());
    EXPECT_NEAR(Distance(ball->transform()->position(), ballBefore), 0.f, 0.05f);
    EXPECT_EQ(car->bowlerObjects.size(), 9u);
}

TEST(ChainBuilder, CuttingNeverRemovesTheLastLink) {
    VehicleWorld world;
    CarBase* car = world.Spawn(false);
    // Asking for 20 out of 8 removes only 7, since the ball needs a link to hang from. The single
    // link left is still enough to lengthen the chain again, from 1 to 3.
    car->chain->CutChain(20);
    world.Run(1);
    EXPECT_EQ(car->chain->LinkCount(), 1);
    EXPECT_EQ(car->bowler()->GetComponent<HingeJoint>()->connectedBody(),
              car->chain->lastLink->GetComponent<Rigidbody>());
    car->chain->InsertChain(2);
    EXPECT_EQ(car->chain->LinkCount(), 3);
}

TEST(ChainBuilder, ABallIndexOutsideTheCatalogueHangsTheFirstBall) {
    VehicleWorld world;
    // One index below the range and one above it; both must fall back to entry 0.
    for (int stored : {-1, 99}) {
        SCOPED_TRACE(stored);
        // The index has to be stored before the spawn, because the ball is hung while the car is
        // being made.
        TestMatch::selectedBowler = stored;
        CarBase* car = world.Spawn(true);
        EXPECT_EQ(car->chain->chainEndpoint, TestMatch::bowlers[0].bowlerModel);
        ASSERT_NE(car->bowler(), nullptr);
    }
}

TEST(ChainBuilder, DestroyingTheCarTakesItsChainAlong) {
    VehicleWorld world;
    CarBase* car = world.Spawn(false);
    // A copy of the handles, taken while the car still exists. A handle tests false once its
    // object is destroyed, so the copy can be checked after the car has gone.
    std::vector<Ref<GameObject>> parts = car->bowlerObjects;
    EXPECT_TRUE(car->Destruct(true));
    world.Run(1);
    for (const auto& p : parts)
        EXPECT_FALSE(p) << "links and ball are gone";
}

}  // namespace
}  // namespace td
