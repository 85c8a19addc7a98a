/*
 * Turns a JSON document into synthesis recipes, and the recipes into clips registered with an
 * audio backend. Load reads the file and passes its value to Parse, which reads the sounds one by
 * one and then the music, clamping numbers on the way in so that the synthesizer works on bounded
 * values. Synthesize needs just the parsed recipes and a rate, so it can run apart from the
 * backend; Register then takes those samples or makes them again. Effect samples are matched to
 * recipes by index, so the list of sounds must not change between Synthesize and Register.
 */
#include "content/sound_catalogue.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/engine/log.h"
#include "platform/json_reader.h"

namespace td {

namespace {

using nlohmann::json;

// Hostile or mistyped values must not make start-up slow or allocate without bound.
constexpr float kMaxSoundSeconds = 10.f;
// The loop is rendered into one buffer, so at 48000 Hz this caps it at 5.76 million samples.
constexpr float kMaxMusicSeconds = 120.f;
constexpr int kMaxLayers = 32;
constexpr int kMaxRepeat = 256;

// A missing key, a value that is not a number or one that is not finite gives the fallback, while
// a finite value out of range moves to the nearest bound: a gain of 9 in the range 0 to 4 becomes
// 4. The fallback itself is not clamped, so it has to lie within the range.
float Num(const json& j, const char* key, float fallback, float lo, float hi) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_number()) return fallback;
    float v = it->get<float>();
    if (!std::isfinite(v)) return fallback;
    return std::clamp(v, lo, hi);
}

// Names match exactly, case included, and *out is left alone when none does.
bool ParseWave(const std::string& text, SynthWave* out) {
    static const std::pair<const char*, SynthWave> names[] = {{"sine", SynthWave::Sine},
                                                              {"triangle", SynthWave::Triangle},
                                                              {"square", SynthWave::Square},
                                                              {"saw", SynthWave::Saw},
                                                              {"noise", SynthWave::Noise}};
    for (auto& [name, wave] : names)
        if (text == name) {
            *out = wave;
            return true;
        }
    return false;
}

// On failure *problem holds a reason without the name of the sound or track; the callers put that
// in front.
bool ParseLayer(const json& j, SynthLayer* l, std::string* problem) {
    if (!j.is_object()) {
        *problem = "a layer is not an object";
        return false;
    }
    std::string wave = j.value("wave", std::string("sine"));
    if (!ParseWave(wave, &l->wave)) {
        *problem = "unknown wave '" + wave + "'";
        return false;
    }
    l->freq = Num(j, "freq", 440.f, 1.f, 20000.f);
    // Zero is allowed here because it means no sweep, whereas the start pitch is held at 1 Hz or
    // more.
    l->freqEnd = Num(j, "freqEnd", 0.f, 0.f, 20000.f);
    l->start = Num(j, "start", 0.f, 0.f, kMaxMusicSeconds);
    l->length = Num(j, "length", 0.f, 0.f, kMaxMusicSeconds);
    l->attack = Num(j, "attack", 0.005f, 0.f, 10.f);
    l->decay = Num(j, "decay", 0.f, 0.f, 100.f);
    l->gain = Num(j, "gain", 1.f, 0.f, 4.f);
    // Kept off 0 and 1, where a square wave would stay at one level and make no tone.
    l->duty = Num(j, "duty", 0.5f, 0.01f, 0.99f);
    l->lowpass = Num(j, "lowpass", 0.f, 0.f, 20000.f);
    l->highpass = Num(j, "highpass", 0.f, 0.f, 20000.f);
    l->vibratoRate = Num(j, "vibratoRate", 0.f, 0.f, 100.f);
    l->vibratoDepth = Num(j, "vibratoDepth", 0.f, 0.f, 1.f);
    // Clamped as a float and then truncated, so 2.9 gives 2 and the count lies between 1 and 256.
    l->repeat = static_cast<int>(Num(j, "repeat", 1.f, 1.f, kMaxRepeat));
    l->interval = Num(j, "interval", 0.f, 0.f, 10.f);
    return true;
}

