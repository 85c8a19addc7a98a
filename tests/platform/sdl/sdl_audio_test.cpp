// Sound reaches a real mixer output: SDL's disk driver writes the mix to a file, which the tests read
// back. A played effect leaves non-silent samples, an unknown name and a coin loop with effects off
// leave silence, and a machine without a sound device plays silently after one log line.
#include "platform/sdl/sdl_audio.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <thread>

#include "app/audio_setup.h"
#include "foundation/data.h"
#include "platform/engine.h"
#include "platform/headless/memory_preferences.h"
#include "presentation/audio_manager.h"
#include "presentation/sfx_coins_fade.h"

namespace td {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
  public:
    // The old value is copied because setenv may invalidate the pointer getenv returned. The name
    // is kept as a bare pointer, so it must outlive this object; string literals do.
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    // An empty optional means the variable was not set before, so it is removed and not left
    // behind as an empty string.
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

  private:
    const char* name_;
    std::optional<std::string> old_;
};

constexpr int kRate = 22050;
// Two channels of 16-bit samples: 22050 * 2 * 2 = 88200 bytes for a second of sound.
constexpr size_t kBytesPerSecond = kRate * 2 * sizeof(int16_t);

// SetUp only prepares the environment and the preferences. A test then calls Open for the device
// and, where it needs the game's sounds, MakeManager after that.
class DiskAudioTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Time::Loop::Reset();
        // Process id and test name keep tests that run side by side from writing to the same file.
        dir_ = fs::temp_directory_path() / ("td_disk_audio_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        file_ = (dir_ / "mix.raw").string();
        // Both variables must be set before Open, as SDL picks its driver and output file when the
        // audio device is opened. They stay set until the fixture is destroyed, after TearDown.
        driver_.emplace("SDL_AUDIODRIVER", "disk");
        output_.emplace("SDL_DISKAUDIOFILE", file_);
        Data::Bind(std::make_shared<MemoryPreferences>());
    }
    void TearDown() override {
        // The scene goes first, so its components are destroyed while a backend is still bound.
        // The backend is let go before its output folder is removed.
        scene_.reset();
        Audio::Bind(nullptr);
        audio_.reset();
        Data::Bind(nullptr);
        // The overload with an error code does not throw, so a failed clean-up cannot fail the
        // test.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    SdlAudio& Open() {
        audio_ = std::make_shared<SdlAudio>(SdlAudio::Settings{kRate, 512, 16});
        Audio::Bind(audio_);
        return *audio_;
    }

    // A file that does not exist yet counts as empty, which lets WaitFor poll before the driver
    // has created it.
    size_t FileSize() const {
        std::error_code ec;
        auto size = fs::file_size(file_, ec);
        return ec ? 0 : static_cast<size_t>(size);
    }

    // Waits until the mixer has written `bytes` past `from` (the driver writes in real time); a long
    // deadline only guards against a stuck device.
    bool WaitFor(size_t from, size_t bytes) const {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (FileSize() < from + bytes) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    // The loudest sample written from byte `from` on.
    int PeakFrom(size_t from) const {
        std::ifstream in(file_, std::ios::binary);
        // Rounds down to a whole stereo frame of 4 bytes, so 4099 becomes 4096. From an odd offset
        // each sample would be put together from halves of two neighbours.
        in.seekg(static_cast<std::streamoff>(from & ~size_t{3}));
        // Covers both channels. A missing or empty file also gives 0, so a test for silence must
        // first wait until something was written.
        int peak = 0;
        int16_t s = 0;
        while (in.read(reinterpret_cast<char*>(&s), sizeof s))
            peak = std::max(peak, std::abs(static_cast<int>(s)));
        return peak;
    }

    // Needs Open to have run, because the clips are loaded into that backend. The fixture owns the
    // scene and with it the returned manager.
    AudioManager* MakeManager() {
        scene_ = std::make_unique<Scene>();
        auto* manager = scene_->CreateGameObject("AudioManager")->AddComponent<AudioManager>();
        manager->effects = LoadSounds(*audio_, TD_DATA_DIR_DEFAULT).effects;
        return manager;
    }

    fs::path dir_;
    std::string file_;
    std::optional<ScopedEnv> driver_, output_;
    std::shared_ptr<SdlAudio> audio_;
    std::unique_ptr<Scene> scene_;
};

TEST_F(DiskAudioTest, PlayedSoundReachesTheOutput) {
    SdlAudio& audio = Open();
    ASSERT_TRUE(audio.available());
    AudioManager* manager = MakeManager();
    ASSERT_TRUE(manager->Find("carDamaged"));
    // A tenth of a second, 8820 bytes, must exist before its silence proves anything.
    ASSERT_TRUE(WaitFor(0, kBytesPerSecond / 10));
    EXPECT_EQ(PeakFrom(0), 0) << "nothing plays before a sound is asked for";

    // Taken before the call, so the start of the effect cannot be missed.
    size_t from = FileSize();
    AudioManager::PlaySfx(nullptr, "carDamaged", true);
    ASSERT_TRUE(WaitFor(from, kBytesPerSecond / 2));
    EXPECT_GT(PeakFrom(from), 3000) << "the effect is heard";
}

