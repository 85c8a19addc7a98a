// Named sounds fade with their distance from the player's car, unknown names stay silent, the coin
// loop follows the effects setting and fades out, the music factor moves in real time, and the
// program-wide managers keep their first copy.
#include "presentation/audio_manager.h"

#include <gtest/gtest.h>

#include <memory>

#include "foundation/data.h"
#include "platform/engine.h"
#include "platform/headless/headless_audio.h"
#include "platform/headless/headless_haptics.h"
#include "platform/headless/memory_preferences.h"
#include "presentation/background_music.h"
#include "presentation/sfx_coins_fade.h"
#include "presentation/vibra_manager.h"

namespace td {
namespace {

using Played = HeadlessAudio::Played;

// Drives the sound, music and vibration components against headless backends that record what
// would be heard or felt. Audio, Haptics, Data and Time keep static state, so fresh backends are
// bound for a test and taken away in TearDown once the scene is gone. Where something changes over
// time, the test fills a scene and an Engine runs it one Frame at a time with a chosen step, which
// makes fades countable. One-shots are then read from the played record, loops by their number and
// music by its volume.
class AudioManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Time::Loop::Reset();
        Data::Bind(std::make_shared<MemoryPreferences>());
        audio = std::make_shared<HeadlessAudio>();
        Audio::Bind(audio);
        // The order matters: the music tests take backgroundMusic as clips[2].
        for (const char* name : {"carDamaged", "coinsCountingLoop", "backgroundMusic"})
            clips.push_back({name, audio->LoadClip(name, std::vector<float>(100, 0.5f))});
    }
    void TearDown() override {
        // The scene goes first, so its components are destroyed while the backends are still
        // bound. The listener function is cleared because a test may have let it capture a local
        // variable by reference, and that variable is gone by now.
        scene.reset();
        AudioManager::listenerPosition = nullptr;
        Audio::Bind(nullptr);
        Haptics::Bind(nullptr);
        Data::Bind(nullptr);
    }
    // Creates the scene on first use. At uses that scene without checking it, so this has to be
    // called before At.
    AudioManager* MakeManager() {
        if (!scene) scene = std::make_unique<Scene>();
        auto* m = scene->CreateGameObject("AudioManager")->AddComponent<AudioManager>();
        m->effects = clips;
        return m;
    }
    GameObject* At(Vector3 position) {
        GameObject* o = scene->CreateGameObject("car");
        o->transform()->SetPosition(position);
        return o;
    }

    std::shared_ptr<HeadlessAudio> audio;
    std::vector<AudioEffect> clips;
    std::unique_ptr<Scene> scene;
};

TEST_F(AudioManagerTest, EffectsFadeWithDistanceFromThePlayersCar) {
    MakeManager();
    // Ten units off the origin, so that a distance measured from the wrong point shows: the first
    // case would then be 10 away and silent instead of at full volume.
    Vector3 player(10.f, 0.f, 0.f);
    AudioManager::listenerPosition = [&] { return std::optional<Vector3>(player); };
    // The expected volumes follow 1 - distance / 5: 2.5 gives 0.5 and 4 gives 0.2. From 5 on
    // nothing is played, not even at volume 0, unless force is set, which gives full volume even
    // at 8.
    struct Case {
        float distance;
        bool force;
        float expected;  // < 0: nothing is heard
    } cases[] = {{0.f, false, 1.f},  {2.5f, false, 0.5f}, {4.f, false, 0.2f},
                 {5.f, false, -1.f}, {8.f, false, -1.f},  {8.f, true, 1.f}};
    for (const Case& c : cases) {
        audio->ClearRecord();
        AudioManager::PlaySfx(At(player + Vector3(0.f, 0.f, c.distance)), "carDamaged", c.force);
        if (c.expected < 0) {
            EXPECT_TRUE(audio->played().empty()) << "distance " << c.distance;
        } else {
            ASSERT_EQ(audio->played().size(), 1u) << "distance " << c.distance;
            EXPECT_NEAR(audio->played()[0].volume, c.expected, 1e-5) << "distance " << c.distance;
        }
    }

    // Before there is a player car, distances count from the world origin; a missing source is at 0.
    player = Vector3(0.f);
    AudioManager::listenerPosition = [] { return std::optional<Vector3>(); };
    audio->ClearRecord();
    AudioManager::PlaySfx(At({0.f, 0.f, 2.5f}), "carDamaged");
    AudioManager::PlaySfx(nullptr, "carDamaged");
    ASSERT_EQ(audio->played().size(), 2u);
    EXPECT_NEAR(audio->played()[0].volume, 0.5f, 1e-5);
    EXPECT_NEAR(audio->played()[1].volume, 1.f, 1e-5);
}