// One bad layer rejects the whole sound, since a sound with a voice left out would play wrongly
// without notice.
bool ParseSound(const json& j, SoundRecipe* s, std::string* problem) {
    if (!j.is_object() || !j.contains("name") || !j["name"].is_string() ||
        j["name"].get<std::string>().empty()) {
        *problem = "a sound without a name";
        return false;
    }
    s->name = j["name"].get<std::string>();
    s->length = Num(j, "length", 0.5f, 0.01f, kMaxSoundSeconds);
    s->gain = Num(j, "gain", 1.f, 0.f, 4.f);
    s->loop = j.value("loop", false);
    auto layers = j.find("layers");
    if (layers == j.end() || !layers->is_array() || layers->empty()) {
        *problem = "the sound '" + s->name + "': no layers";
        return false;
    }
    for (const json& lj : *layers) {
        // Layers past the 32nd are dropped without a message. They are not parsed either, so a
        // mistake in one of them does not reject the sound.
        if (static_cast<int>(s->layers.size()) >= kMaxLayers) break;
        SynthLayer l;
        if (!ParseLayer(lj, &l, problem)) {
            *problem = "the sound '" + s->name + "': " + *problem;
            return false;
        }
        s->layers.push_back(l);
    }
    return true;
}

// Missing chords and an empty track list are accepted, but one bad track rejects the music as a
// whole.
bool ParseMusic(const json& j, MusicRecipe* m, std::string* problem) {
    if (!j.is_object() || !j.contains("name") || !j["name"].is_string()) {
        *problem = "the music has no name";
        return false;
    }
    m->name = j["name"].get<std::string>();
    m->bpm = Num(j, "bpm", 100.f, 20.f, 300.f);
    m->beatsPerBar = static_cast<int>(Num(j, "beatsPerBar", 4.f, 1.f, 16.f));
    m->bars = static_cast<int>(Num(j, "bars", 8.f, 1.f, 256.f));
    m->gain = Num(j, "gain", 1.f, 0.f, 4.f);
    // Keep the loop to a bounded length whatever the tempo and bar count say.
    float seconds = static_cast<float>(m->bars * m->beatsPerBar) * 60.f / m->bpm;
    // 256 bars of 4 beats at 60 bpm would last 1024 s, so the count becomes 256 * 120 / 1024 = 30
    // bars, or 120 s. Truncation rounds towards the shorter loop, and the minimum of one bar
    // cannot break the limit, as 16 beats at 20 bpm last 48 s.
    if (seconds > kMaxMusicSeconds)
        m->bars = std::max(1, static_cast<int>(m->bars * kMaxMusicSeconds / seconds));
    if (auto chords = j.find("chords"); chords != j.end() && chords->is_array()) {
        for (const json& c : *chords) {
            std::vector<int> notes;
            if (c.is_array())
                for (const json& n : c)
                    if (n.is_number_integer()) notes.push_back(std::clamp(n.get<int>(), 0, 127));
            // A chord left without notes is not stored, so the chords after it move up by one bar.
            if (!notes.empty()) m->chords.push_back(notes);
        }
    }
    auto tracks = j.find("tracks");
    if (tracks == j.end() || !tracks->is_array()) {
        *problem = "the music has no tracks";
        return false;
    }
    for (const json& tj : *tracks) {
        MusicTrack t;
        // The key is checked first because indexing a const object with a missing key is
        // undefined. ParseLayer gives a reason whenever it returns false, so an empty problem
        // below means the voice was never reached.
        if (!tj.is_object() || !tj.contains("voice") || !ParseLayer(tj["voice"], &t.voice, problem)) {
            *problem = "a music track: " + (problem->empty() ? std::string("no voice") : *problem);
            return false;
        }
        t.pattern = tj.value("pattern", std::string());
        // The lower bound limits the work per track: 120 s at 300 bpm are 600 beats, which makes
        // at most 9600 steps.
        t.step = Num(tj, "step", 1.f, 0.0625f, 16.f);
        t.pitched = tj.value("pitched", true);
        t.chord = tj.value("chord", false);
        t.octave = static_cast<int>(Num(tj, "octave", 0.f, -4.f, 4.f));
        t.noteSteps = Num(tj, "noteSteps", 1.f, 0.01f, 64.f);
        m->tracks.push_back(t);
    }
    return true;
}

}  // namespace

