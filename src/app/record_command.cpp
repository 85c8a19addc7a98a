/*
 * Plays the game without a window and encodes picture and sound into a WebM file. RunRecord reads
 * the flags, opens the offscreen renderer and the writer, binds a mixing audio backend and builds
 * the scene. It then steps the engine by a fixed 1/30 second, so the clip's timing does not depend
 * on how fast the machine is. In each step the draw hook renders, the pixels are read back and
 * written, and the mixer hands over one frame's worth of samples. The mixer holds the sound state
 * between steps, so it must be drained once per frame.
 */
#include "app/record_command.h"

#include <algorithm>
#include <iostream>
#include <map>
#include <memory>

#include "app/persistence_setup.h"
#include "app/play_scene.h"
#include "app/simulate_command.h"
#include "content/game_data.h"
#include "foundation/remote_config.h"
#include "foundation/utils.h"
#include "match/game_manager.h"
#include "match/match_flow.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/gl/egl_context.h"
#include "platform/gl/gl_renderer.h"
#include "platform/input.h"
#include "platform/local/webm_writer.h"

namespace td {

namespace {

constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int kFrameRate = 30;

// Mixes what the game plays into samples, one video frame at a time, so the clip carries the sound
// the player would have heard.
class MixingAudio : public AudioBackend {
  public:
    bool available() const override { return true; }
    int sampleRate() const override { return WebmWriter::kSampleRate; }
    AudioClip LoadClip(const std::string& name, const std::vector<float>& samples) override {
        clips_[name] = samples;
        // The length in seconds counts one sample per time step, so clips are mono and already at
        // the writer's rate; nothing here resamples them.
        return AudioClip{name, static_cast<float>(samples.size()) / static_cast<float>(sampleRate())};
    }
    bool HasClip(const std::string& name) const override { return clips_.count(name) > 0; }
    void PlayOneShot(const std::string& clip, float volume) override { Start(clip, volume, false); }
    LoopId PlayLoop(const std::string& clip, float volume) override { return Start(clip, volume, true); }
    // An id that has ended or was never given out is ignored, which includes the 0 that Start
    // returns for an unknown clip.
    void SetLoopVolume(LoopId loop, float volume) override {
        if (auto it = voices_.find(loop); it != voices_.end())
            it->second.volume = std::clamp(volume, 0.f, 1.f);
    }
    void StopLoop(LoopId loop) override { voices_.erase(loop); }
    bool IsLoopPlaying(LoopId loop) const override { return voices_.count(loop) > 0; }
    // The old track goes first, so at most one music voice exists. An unknown clip leaves music_
    // at 0, which means silence.
    void PlayMusic(const std::string& clip, float volume) override {
        StopMusic();
        music_ = Start(clip, volume, true);
    }
    void SetMusicVolume(float volume) override { SetLoopVolume(music_, volume); }
    void StopMusic() override {
        voices_.erase(music_);
        music_ = 0;
    }
    bool isMusicPlaying() const override { return voices_.count(music_) > 0; }
    void SetMasterMute(bool mute) override { mute_ = mute; }
    bool masterMute() const override { return mute_; }

    // Adds up the next count samples of each voice and moves its read position on, so a sound
    // longer than one video frame continues in the next call.
    std::vector<float> Mix(size_t count) {
        std::vector<float> out(count, 0.f);
        for (auto it = voices_.begin(); it != voices_.end();) {
            Voice& v = it->second;
            const std::vector<float>& s = clips_[v.clip];
            // Wrapping happens just before a read: a loop of 5 samples asked for 8 plays 0 to 4,
            // then 0 to 2, and resumes at 3. The empty check keeps a loop without samples from
            // reading past its end.
            for (size_t i = 0; i < count && !s.empty(); ++i) {
                if (v.at >= s.size()) {
                    if (!v.loop) break;
                    v.at = 0;
                }
                out[i] += s[v.at++] * v.volume;
            }
            // A finished one-shot is dropped here; erase returns the next iterator, so the loop
            // must not advance it again.
            if (!v.loop && v.at >= s.size())
                it = voices_.erase(it);
            else
                ++it;
        }
        // The factor 0.8 leaves headroom and the clamp catches the rest: two voices at full level
        // sum to 2.0, become 1.6 and are cut to 1. Muting acts on the result alone, so voices keep
        // advancing and stay in time.
        for (float& x : out)
            x = mute_ ? 0.f : std::clamp(x * 0.8f, -1.f, 1.f);
        return out;
    }

