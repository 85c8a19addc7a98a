#pragma once
// Builds the game's sounds from short recipes at start-up, so the game ships no sound files: layered
// tones, sweeps and noise bursts under simple envelopes, and a music loop from a chord progression and
// step patterns. The same recipe always gives the same samples (noise has its own seeded generator and
// never touches the game's shared random numbers).
#include <string>
#include <vector>

namespace td {

enum class SynthWave { Sine, Triangle, Square, Saw, Noise };

// One voice: a wave with a pitch sweep, an envelope and optional filters, repeated `repeat` times.
struct SynthLayer {
    SynthWave wave = SynthWave::Sine;
    float freq = 440.f;     // Hz at the start
    float freqEnd = 0.f;    // Hz at the end (exponential sweep); 0 keeps the start pitch
    float start = 0.f;      // seconds into the sound
    float length = 0.f;     // seconds; 0 runs to the end of the sound
    float attack = 0.005f;  // seconds of linear rise
    float decay = 0.f;      // time constant of the exponential fall after the attack; 0 holds
    float gain = 1.f;
    float duty = 0.5f;         // square waves
    float lowpass = 0.f;       // Hz, one pole; 0 is off
    float highpass = 0.f;      // Hz, one pole; 0 is off
    float vibratoRate = 0.f;   // Hz
    float vibratoDepth = 0.f;  // fraction of the pitch
    int repeat = 1;
    float interval = 0.f;  // seconds between repeats
};

struct SoundRecipe {
    std::string name;
    float length = 0.5f;  // seconds of the clip
    float gain = 1.f;
    bool loop = false;  // a loop ends without a fade, so its seam stays clean
    std::vector<SynthLayer> layers;
};

// A music voice: its layer is played on every step of its pattern that is not a rest.
// Pattern characters: '.' or '-' rest; '0'-'9' a chord tone (past the chord's size, an octave up);
// 'x' the first tone (for unpitched voices simply a hit).
struct MusicTrack {
    SynthLayer voice;  // freq is ignored when pitched; length is in steps when noteSteps is 0
    std::string pattern;
    float step = 1.f;  // beats per pattern character
    bool pitched = true;
    bool chord = false;  // plays every tone of the chord at once
    int octave = 0;
    float noteSteps = 1.f;  // how long a note lasts, in steps
};

struct MusicRecipe {
    std::string name;
    float bpm = 100.f;
    int beatsPerBar = 4;
    int bars = 8;
    float gain = 1.f;
    std::vector<std::vector<int>> chords;  // MIDI note numbers, one chord per bar, repeated
    std::vector<MusicTrack> tracks;
};

class SoundSynthesizer {
  public:
    static std::vector<float> Render(const SoundRecipe& recipe, int sampleRate);
    // A seamless loop: notes that run past the end wrap around to the start.
    static std::vector<float> Render(const MusicRecipe& recipe, int sampleRate);
    static float MidiToHz(float note);
};

}  // namespace td