SoundCatalogue SoundCatalogue::Parse(const json& document) {
    SoundCatalogue catalogue;
    if (!document.is_object()) {
        Log::Warning("Sounds: the catalogue is not an object; no sounds");
        return catalogue;
    }
    if (auto list = document.find("sounds"); list != document.end() && list->is_array()) {
        for (const json& entry : *list) {
            // Fresh for each entry, because ParseSound appends layers and can fail with some
            // already added.
            SoundRecipe recipe;
            std::string problem;
            if (!ParseSound(entry, &recipe, &problem)) {
                Log::Warning(Str("Sounds: skipped ", problem));
                continue;
            }
            // The name is the lookup key, so the first entry to use it keeps it.
            if (catalogue.Find(recipe.name)) {
                Log::Warning(Str("Sounds: skipped a second sound named '", recipe.name, "'"));
                continue;
            }
            catalogue.sounds.push_back(std::move(recipe));
        }
    }
    if (auto music = document.find("music"); music != document.end()) {
        // Parsed into a local so that a failure halfway leaves catalogue.music unset, which
        // Synthesize and Register take to mean that there is no music.
        MusicRecipe recipe;
        std::string problem;
        if (ParseMusic(*music, &recipe, &problem))
            catalogue.music = std::move(recipe);
        else
            Log::Warning(Str("Sounds: no music, ", problem));
    }
    return catalogue;
}

SoundCatalogue SoundCatalogue::Load(const std::string& path) {
    json_reader::FileRead read = json_reader::ReadFile(path);
    if (read.status == json_reader::ReadStatus::Missing) {
        Log::Warning(Str("Sounds: cannot read ", path, "; the game plays without sound effects"));
        return {};
    }
    if (read.status != json_reader::ReadStatus::Read) {
        Log::Warning(Str("Sounds: ", path, " is ", read.why, "; the game plays without sound effects"));
        return {};
    }
    return Parse(read.value);
}

// The result points into the sounds vector, so adding or removing sounds can invalidate it. Null
// means that no sound has the name.
const SoundRecipe* SoundCatalogue::Find(const std::string& name) const {
    auto it =
        std::find_if(sounds.begin(), sounds.end(), [&](const SoundRecipe& s) { return s.name == name; });
    return it == sounds.end() ? nullptr : &*it;
}

// One entry is added per sound even if its render comes back empty, which keeps effects[i] in step
// with sounds[i].
SoundCatalogue::Samples SoundCatalogue::Synthesize(int rate) const {
    Samples out;
    out.rate = rate;
    for (const SoundRecipe& recipe : sounds)
        out.effects.push_back(SoundSynthesizer::Render(recipe, rate));
    if (music) out.music = SoundSynthesizer::Render(*music, rate);
    return out;
}

SoundCatalogue::Loaded SoundCatalogue::Register(AudioBackend& backend, Samples samples) const {
    Loaded loaded;
    int rate = backend.sampleRate();
    // The clips made here carry a name and a length in seconds; for music, 8 bars of 4 beats at
    // 100 bpm give 32 * 60 / 100 = 19.2 s.
    if (!backend.available()) {
        // Nothing can be heard: keep the names (so callers behave the same) and skip the synthesis.
        for (const SoundRecipe& recipe : sounds)
            loaded.effects.push_back({recipe.name, {recipe.name, recipe.length}});
        if (music)
            loaded.music = {music->name,
                            static_cast<float>(music->bars * music->beatsPerBar) * 60.f / music->bpm};
        return loaded;
    }
    // Default Samples have rate 0, so the overload without samples is synthesized here for a
    // backend with a positive rate. The size check protects the indexing in the loop below.
    if (samples.rate != rate || samples.effects.size() != sounds.size()) samples = Synthesize(rate);
    for (size_t i = 0; i < sounds.size(); ++i) {
        AudioClip clip = backend.LoadClip(sounds[i].name, samples.effects[i]);
        // A clip the backend did not accept is left out, so the result can be shorter than sounds
        // and must be searched by name, not by index.
        if (clip.valid()) loaded.effects.push_back({sounds[i].name, clip});
    }
    if (music) loaded.music = backend.LoadClip(music->name, samples.music);
    return loaded;
}

}  // namespace td