  private:
    struct Voice {
        std::string clip;
        size_t at = 0;
        float volume = 1.f;
        bool loop = false;
    };
    // Ids count up from 1 and are not reused, so 0 can stand for "nothing playing" and an old id
    // cannot reach a newer voice.
    LoopId Start(const std::string& clip, float volume, bool loop) {
        if (!clips_.count(clip)) return 0;
        const LoopId id = next_++;
        voices_[id] = Voice{clip, 0, std::clamp(volume, 0.f, 1.f), loop};
        return id;
    }
    std::map<std::string, std::vector<float>> clips_;
    std::map<LoopId, Voice> voices_;
    LoopId next_ = 1;
    LoopId music_ = 0;
    bool mute_ = false;
};

struct RecordFlags {
    double seconds = 10;
    int width = 640, height = 360;
    std::string out;
    bool muted = false;
    bool varnex = false;
};

// Returns an empty string on success, else the message to print. When a flag is repeated the last
// value wins, and f may be partly filled after an error.
std::string ReadFlags(const Options& options, RecordFlags& f) {
    for (const auto& [flag, value] : options.extra) {
        if (flag == "--seconds") {
            auto n = ParseInteger(value, 1, 600);
            if (!n) return "--seconds takes a whole number from 1 to 600, not '" + value + "'";
            f.seconds = static_cast<double>(*n);
        } else if (flag == "--size") {
            // "640x360" splits at index 3 into 640 and 360; without an x both halves stay empty
            // and the value is refused. Sides must be even because VP8 stores colour at half the
            // width and height.
            const size_t x = value.find('x');
            auto w = x == std::string::npos ? std::nullopt : ParseInteger(value.substr(0, x), 16, 1920);
            auto h = x == std::string::npos ? std::nullopt : ParseInteger(value.substr(x + 1), 16, 1080);
            if (!w || !h || *w % 2 || *h % 2)
                return "--size takes an even WIDTHxHEIGHT up to 1920x1080, not '" + value + "'";
            f.width = static_cast<int>(*w);
            f.height = static_cast<int>(*h);
        } else if (flag == "--out") {
            // The length test comes first because size() - 5 would wrap around for shorter values;
            // it also refuses a bare ".webm".
            if (value.size() < 6 || value.substr(value.size() - 5) != ".webm")
                return "--out needs a file name ending in .webm, not '" + value + "'";
            f.out = value;
        } else if (flag == "--muted") {
            f.muted = true;
        } else if (flag == "--edition") {
            if (value != "varnex" && value != "standard")
                return "--edition takes varnex or standard, not '" + value + "'";
            f.varnex = value == "varnex";
        } else {
            return "record does not take " + flag;
        }
    }
    if (f.out.empty()) return "record needs --out FILE.webm";
    return "";
}

}  // namespace

// Returns 2 for bad flags, 1 when the picture, the writer or the recording fails, and 0 once the
// file is closed properly.
int RunRecord(const Options& options, const std::string& dataDir) {
    RecordFlags flags;
    if (std::string bad = ReadFlags(options, flags); !bad.empty()) {
        std::cerr << "tether-derby: " << bad << "\n";
        return 2;
    }
    gl::EglContext egl;
    gl::Renderer renderer;
    std::string error;
    if (!egl.Create(error) || !renderer.Init(kFontPath, error)) {
        std::cerr << "tether-derby: no offscreen picture: " << error << "\n";
        return 1;
    }
    WebmWriter writer;
    WebmWriterSettings ws;
    ws.width = flags.width;
    ws.height = flags.height;
    ws.frameRate = kFrameRate;
    ws.sound = !flags.muted;
    // Small pictures are the looping promotion clips: fewer bits, same look.
    ws.videoBitRate = flags.width * flags.height >= 640 * 360 ? 320000 : 140000;
    if (!writer.Open(flags.out, ws, error)) {
        std::cerr << "tether-derby: " << error << "\n";
        return 1;
    }

    auto mixer = std::make_shared<MixingAudio>();
    // Bound before the scene is built, so clips loaded during the build land in the mixer;
    // bindAudio is off for the same reason.
    Audio::Bind(mixer);
    Screen::SetSize(flags.width, flags.height);
    const std::string contentDir = GameDataDir();
    Scene scene;
    PlaySceneOptions play;
    play.contentDir = contentDir;
    play.varnexEdition = flags.varnex;
    play.bindAudio = false;
    BuildPlayScene(scene, play);
    InstallAutopilot(contentDir);
    Engine engine(scene);
    // The hook holds references to the local renderer, scene and flags, so it must be removed
    // before they go away.
    int drawHook = scene.AddPhaseHook(FramePhase::Draw,
                                      [&] { renderer.Render(scene, flags.width, flags.height, false); });

    const long frames = static_cast<long>(flags.seconds * kFrameRate);
    // This is an integer division, so sound and picture stay level as long as the sample rate is a
    // multiple of the frame rate.
    const size_t samplesPerFrame = WebmWriter::kSampleRate / kFrameRate;
    std::vector<uint8_t> pixels;
    int status = 0;
    // A moment of the menu, then the match; whatever dialog comes is answered as simulate does.
    const long pressAt = kFrameRate;
    for (long f = 0; f < frames && status == 0; ++f) {
        MatchFlow* flow = MatchFlow::Instance;
        // Input is given before the frame is stepped, so its effect can show in that same frame.
        // The first press comes at frame 30, one second in.
        if (flow && f >= pressAt) {
            if (flow->CanPlay())
                flow->PressPlay();
            else
                AnswerTopDialog(*flow);
        }
        engine.Frame(1.0 / kFrameRate);
        int w = 0, h = 0;
        // The checks run left to right and stop at the first failure, so audio is written after
        // its picture. A size mismatch leaves error empty, hence the "no picture" text.
        if (!renderer.ReadPixels(pixels, w, h) || w != flags.width || h != flags.height ||
            !writer.WriteFrame(pixels, error) || !writer.WriteAudio(mixer->Mix(samplesPerFrame), error)) {
            std::cerr << "tether-derby: recording failed: " << (error.empty() ? "no picture" : error) << "\n";
            status = 1;
        }
    }
    scene.RemovePhaseHook(drawHook);
    // The factory is static and would otherwise outlast this run.
    Match::playerDriverFactory = nullptr;
    // Closing can fail too, and then the success line below must not be printed.
    if (status == 0 && !writer.Close(error)) {
        std::cerr << "tether-derby: " << error << "\n";
        status = 1;
    }
    scene.SendApplicationQuit();
    // Unbound after the quit moment, so a sound played during it still has a backend.
    Audio::Bind(nullptr);
    if (status == 0) std::cout << "recorded " << frames << " frames to " << flags.out << "\n";
    return status;
}

}  // namespace td
