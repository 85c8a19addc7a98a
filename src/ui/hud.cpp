/*
 * Refreshes the in-match display by polling: each Update reads what GameManager, MatchFlow and
 * PowerupManager hold at that moment and writes it into labels, images and object visibility.
 * GameScreen fills its clock and ranks once on opening, then again on frames in the Playing state,
 * while its end text, zone banner and boost timer are refreshed in other states too.
 * ScreenCenterInfo instead runs from its own queue of marked-up texts, which other code fills and
 * its Update empties one at a time. Widget references are tested before use, so a layout may leave
 * some of them unset.
 */
#include "ui/hud.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "match/game_manager.h"
#include "match/match_flow.h"
#include "match/powerup_manager.h"
#include "ui/widgets/progress_bars.h"
#include "vehicles/car_base.h"
#include "vehicles/colors_manager.h"
#include "vehicles/game_link.h"

namespace td {

// The minutes are subtracted before either part is clamped, so only the minutes can hit their
// limit: 3700 seconds gives m = 61 and s = 3700 - 3660 = 40, shown as "60:40". Negative time
// counts as zero and shows "00".
std::string GameScreen::FormatClock(float timeLeft) {
    const float t = std::max(0.f, timeLeft);
    int m = static_cast<int>(std::floor(t / 60.f));
    int s = static_cast<int>(std::floor(t)) - 60 * m;
    m = std::clamp(m, 0, 60);
    s = std::clamp(s, 0, 60);
    std::string out = m > 0 ? std::to_string(m) + ":" : "";
    if (s < 10) out += "0";
    return out + std::to_string(s);
}

float GameScreen::matchTime() const {
    return GameManager::Instance ? GameManager::Instance->gameTime : 0.f;
}
float GameScreen::timeLeft() const {
    return GameManager::Instance ? GameManager::Instance->timeLeft : 0.f;
}

void GameScreen::OpenUI() {
    AnimateUI::OpenUI();
    GameManager* gm = GameManager::Instance;
    // ShowRanks dereferences the manager unchecked and logs a warning without a match, so both
    // cases are ruled out first.
    if (!gm || !gm->match()) return;
    ShowRanks();
    if (Label* t = timeText.get()) t->text = FormatClock(gm->timeLeft);
}

void GameScreen::Update() {
    AnimateUI::Update();
    GameManager* gm = GameManager::Instance;
    if (!gm) return;
    if (GameObject* over = timeOverText.get()) {
        over->SetActive(gm->state == GameState::MatchEnd);
        // The end text says why the match ended.
        if (Label* l = over->GetComponent<Label>(); l && MatchFlow::Instance)
            l->text = MatchFlow::EndText(MatchFlow::Instance->endReason);
    }
    // Runs before the Playing check below, so that the banner is also switched off on the first
    // frame after play stops.
    ShowZoneWarning();
    if (GameObject* boost = boostTime.get()) boost->SetActive(gm->IsCashBoosted());
    if (Label* b = boostTimeText.get(); b && gm->IsCashBoosted())
        b->text = "x2 " + GameManager::FormatBoostTime(gm->boostActiveTime);
    // From here on only a running match is followed; in other states the clock and the ranks keep
    // their last values.
    if (gm->state != GameState::Playing) return;
    ShowRanks();
    if (Label* t = timeText.get()) t->text = FormatClock(gm->timeLeft);
}

// Needs a live GameManager, which both callers check. Match::ByKills supplies the order, and its
// first three entries fill the rows.
void GameScreen::ShowRanks() {
    GameManager* gm = GameManager::Instance;
    Match* match = gm->match();
    if (!match) {
        Log::Warning("GameScreen updates when match is null");
        return;
    }
    std::vector<MatchPlayer*> order = match->ByKills();
    struct Row {
        GameObject* row;
        Label* name;
        Label* kills;
    };
    const Row rows[] = {{topRow.get(), topName.get(), topKills.get()},
                        {nd2Row.get(), nd2Name.get(), nd2Kills.get()},
                        {rd3Row.get(), rd3Name.get(), rd3Kills.get()}};
    // A match may hold fewer than three participants: only the places that exist are shown.
    for (size_t i = 0; i < 3; ++i) {
        const bool present = i < order.size() && order[i];
        if (rows[i].row) rows[i].row->SetActive(present);
        if (!present) continue;
        if (rows[i].name) rows[i].name->SetLiteralText(order[i]->name);
        if (rows[i].kills) rows[i].kills->text = std::to_string(order[i]->kills);
    }
    // Stays -1 when no entry is the player, which gives the badge the same colour as fourth place
    // and below.
    int place = -1;
    for (size_t i = 0; i < order.size(); ++i)
        if (order[i] && order[i]->isPlayer) place = static_cast<int>(i);
    if (Image* badge = img.get()) {
        // A default-constructed ColorsManager supplies the colours while no instance exists.
        ColorsManager defaults;
        const ColorsManager* colors = ColorsManager::Instance ? ColorsManager::Instance : &defaults;
        badge->color = place == 0   ? colors->st1
                       : place == 1 ? colors->nd2
                       : place == 2 ? colors->rd3
                                    : colors->otherPosNick;
    }
    if (Label* k = playerKills.get()) k->text = std::to_string(match->PlayerKills());
}

// Called from Update after its check of the manager. The banner is set on every call, but its text
// only while the banner is shown.
void GameScreen::ShowZoneWarning() {
    GameManager* gm = GameManager::Instance;
    CarBase* car = gm->playerCar.get();
    const bool outside = car && !car->isDestroyed && gm->state == GameState::Playing && car->InZone();
    if (GameObject* banner = zoneWarning.get()) banner->SetActive(outside);
    if (!outside) return;
    // Rounding up below keeps the number above zero until the time has really run out: 2.1 seconds
    // left reads 3, and 0 appears only at the end.
    const float left = std::max(0.f, GameLink::Current().ZoneKillTime() - car->timeOutsideZone);
    if (Label* l = zoneWarningText.get())
        l->text = Str("Back to the zone! ", static_cast<int>(std::ceil(left)));
}

// Does nothing while the leave-match dialog is already open or play is not running, so repeated
// presses do not reach PressBack from here.
void GameScreen::OnBack() {
    MatchFlow* flow = MatchFlow::Instance;
    GameManager* gm = GameManager::Instance;
    if (flow && gm && gm->state == GameState::Playing && !flow->IsOpen(Dialog::LeaveMatch)) flow->PressBack();
}

std::string ScreenCenterInfo::Colored(const std::string& text, Color color) {
    // Clamping keeps every channel within two hex digits, so the six digits and the terminator fit
    // in the buffer. A channel of 0.5 becomes 127.5, rounds to 128 and prints as 80. Alpha is
    // dropped.
    auto byte = [](float v) { return static_cast<unsigned>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); };
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02X%02X%02X", byte(color.r), byte(color.g), byte(color.b));
    return std::string("<color=#") + hex + ">" + text;
}