TEST_F(AudioManagerTest, NamesMissingFromTheCatalogueStaySilent) {
    AudioManager* m = MakeManager();
    // Force lifts the distance rule, yet an unknown name must still play nothing.
    AudioManager::PlaySfx(nullptr, "noSuchSound", true);
    m->PlayEffect("noSuchSound", 0.f);
    EXPECT_EQ(AudioManager::PlayEditableSfx("noSuchSound"), nullptr);
    // A clip the backend knows but the catalogue does not list is not played either.
    audio->LoadClip("unlisted", std::vector<float>(10, 0.5f));
    m->PlayEffect("unlisted", 0.f);
    EXPECT_TRUE(audio->played().empty());
    EXPECT_EQ(audio->loopCount(), 0u);
}

TEST_F(AudioManagerTest, EffectsSettingIsReadFromTheStoreAndSilencesTheCoinLoop) {
    // Stored before the manager is made, because the manager must have volume 0 as soon as it
    // exists, before a frame has run.
    Data::Set("sfxEnabled", int32_t{0});
    AudioManager* m = MakeManager();
    EXPECT_EQ(m->volume, 0.f);
    AudioManager::PlaySfx(nullptr, "carDamaged", true);
    EXPECT_TRUE(audio->played().empty()) << "effects off: no one-shot is heard";

    // Unlike a one-shot, the loop is created even with effects off. It runs at volume 0, so it can
    // become audible later without being started again.
    AudioSource* loop = AudioManager::PlayEditableSfx("coinsCountingLoop");
    ASSERT_NE(loop, nullptr);
    auto* fader = loop->gameObject()->AddComponent<SfxCoinsFade>();
    Engine engine(*scene);
    for (int frame = 0; frame < 10; ++frame) {
        engine.Frame(0.02);
        ASSERT_EQ(audio->loopCount(), 1u);
        EXPECT_EQ(audio->LoopVolume(1), 0.f) << "frame " << frame << ": the fader must not lift the loop";
    }
    // Switching effects on brings the running loop up; off again, down.
    m->volume = 1.f;
    // One frame has to be enough for the new level to reach both the backend's loop and the
    // fader's cVolume.
    engine.Frame(0.02);
    EXPECT_FLOAT_EQ(audio->LoopVolume(1), 1.f);
    EXPECT_FLOAT_EQ(fader->cVolume, 1.f);
}

TEST_F(AudioManagerTest, CoinLoopFadesOutInHalfASecondAndItsObjectGoes) {
    MakeManager();
    AudioSource* a = AudioManager::PlayEditableSfx("coinsCountingLoop");
    AudioSource* b = AudioManager::PlayEditableSfx("coinsCountingLoop");
    ASSERT_TRUE(a && b);
    EXPECT_NE(a->gameObject(), b->gameObject()) << "two loops are independent objects";
    EXPECT_EQ(a->gameObject()->name, "TempSfx");
    // The backend numbers loops from 1 in the order they were started, so below 1 is a's loop and
    // 2 is b's.
    EXPECT_EQ(audio->loopCount(), 2u);
    // A Ref turns false when its object is destroyed, so it can be tested after the object is
    // gone, which a plain pointer would not allow.
    Ref<GameObject> aObject = a->gameObject();
    auto* fader = a->gameObject()->AddComponent<SfxCoinsFade>();
    fader->gameMgr = true;

    Engine engine(*scene);
    engine.Frame(0.02);
    // With gameMgr set, the fader is in this shared collection after its first frame. It must be
    // out again once its object is destroyed, or an entry for a dead fader would remain.
    EXPECT_EQ(SfxCoinsFade::gameMgred().size(), 1u);
    fader->playing = false;
    float last = 1.f;
    int frames = 0;
    // At 2 volume per second a frame of 0.04 s takes off 0.08. Twelve frames leave 0.04 and the
    // thirteenth reaches 0. The bound of 100 keeps the test from running forever if the object
    // never goes.
    while (aObject && frames < 100) {
        engine.Frame(0.04);
        ++frames;
        // The loop and its object can end inside Frame, so volumes are compared only while both
        // are there. Until then each frame must be strictly quieter than the last.
        if (aObject && audio->IsLoopPlaying(1)) {
            EXPECT_LT(audio->LoopVolume(1), last);
            last = audio->LoopVolume(1);
        }
    }
    EXPECT_FALSE(aObject) << "the faded loop's object is destroyed";
    EXPECT_EQ(frames, 13) << "2 volume per second: gone in the first frame past half a second";
    EXPECT_FALSE(audio->IsLoopPlaying(1));
    EXPECT_TRUE(audio->IsLoopPlaying(2)) << "the other loop plays on";
    EXPECT_TRUE(SfxCoinsFade::gameMgred().empty());
}

