/*
 * Merges the simulated ranking with a record made for the player on the spot, sorts both together
 * and turns the result into rows. ShowScores does this on opening and once more when the countdown
 * reaches zero, each time discarding the old rows. LeaderboardPerson paints one record and serves
 * both the list and the player's separate row.
 */
#include "ui/leaderboard_window.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "economy/shop_manager.h"
#include "match/game_manager.h"
#include "vehicles/colors_manager.h"

namespace td {

void LeaderboardPerson::Display(const LeaderboardScore& score, int rank) {
    if (Label* l = mainText.get())
        l->SetLiteralText(rank <= LeaderboardWindow::kShown ? std::to_string(rank) + ". " + score.nickname
                                                            : score.nickname);
    if (Label* l = kills.get()) l->text = std::to_string(score.score);
    if (Image* i = icon.get()) {
        const ShopManager* shop = ShopManager::Instance;
        // An avatar number outside the shop's list, or a missing shop, leaves the icon without a
        // sprite.
        const bool known =
            shop && score.avatar >= 0 && static_cast<size_t>(score.avatar) < shop->shopAvatars.size();
        const TexturePtr picture =
            known ? shop->shopAvatars[static_cast<size_t>(score.avatar)].picture : nullptr;
        i->sprite = picture ? Sprite::FromTexture(picture) : nullptr;
    }
    if (Image* b = bar.get()) {
        const ColorsManager* colors = ColorsManager::Instance;
        const ColorsManager fallback;
        const ColorsManager& c = colors ? *colors : fallback;
        Color tint = rank == 1 ? c.st1 : rank == 2 ? c.nd2 : rank == 3 ? c.rd3 : c.otherPosNick;
        // The bar keeps its own transparency; only its hue follows the rank.
        tint.a = b->color.a;
        b->color = tint;
    }
}

void LeaderboardWindow::OpenUI() {
    AnimateUI::OpenUI();
    ShowScores();
}

void LeaderboardWindow::ShowScores() {
    if (RectTransform* parent = peopleParent.get()) {
        const std::vector<Transform*> rows = parent->transform()->children();  // destroying edits the list
        for (Transform* child : rows)
            DestroyImmediate(child->gameObject());
    }
    LeaderboardManager* board = LeaderboardManager::Instance;
    GameManager* gm = GameManager::Instance;
    // The old rows are gone by now, so without a manager the list stays empty.
    if (!board) return;
    const std::vector<LeaderboardScore>& ranking = board->GetRanking();
    struct Row {
        const LeaderboardScore* score;
        bool player;
    };
    // The rows hold pointers to this record and into the ranking, so both must outlive them, and
    // the ranking must not change during this call.
    LeaderboardScore me;
    me.nickname = gm ? gm->currentPlayerName() : "Player";
    me.score = board->GetPlayerKills();
    me.avatar = gm ? gm->currentPlayerAvatarId() : 0;
    std::vector<Row> rows;
    for (size_t i = 0; i < ranking.size() && i < static_cast<size_t>(kShown); ++i)
        rows.push_back({&ranking[i], false});
    // Added after the cut at kShown, so the player is listed whatever the score, with up to 101
    // rows in all. Among bots with 12, 9, 9 and 4 kills, a player with 9 gets rank 4.
    rows.push_back({&me, true});
    // Stable: the player, added last, comes after the bots with the same score.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row& a, const Row& b) { return a.score->score > b.score->score; });
    playerRank = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        const int rank = static_cast<int>(i) + 1;
        // The player's own record, not the first one that happens to bear the player's name.
        if (rows[i].player) playerRank = rank;
        // Skips only the making of the row; the loop goes on so that playerRank is found even
        // without a template or a list.
        if (!makeRow || !peopleParent) continue;
        if (LeaderboardPerson* person = makeRow(peopleParent->transform())) {
            person->gameObject()->name = "LeaderboardRow" + std::to_string(rank);
            person->Display(*rows[i].score, rank);
        }
    }
    if (LeaderboardPerson* mine = myScore.get()) mine->Display(me, playerRank);
}

// Subtracts the seconds since local midnight, fractions included, from 86400 and drops the rest:
// at 23:59:58.5 there are 1.5 seconds left, shown as "00:00:01".
std::string LeaderboardWindow::TimeToReset(DateTime now) {
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    const double sinceMidnight =
        local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec +
        std::chrono::duration<double>(now - std::chrono::system_clock::from_time_t(t)).count();
    const long left = std::max(0L, static_cast<long>(86400.0 - sinceMidnight));
    char buf[16];
    // The remainders hold each field to two digits, so the text fits in the buffer.
    std::snprintf(buf, sizeof buf, "%02ld:%02ld:%02ld", (left / 3600) % 100, (left / 60) % 60, left % 60);
    return buf;
}

void LeaderboardWindow::Update() {
    AnimateUI::Update();
    if (!isOpen()) return;
    const std::string left = TimeToReset(LeaderboardManager::Now());
    // The text reads zero for many frames in a row; the flag keeps the ranking from being fetched
    // again on each of them.
    if (left == "00:00:00" && !reloadedScores) {
        if (LeaderboardManager* board = LeaderboardManager::Instance) board->GetNewRanking();
        ShowScores();
        reloadedScores = true;
    }
    if (Label* l = nextRanking.get()) l->text = "NEXT RESET IN: " + left;
}

}  // namespace td