// Drops only the waiting texts; the one already on the strip stays until its time has run out.
void ScreenCenterInfo::ReplaceText(const std::string& text, Color color) {
    toShow.clear();
    NextText(text, color);
}

// Two labels share one moving strip. When the time is up, the entering text is handed to the
// leaving label and the next queued text takes its place. With nothing queued, an empty text
// enters, so the last message still slides out; once both the entering label and the queue are
// empty, no new cycle starts.
void ScreenCenterInfo::Update() {
    RectTransform* strip = rt.get();
    if (strip && !offsetsTaken_) {
        // The strip's offsets as laid out count as its displacement, so they are taken away once.
        offsetMin = strip->offsetMin();
        offsetMax = strip->offsetMax();
        offsetsTaken_ = true;
    }
    Label* entering = newText.get();
    if (timeLeft <= 0.f && ((entering && !entering->text.empty()) || !toShow.empty())) {
        if (Label* leaving = lastText.get()) leaving->text = entering ? entering->text : "";
        std::string next;
        if (!toShow.empty()) {
            next = toShow.front();
            toShow.pop_front();
        }
        if (entering) entering->text = next;
        // The slide comes first and the rest follows: with 0.2 and 0.8 seconds the cycle starts at
        // 1.0, and at 0.9 the shift is w * (1 - 0.1 / 0.2), half the strip's width. From 0.8 down
        // it rests at the full width.
        timeLeft = screenTime + animTime;
    }
    timeLeft = std::max(0.f, timeLeft - Time::deltaTime());
    // Without a strip the texts still change on schedule; only the slide is left out.
    if (!strip) return;
    const float w = strip->rect().width();
    const float x =
        timeLeft > screenTime && animTime > 0.f ? w * (1.f - (timeLeft - screenTime) / animTime) : w;
    const Vector2 shift(x, 0.f);
    // The offsets hold the shift applied last frame. Taking it away before adding the new one
    // keeps the shifts from piling up, and moving both edges equally keeps the strip's width.
    strip->SetOffsetMin(strip->offsetMin() - offsetMin + shift);
    strip->SetOffsetMax(strip->offsetMax() - offsetMax + shift);
    offsetMin = offsetMax = shift;
}

