/*
 * Refreshes a car's tag once a frame from the bound match record. Update works out visibility and
 * the countdown text, and Show copies the result to whichever labels exist. Until Bind supplies a
 * record with a live car, the tag stays hidden.
 */
#include "vehicles/car_info.h"

#include <cmath>

#include "platform/render.h"
#include "vehicles/car_base.h"
#include "vehicles/game_link.h"

namespace td {

void CarInfo::Bind(MatchPlayer* p) {
    player = p;
    playerName = p ? p->name : std::string();
}

std::string CarInfo::ZoneCountdown(float killTime, float timeOutsideZone) {
    // The result is rounded down and kept within 0 to 100: a kill time of 10 with 3.2 seconds
    // outside shows 6.
    const float left = Clamp(killTime - timeOutsideZone, 0.f, 100.f);
    return std::to_string(static_cast<int>(std::floor(left)));
}

void CarInfo::Show() {
    // An empty label is not drawn, which is how a hidden tag disappears.
    if (nameLabel) nameLabel->text = canvasEnabled ? playerName : std::string();
    if (dangerLabel) dangerLabel->text = canvasEnabled ? zoneDanger : std::string();
}

void CarInfo::Update() {
    CarBase* car = player ? player->car.get() : nullptr;
    if (!car) {
        canvasEnabled = false;
        Show();
        return;
    }
    canvasEnabled = true;
    if (car->isPlayer && car->timeOutsideZone > 0.f)
        zoneDanger = ZoneCountdown(GameLink::Current().ZoneKillTime(), car->timeOutsideZone);
    else
        zoneDanger.clear();
    Show();
    // Copying the camera's rotation keeps the text parallel to the screen.
    if (Camera* cam = Camera::main()) transform()->SetRotation(cam->transform()->rotation());
}

}  // namespace td
