// The ranking a player sees during and after a match: driving cars before destroyed ones, then kills,
// the player first on equal kills and last while dead.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "scenarios/game_world.h"

namespace td {
namespace {

using testing_support::GameWorld;

std::vector<std::string> Names(Match& m) {
    std::vector<std::string> out;
    for (MatchPlayer* p : m.ByKills())
        out.push_back(p->name);
    return out;
}

TEST(Ranking, InPlayThenKillsThenThePlayer) {
    GameWorld world({.bots = 3});
    ASSERT_TRUE(world.Play());
    world.Run(5);
    Match& m = world.match();
    ASSERT_EQ(m.players.size(), 4u);
    MatchPlayer* player = m.players[0].get();
    MatchPlayer* a = m.players[1].get();
    MatchPlayer* b = m.players[2].get();
    MatchPlayer* c = m.players[3].get();
    player->kills = 2;
    a->kills = 2;
    b->kills = 5;
    c->kills = 0;
    b->car->hasRespawned = true;
    b->car->Destruct(true);  // five kills, but out of play
    EXPECT_EQ(Names(m), (std::vector<std::string>{player->name, a->name, c->name, b->name}));
    EXPECT_EQ(m.PlayerPlace(), 0);
    EXPECT_EQ(m.PlayerKills(), 2);

    // While dead the player ranks after every driving bot, whatever the kills.
    player->kills = 9;
    world.gm().state = GameState::Dead;
    EXPECT_EQ(Names(m), (std::vector<std::string>{a->name, c->name, player->name, b->name}));
    EXPECT_EQ(m.PlayerPlace(), 2);
    world.gm().state = GameState::Playing;
    EXPECT_EQ(m.PlayerPlace(), 0);

    EXPECT_EQ(m.GetPlayerForCar(a->car.get()), a);
    EXPECT_EQ(m.GetPlayerForCar(nullptr), nullptr);
}

TEST(Ranking, EightBotsMakeNineRecordsWithUniqueNames) {
    GameWorld world({.bots = 8});
    ASSERT_TRUE(world.Play());
    Match& m = world.match();
    ASSERT_EQ(m.players.size(), 9u);
    std::set<std::string> names;
    for (auto& p : m.players) {
        names.insert(p->name);
        ASSERT_TRUE(p->car);
        if (!p->isPlayer) {
            EXPECT_EQ(p->car->gameObject()->name, p->name);
        }
    }
    EXPECT_EQ(names.size(), 9u);
    const int place = m.PlayerPlace();
    EXPECT_GE(place, 0);
    EXPECT_LE(place, 8);
    // Twelve catalogue avatars: eight bots never share one.
    std::set<int> avatars;
    for (auto& p : m.players)
        if (p->isBot) {
            avatars.insert(p->avatarId);
            EXPECT_LE(p->name.size(), 10u) << p->name;
        }
    EXPECT_EQ(avatars.size(), 8u);

    // Ending the match erases every car but keeps the records.
    std::vector<std::string> log;
    const int sink = Log::AddSink([&](LogLevel, const std::string& line) { log.push_back(line); });
    m.Terminate();
    Log::RemoveSink(sink);
    EXPECT_NE(std::find(log.begin(), log.end(), "Terminating match..."), log.end());
    world.Run(1);
    ASSERT_EQ(m.players.size(), 9u);
    for (auto& p : m.players)
        EXPECT_FALSE(p->car) << p->name;
}

}  // namespace
}  // namespace td