TEST_F(DiskAudioTest, ToneKeepsItsPitchAndLengthThroughTheMixer) {
    SdlAudio& audio = Open();
    // Half a second, 11025 samples, at half of full scale: peaks near 16383, far above the
    // threshold of 1000 used below.
    std::vector<float> tone(kRate / 2);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.5f * std::sin(2.f * 3.14159265f * 440.f * i / kRate);
    audio.LoadClip("tone", tone);
    size_t from = FileSize();
    audio.PlayOneShot("tone", 1.f);
    // Waits for twice the tone's length, so its end is in the file even if it starts a little
    // late.
    ASSERT_TRUE(WaitFor(from, kBytesPerSecond));

    std::ifstream in(file_, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(from & ~size_t{3}));
    std::vector<int16_t> left;
    int16_t frame[2];
    while (in.read(reinterpret_cast<char*>(frame), sizeof frame))
        left.push_back(frame[0]);
    // These start values make a silent recording fail the assertion below, as first then stays at
    // or above last.
    size_t first = left.size(), last = 0;
    for (size_t i = 0; i < left.size(); ++i)
        if (std::abs(left[i]) > 1000) {
            first = std::min(first, i);
            last = i;
        }
    ASSERT_LT(first, last);
    // A sine changes sign twice per cycle, so 440 Hz over half a second gives about 440 changes,
    // and 440 / 2 / 0.5 = 440.
    int crossings = 0;
    for (size_t i = first + 1; i <= last; ++i)
        crossings += (left[i - 1] < 0) != (left[i] < 0);
    double seconds = static_cast<double>(last - first) / kRate;
    EXPECT_NEAR(crossings / 2.0 / seconds, 440.0, 5.0);
    EXPECT_NEAR(seconds, 0.5, 0.01);
}

TEST_F(DiskAudioTest, NameMissingFromTheCataloguePlaysNothing) {
    Open();
    AudioManager* manager = MakeManager();
    // The backend holds a clip by that name, but the catalogue does not list it.
    audio_->LoadClip("notInCatalogue", std::vector<float>(kRate / 4, 0.8f));
    AudioManager::PlaySfx(nullptr, "noSuchSound", true);
    manager->PlayEffect("notInCatalogue", 0.f);
    EXPECT_EQ(AudioManager::PlayEditableSfx("noSuchSound"), nullptr);
    // Only the wait starts here; the peak is read from byte 0, so a sound from any of the calls
    // above would be found.
    size_t from = FileSize();
    ASSERT_TRUE(WaitFor(from, kBytesPerSecond / 2));
    EXPECT_EQ(PeakFrom(0), 0);
}

TEST_F(DiskAudioTest, EffectsOffSilencesTheCoinLoop) {
    // Stored before the manager exists, so that it starts with effects already off.
    Data::Set("sfxEnabled", int32_t{0});
    Open();
    AudioManager* manager = MakeManager();
    AudioSource* loop = AudioManager::PlayEditableSfx("coinsCountingLoop");
    ASSERT_NE(loop, nullptr);
    loop->gameObject()->AddComponent<SfxCoinsFade>();
    Engine engine(*scene_);
    // Virtual frames pass without waiting, whereas the mixer writes in real time, hence the
    // separate wait below.
    engine.RunVirtual(10, 0.02);
    size_t from = FileSize();
    ASSERT_TRUE(WaitFor(from, kBytesPerSecond / 2));
    EXPECT_EQ(PeakFrom(0), 0) << "with effects off the coin loop is silent";

    // The loop was running all along: effects on, and the next frame makes it heard.
    manager->volume = 1.f;
    // The new volume needs a frame to reach the running loop, and the mark is taken after it to
    // leave out the silent part.
    engine.RunVirtual(1, 0.02);
    from = FileSize();
    ASSERT_TRUE(WaitFor(from, kBytesPerSecond / 2));
    EXPECT_GT(PeakFrom(from), 1000);
}

TEST(SdlAudioTest, NoSoundDeviceMeansSilenceAndOneLogLine) {
    // SDL knows no driver by this name, so opening the device fails on every machine.
    ScopedEnv driver("SDL_AUDIODRIVER", "no-such-audio-driver");
    std::vector<std::string> lines;
    int sink = Log::AddSink([&](LogLevel level, const std::string& m) {
        if (level >= LogLevel::Warning) lines.push_back(m);
    });
    {
        // The inner scope destroys the backend while the sink is still listening, so a warning
        // from its destructor would be counted too.
        SdlAudio audio;
        EXPECT_FALSE(audio.available());
        AudioClip clip = audio.LoadClip("tone", std::vector<float>(1000, 0.5f));
        EXPECT_TRUE(clip.valid()) << "callers keep a usable handle";
        audio.PlayOneShot("tone", 1.f);
        // 0 stands for no loop started.
        EXPECT_EQ(audio.PlayLoop("tone", 1.f), 0);
        audio.PlayMusic("tone", 1.f);
        EXPECT_FALSE(audio.isMusicPlaying());
    }
    // The sink holds a reference to the local vector, so it has to go before the test returns.
    Log::RemoveSink(sink);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("no sound device"), std::string::npos);
}

}  // namespace
}  // namespace td