// Only the first powerup in the car's list is shown. A missing car, an empty list, a type the
// catalogue does not know or a state other than Playing leaves entry null and hides the indicator.
void PowerupTimer::Update() {
    GameManager* gm = GameManager::Instance;
    CarBase* car = gm ? gm->playerCar.get() : nullptr;
    PowerupManager* catalogue = PowerupManager::Instance;
    const Powerup* entry = nullptr;
    if (gm && gm->state == GameState::Playing && car && !car->powerups.empty() && catalogue)
        entry = catalogue->GetPowerup(car->powerups.front().Powerup());
    if (GameObject* shown = powerUp.get()) shown->SetActive(entry != nullptr);
    if (!entry) return;
    // A non-null entry implies that the car exists and its list is not empty.
    const ActivePowerup& active = car->powerups.front();
    // An infinite powerup, or one with no positive duration, shows a full bar, which also avoids
    // dividing by zero. With a time of 10 and an activeTime of 4 the bar stands at 0.4.
    if (CircularProgressBar* bar = powerUpTimer.get())
        bar->value = entry->infinite || entry->time <= 0
                         ? 1.f
                         : std::clamp(active.activeTime / static_cast<float>(entry->time), 0.f, 1.f);
    if (Label* n = nameText.get()) n->text = PowerupDisplayName(entry->powerup);
    if (Image* i = icon.get()) {
        // The powerup's own icon, drawn by the 2D layer.
        static const SpritePtr icons[] = {Sprite::Builtin(Draw2D::Sprite::Shield, "shield"),
                                          Sprite::Builtin(Draw2D::Sprite::MachineGun, "machinegun"),
                                          Sprite::Builtin(Draw2D::Sprite::Chainsaw, "chainsaw")};
        // The enum's numeric value picks the icon, so the table must keep the enum's order; values
        // outside the table take the nearest end.
        i->sprite = icons[std::clamp(static_cast<int>(entry->powerup), 0, 2)];
        i->color = Color(1.f, 1.f, 1.f, 1.f);
    }
}

void PowerupCountDisplayer::Update() {
    if (Label* l = gameObject()->GetComponentInChildren<Label>())
        l->text = std::to_string(PowerupManager::GetCount(type));
}

void WinstreakDisplayer::Update() {
    GameManager* gm = GameManager::Instance;
    if (!gm) return;
    // The pip's number is its place among its siblings, the first child being 1, so reordering the
    // row renumbers the pips.
    int n = 1;
    if (Transform* parent = transform()->parent())
        for (Transform* sibling : parent->children()) {
            if (sibling == transform()) break;
            ++n;
        }
    const int streak = gm->WinStreak();
    const int needed = gm->WinStreakForLevel();
    // Hidden by a zero scale while the object itself stays active.
    transform()->SetLocalScale(n <= needed ? Vector3(1.f) : Vector3(0.f));
    if (Label* t = text.get()) t->text = std::to_string(n);
    GameObject* t = ticked.get();
    GameObject* r = red.get();
    // When one object serves as both tick and latest-win mark, two separate calls would let the
    // second undo the first, so a single test covers both. With separate objects and a streak of
    // 3, pips 1 and 2 are ticked, pip 3 is red and pip 4 onwards are numbered.
    if (t && t == r) {
        t->SetActive(n <= streak);
    } else {
        if (t) t->SetActive(n < streak);
        if (r) r->SetActive(n == streak);
    }
    if (GameObject* num = numbered.get()) num->SetActive(streak < n);
}

}  // namespace td
