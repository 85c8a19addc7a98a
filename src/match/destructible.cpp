#include "match/destructible.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "foundation/remote_values.h"
#include "foundation/utils.h"
#include "match/game_manager.h"
#include "match/kill_zone.h"
#include "match/loaded_map_object.h"
#include "match/maps_manager.h"
#include "match/played_map_object.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "vehicles/car_base.h"
#include "vehicles/combat_feedback.h"

namespace td {

namespace {
bool Playing() {
    return GameManager::Instance && GameManager::Instance->state == GameState::Playing;
}
}  // namespace

// Props.
bool Destructible::Destruct(bool) {
    if (isDestroyed) return false;
    isDestroyed = true;
    const Vector3 at = transform()->position();
    if (!effectNames.empty())
        CombatFeedback::SpawnEffect(
            effectNames[static_cast<size_t>(Random::Range(0, static_cast<int>(effectNames.size())))], at);
    CombatFeedback::PlaySfx(sfxName, gameObject());
    Destroy(gameObject());
    return true;
}

// Supply packages.
void Drop::Awake() {
    if (!rigidBody) rigidBody = gameObject()->GetComponent<Rigidbody>();
}

void Drop::FixedUpdate() {
    if (rigidBody) rigidBody->AddForce(vec3::down * gravityForce * Time::fixedDeltaTime());
}

void Drop::Update() {
    if (GameManager::Instance && GameManager::Instance->state == GameState::Menu) Destroy(gameObject());
}

Drop::Marker Drop::MarkerFor(const Vector3& viewportPoint, int width, int height) {
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    Vector2 d = (Vector2(viewportPoint.x, viewportPoint.y) - Vector2(0.5f)) * 2.f;
    const float border = std::max(std::fabs(d.x), std::fabs(d.y));
    // A point at the very centre is on screen and never asks; keep it from dividing by zero.
    d = border > 0.f ? d / border : Vector2(1.f, 0.f);
    Marker m;
    m.centre = Vector2(w / 2.f + d.x * w * 0.9f * 0.5f, h / 2.f - d.y * h * 0.95f * 0.5f);
    m.halfSize = (w + h) / 70.f;
    m.degrees = std::atan2(-d.y * h, d.x * w) * Rad2Deg;
    return m;
}

void Drop::LateUpdate() {
    if (Draw2D::enabled()) DrawMarker();
}

bool Drop::DrawMarker() {
    Camera* camera = Utils::MainCamera();
    if (!camera) return false;
    LoadedMapObject* arena = MapsManager::Instance ? MapsManager::Instance->loadedMap.get() : nullptr;
    const float ground = arena ? arena->groundHeight : 0.f;
    const Vector3 p = transform()->position();
    const Vector3 viewport = camera->WorldToViewportPoint(Vector3(p.x, ground, p.z));
    if (ScreenMarker::ForViewport(viewport, Screen::width(), Screen::height()).seen) return false;
    const Marker m = MarkerFor(viewport, Screen::width(), Screen::height());
    // The arrow is 2.26 s wide from p - s, so it reaches 0.26 s past the icon on the side it points to.
    const float rad = m.degrees * Deg2Rad;
    const Vector2 arrowCentre = m.centre + Vector2(std::cos(rad), std::sin(rad)) * (0.13f * m.halfSize);
    Draw2D::SpriteAt(Draw2D::Sprite::Arrow, arrowCentre, m.halfSize, -m.degrees, markerArrowTint,
                     kWorldMarkerOrder);
    // A plain disc fills its square where a picture has margins: drawn smaller so the arrow shows.
    Draw2D::SpriteAt(Draw2D::Sprite::Circle, m.centre, m.halfSize * 0.7f, 0.f, markerIconTint,
                     kWorldMarkerOrder + 1);
    return true;
}

void Drop::OnCollisionEnter(const Collision& collision) {
    GameObject* p = parachute.get();
    if (!p) return;
    if (DropSpawner* s = spawner.get()) s->canSpawn = true;
    if (collision.gameObject && collision.gameObject->GetComponentInParent<Ground>()) gravityForce = 0.f;
    Destroy(p);
    parachute.reset();
    if (GameObject* f = flare.get()) Destroy(f);
    flare.reset();
}

void Drop::OnDestroy() {
    if (GameObject* f = flare.get()) Destroy(f);
}

bool Drop::Destruct(bool) {
    if (destroyed) return false;
    destroyed = true;
    CombatFeedback::PlaySfx("treeDestroy", gameObject());
    CombatFeedback::SpawnEffect("dropDestroyed", transform()->position());
    if (DropSpawner* s = spawner.get()) s->canSpawn = true;
    if (GameObject* f = flare.get()) Destroy(f);
    Destroy(gameObject());
    return true;
}

// The spawner.
DropSpawner* DropSpawner::Current() {
    MapsManager* maps = MapsManager::Instance;
    LoadedMapObject* arena = maps ? maps->loadedMap.get() : nullptr;
    if (arena)
        if (DropSpawner* s = arena->gameObject()->GetComponentInChildren<DropSpawner>(true)) return s;
    Scene* scene = Scene::Active();
    return scene ? scene->FindObjectOfType<DropSpawner>() : nullptr;
}

void DropSpawner::OnEnable() {
    canSpawn = true;
    timeLeft = initDelay;
}

bool DropSpawner::shouldSpawn() const {
    return canSpawn && Playing();
}

void DropSpawner::Update() {
    if (!shouldSpawn()) return;
    timeLeft -= Time::deltaTime();
    if (timeLeft < 0.f) {
        SpawnDrop();
        canSpawn = false;
        timeLeft = nextDelay;
    }
}

Vector3 DropSpawner::FindSpawnPosition() {
    const float r = KillZone::Instance ? KillZone::Instance->CurrentRadius() : xzDistance;
    Vector3 candidate{0.f, spawnHeight, 0.f};
    for (int attempt = 0; attempt < 101; ++attempt) {
        const float x = Random::Range(-xzDistance, xzDistance);
        const float z = Random::Range(-xzDistance, xzDistance);
        candidate = Vector3(x, spawnHeight, z);
        RaycastHit hit;
        if (Physics::Raycast(candidate, vec3::down, &hit, spawnHeight - 0.85f) && hit.gameObject()) {
            std::string name = hit.gameObject()->name;
            for (char& c : name)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (name.find("map") != std::string::npos && x * x + z * z < r * r) return candidate;
        }
    }
    return candidate;
}

GameObject* DropSpawner::SpawnDrop() {
    const Vector3 position = FindSpawnPosition();
    RaycastHit hit;
    GameObject* flareObject = nullptr;
    if (Physics::Raycast(position, vec3::down, &hit, spawnHeight - 0.85f))
        flareObject = CombatFeedback::SpawnEffect("dropFlare", hit.point);
    GameObject* package = Templates::Instantiate(drop, position, Euler(0.f, Random::Range(0.f, 360.f), 0.f),
                                                 transform(), gameObject()->scene());
    if (!package) return nullptr;
    if (Drop* d = package->GetComponent<Drop>()) {
        d->spawner = this;
        d->flare = flareObject;
    }
    spawnedDrops.emplace_back(package);
    ++dropsSpawned;
    return package;
}

void DropSpawner::ClearDrops() {
    for (auto& d : spawnedDrops)
        if (GameObject* g = d.get()) Destroy(g);
    spawnedDrops.clear();
}

// Hazards.
const std::vector<std::string>& Destructor::EffectsFor(DestructorType type) {
    static const std::map<DestructorType, std::vector<std::string>> table = {
        {DestructorType::Water, {"waterDestroyedCar"}}, {DestructorType::Physical, {"carCrash"}}};
    return table.at(type);
}

bool Destructor::Hit(GameObject* object, const Vector3& at) {
    if (!object) return false;
    const auto& effects = EffectsFor(destructorType);
    const std::string& effect =
        effects[static_cast<size_t>(Random::Range(0, static_cast<int>(effects.size())))];
    CombatFeedback::SpawnEffect(effect, at);
    CombatFeedback::PlaySfx(effect, object);
    for (Transform* t = object->transform(); t; t = t->parent())
        for (const auto& c : t->gameObject()->components())
            if (auto* d = dynamic_cast<IDestructible*>(c.get()); d && !c->destroyRequested()) {
                if (auto* car = dynamic_cast<CarBase*>(d); car && !car->isDestroyed)
                    car->destroyedBy = destructorType == DestructorType::Water ? "the water" : "a hazard";
                return d->Destruct(true);
            }
    return false;
}

void Destructor::OnTriggerEnter(Collider* other) {
    if (other) Hit(other->gameObject(), other->transform()->position());
}

void Destructor::OnCollisionEnter(const Collision& collision) {
    if (collision.gameObject)
        Hit(collision.gameObject, collision.contacts.empty() ? collision.gameObject->transform()->position()
                                                             : collision.contacts.front().point);
}

}  // namespace td
