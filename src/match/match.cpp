/*
 * Builds the roster of a match, the player first and then the bots, and ranks it. The players
 * vector owns each record on the heap, so pointers given to name tags and callers survive growth
 * and sorting of the vector. Ranking is worked out on demand from who is in play and their kills,
 * and it reorders the roster itself, so positions in players must not be remembered.
 */
#include "match/match.h"

#include <algorithm>

#include "economy/bot_names_generator.h"
#include "economy/shop_manager.h"
#include "foundation/extensions.h"
#include "match/game_manager.h"
#include "match/game_state.h"
#include "vehicles/ai_car_driver.h"
#include "vehicles/car_base.h"
#include "vehicles/car_info.h"
#include "vehicles/cars_manager.h"
#include "vehicles/player_car_driver.h"

namespace td {

namespace {
void BindNameTag(CarBase* car, MatchPlayer* record) {
    if (!car) return;
    if (CarInfo* info = car->gameObject()->GetComponentInChildren<CarInfo>(true)) info->Bind(record);
}

// A new bot: random look, unique name, avatar, a spawned car and a bot driver for the player's level.
std::unique_ptr<MatchPlayer> GenerateBot() {
    auto bot = std::make_unique<MatchPlayer>();
    bot->isBot = true;
    ShopManager* shop = ShopManager::Instance;
    const int cars = shop ? static_cast<int>(shop->shopCars.size()) : 0;
    const int balls = shop ? static_cast<int>(shop->shopBowlers.size()) : 0;
    const int flags = shop ? static_cast<int>(shop->shopFlags.size()) : 0;
    bot->carTheme = Random::Range(0, cars);
    bot->bowlerTheme = Random::Range(0, balls);
    bot->flagTheme = Random::Range(0, flags);
    bot->name = BotNamesGenerator::GenerateBotName();
    bot->avatarId = BotAvatarGenerator::GetAvatar();
    if (const ShopAvatarModel* a = shop ? Extensions::TryAt(shop->shopAvatars, bot->avatarId) : nullptr)
        bot->avatar = a->sprite;

    CarBase* car = CarsManager::Instance ? CarsManager::Instance->SpawnCar(false) : nullptr;
    // The bot is still returned without a car: it stays in the roster, and InPlay counts it as
    // out.
    if (!car) {
        Log::Error("A bot's car could not be spawned");
        return bot;
    }
    car->gameObject()->name = bot->name;
    car->carName = bot->name;
    car->isPlayer = false;
    car->flagTexture = bot->flagTheme;
    bot->car = car;
    // Binding before the record moves into players is fine, since moving the unique_ptr does not
    // change the record's address.
    BindNameTag(car, bot.get());
    GameManager* gm = GameManager::Instance;
    // Without a game manager the driver gets an empty settings list and level 1.
    const AISettings settings = AICarDriver::ForLevel(gm ? gm->aiSettings : std::vector<AISettings>{},
                                                      gm ? gm->currentPlayerLevel : 1);
    car->driver = std::make_unique<AICarDriver>(car, settings);
    return bot;
}
}  // namespace

// A missing or inactive car means out. The player is also out while the game state is Dead, even
// if the car is still active; bots ignore that state.
bool Match::InPlay(const MatchPlayer& player) {
    CarBase* c = player.car.get();
    if (!c || !c->gameObject()->activeSelf()) return false;
    if (player.isPlayer && GameManager::Instance && GameManager::Instance->state == GameState::Dead)
        return false;
    return true;
}

// Both generators are reset before the first bot draws a name and avatar. The player's car must
// already be spawned and set in the game manager, or the player's record has no car and no driver
// is created for it.
void Match::Initialize(int bots) {
    BotAvatarGenerator::Reset();
    BotNamesGenerator::Reset();
    AddPlayer(GameManager::Instance ? GameManager::Instance->playerCar.get() : nullptr);
    for (int i = 0; i < bots; ++i)
        AddBot();
}

MatchPlayer* Match::AddPlayer(CarBase* prespawnedPlayerCar) {
    auto record = std::make_unique<MatchPlayer>();
    record->isPlayer = true;
    GameManager* gm = GameManager::Instance;
    record->name = gm ? gm->currentPlayerName() : "Player";
    record->car = prespawnedPlayerCar;
    if (gm) {
        record->avatarId = gm->currentPlayerAvatarId();
        if (const ShopAvatarModel* a = gm->currentPlayerAvatar()) record->avatar = a->sprite;
    }
    if (prespawnedPlayerCar) {
        // An installed factory replaces the default driver entirely.
        if (playerDriverFactory)
            prespawnedPlayerCar->driver = playerDriverFactory(prespawnedPlayerCar);
        else
            prespawnedPlayerCar->driver = std::make_unique<PlayerCarDriver>(prespawnedPlayerCar);
        BindNameTag(prespawnedPlayerCar, record.get());
    }
    players.push_back(std::move(record));
    // The local record is empty after the move, so the pointer is taken from the vector.
    return players.back().get();
}

MatchPlayer* Match::AddBot() {
    players.push_back(GenerateBot());
    MatchPlayer* bot = players.back().get();
    // GenerateBot only picks the look; it is rendered here, and skipped for a bot without a car.
    if (CarBase* car = bot->car.get()) car->RenderCar(bot->carTheme);
    return bot;
}

void Match::Terminate() {
    Log::Info("Terminating match...");
    // Erases the cars but keeps the records, so names and kills can still be read afterwards.
    for (auto& p : players)
        if (CarBase* car = p->car.get()) car->Erase();
}

int Match::PlayerKills() const {
    for (auto& p : players)
        if (p->isPlayer) return p->kills;
    return 0;
}

bool Match::RanksBefore(const MatchPlayer& a, const MatchPlayer& b) {
    const bool ia = InPlay(a), ib = InPlay(b);
    // Being in play outweighs kills: a car in play with 0 kills ranks before one that is out with
    // 5.
    if (ia != ib) return ia;
    if (a.kills != b.kills) return a.kills > b.kills;
    // On equal kills the player goes first. Two tied bots compare as equal, so std::sort may put
    // them in either order.
    return a.isPlayer && !b.isPlayer;
}

std::vector<MatchPlayer*> Match::ByKills() {
    // Sorts players in place, so this must not be called from inside a loop over that vector.
    std::sort(players.begin(), players.end(),
              [](const std::unique_ptr<MatchPlayer>& a, const std::unique_ptr<MatchPlayer>& b) {
                  return RanksBefore(*a, *b);
              });
    std::vector<MatchPlayer*> out;
    out.reserve(players.size());
    for (auto& p : players)
        out.push_back(p.get());
    return out;
}

// The place counts from zero: with two records ranked ahead the result is 2, and -1 means there is
// no player record. Asking for it also sorts the roster, through ByKills.
int Match::PlayerPlace() {
    std::vector<MatchPlayer*> ranking = ByKills();
    for (size_t i = 0; i < ranking.size(); ++i)
        if (ranking[i]->isPlayer) return static_cast<int>(i);
    return -1;
}

MatchPlayer* Match::GetPlayerForCar(const CarBase* car) const {
    // Without this check a null car would match the first record whose own car is gone.
    if (!car) return nullptr;
    for (auto& p : players)
        if (p->car.get() == car) return p.get();
    return nullptr;
}

MatchPlayer* Match::Player() const {
    for (auto& p : players)
        if (p->isPlayer) return p.get();
    return nullptr;
}

}  // namespace td