TEST_F(AudioManagerTest, MusicFactorMovesLinearlyInRealTimeTimesTheBaseLevel) {
    scene = std::make_unique<Scene>();
    GameObject* o = scene->CreateGameObject("BackgroundMusic");
    auto* source = o->AddComponent<AudioSource>();
    source->music = true;
    source->clip = clips[2].clip;
    auto* music = o->AddComponent<BackgroundMusic>();
    Engine engine(*scene);
    engine.Frame(0.01);
    EXPECT_EQ(audio->musicClip(), "backgroundMusic");
    EXPECT_FLOAT_EQ(audio->musicVolume(), 1.f);

    music->SetVolume(0.3f);
    Time::SetTimeScale(0.f);  // the game clock stands still; the music still moves
    engine.Frame(0.1);
    // The way from 1 to 0.3 is 0.7, and after 0.1 s half of it is done: 1 - 0.35 = 0.65. The whole
    // move takes 0.2 s.
    EXPECT_NEAR(audio->musicVolume(), 0.65f, 1e-3);
    music->SetVolume(0.3f);  // the same goal again does not restart the move
    // Had the second call started a new move from 0.65, this frame would end near 0.475 instead of
    // 0.3.
    engine.Frame(0.1);
    EXPECT_NEAR(audio->musicVolume(), 0.3f, 1e-3);
    // One frame past the end: the factor must stop at its goal, where the same slope would carry
    // it on to -0.05.
    engine.Frame(0.1);
    EXPECT_NEAR(audio->musicVolume(), 0.3f, 1e-3);
    // The factor is still 0.3 here; the volume is its product with the base level, so a base of 0
    // silences the music within one short frame.
    music->SetBase(0.f);
    engine.Frame(0.01);
    EXPECT_FLOAT_EQ(audio->musicVolume(), 0.f);
    Time::SetTimeScale(1.f);
}

TEST_F(AudioManagerTest, MusicSettingOffStartsTheMusicSilent) {
    Data::Set("muxEnabled", int32_t{0});
    scene = std::make_unique<Scene>();
    GameObject* o = scene->CreateGameObject("BackgroundMusic");
    auto* music = o->AddComponent<BackgroundMusic>();
    // The test adds no AudioSource itself, so the component must have one in src by the time
    // AddComponent returns.
    music->src->clip = clips[2].clip;
    Engine engine(*scene);
    engine.Frame(0.01);
    EXPECT_EQ(music->baseMusic, 0.f);
    EXPECT_EQ(audio->musicVolume(), 0.f);
}

TEST_F(AudioManagerTest, SecondCopiesOfTheProgramWideManagersRemoveThemselves) {
    auto haptics = std::make_shared<HeadlessHaptics>(true);
    Haptics::Bind(haptics);
    AudioManager* first = MakeManager();
    auto* vibra = scene->CreateGameObject("VibraManager")->AddComponent<VibraManager>();
    // The Refs watch the whole game objects, since a second copy has to take its object with it
    // and not just its component. They are checked after a frame has run.
    Ref<GameObject> secondAudio = scene->CreateGameObject("AudioManager");
    secondAudio->AddComponent<AudioManager>();
    Ref<GameObject> secondVibra = scene->CreateGameObject("VibraManager");
    secondVibra->AddComponent<VibraManager>();
    Engine engine(*scene);
    engine.Frame(0.02);
    EXPECT_FALSE(secondAudio);
    EXPECT_FALSE(secondVibra);
    EXPECT_EQ(AudioManager::Instance, first);
    EXPECT_EQ(VibraManager::Instance, vibra);
    // Two VibraManagers were added but the backend was initialized once, so the extra copy must go
    // without touching it.
    EXPECT_EQ(haptics->initializeCount, 1);

    // Played after the extra manager has gone, so the static call must still find the first one,
    // and the sound must be heard once, not twice.
    AudioManager::PlaySfx(nullptr, "carDamaged");
    EXPECT_EQ(audio->CountOneShots("carDamaged"), 1);
    // Going by the counters, playVibraHeavy asks the backend for its medium impact and
    // playVibraLight for its light one.
    vibra->playVibraHeavy();
    vibra->playVibraLight();
    EXPECT_EQ(haptics->mediumCount, 1);
    EXPECT_EQ(haptics->lightCount, 1);
}

TEST_F(AudioManagerTest, VibrationIsSilentWhereHapticsAreUnsupported) {
    auto haptics = std::make_shared<HeadlessHaptics>(false);
    Haptics::Bind(haptics);
    scene = std::make_unique<Scene>();
    auto* vibra = scene->CreateGameObject("VibraManager")->AddComponent<VibraManager>();
    Engine engine(*scene);
    engine.Frame(0.02);
    EXPECT_FALSE(vibra->isVibraReady());
    vibra->playVibraHeavy();
    vibra->playVibraLight();
    // The sum covers both counters: neither call may be recorded as a vibration.
    EXPECT_EQ(haptics->mediumCount + haptics->lightCount, 0);
}

}  // namespace
}  // namespace td
