/*
 * Renders recipes into a single channel of float samples by adding notes into one buffer. Both
 * Render functions size the buffer from the recipe, work out where each note starts and leave the
 * note to AddNote, which runs oscillator, filters and envelope sample by sample. SoftLimit comes
 * last, on the finished sum, because limiting notes one by one would still let their total pass 1.
 * Noise seeds are derived from the recipe's name and the note's position, so nothing carries over
 * from one call to the next.
 */
#include "content/sound_synthesizer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace td {

namespace {

constexpr float kTwoPi = 2.f * std::numbers::pi_v<float>;
// Every layer ends with this short fade so no clip clicks when it stops.
constexpr float kTailSeconds = 0.004f;

uint32_t HashName(const std::string& s) {
    uint32_t h = 2166136261u;
    for (unsigned char c : s)
        h = (h ^ c) * 16777619u;
    // A zero state would stay zero through the shifts and xors of Noise::Next, which would then
    // return -1 for good.
    return h ? h : 1u;
}

// A tiny generator of our own so sounds never draw from the game's shared random numbers.
struct Noise {
    uint32_t state;
    float Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // Dividing by 2^31 maps the 32-bit state to 0 to 2, and the subtraction centres it on
        // zero: a state of 2147483648 gives 0.
        return static_cast<float>(state) / 2147483648.f - 1.f;
    }
};

// The phase is a fraction of one cycle, which AddNote keeps between 0 and 1. The triangle runs
// from -1 at phase 0 through 0 at 0.25 to 1 at 0.5 and back. Noise ignores the phase, so pitch,
// sweep and vibrato do not change it.
float Wave(SynthWave wave, float phase, float duty, Noise& noise) {
    switch (wave) {
        case SynthWave::Sine:
            return std::sin(kTwoPi * phase);
        case SynthWave::Triangle:
            return 1.f - 4.f * std::abs(phase - 0.5f);
        case SynthWave::Square:
            return phase < duty ? 1.f : -1.f;
        case SynthWave::Saw:
            return 2.f * phase - 1.f;
        case SynthWave::Noise:
            return noise.Next();
    }
    return 0.f;
}

// The share of the gap to its input that the filter closes per sample: a cutoff of 1000 Hz at
// 48000 Hz gives 1 - exp(-0.131), about 0.123.
float OnePoleCoefficient(float cutoff, int rate) {
    return 1.f - std::exp(-kTwoPi * cutoff / static_cast<float>(rate));
}

// Adds one note of a layer into out[], from sample `first`, wrapping around when `wrap` is set.
void AddNote(const SynthLayer& l, float freq, float seconds, long first, int rate, uint32_t seed,
             std::vector<float>& out, bool wrap, bool tailFade) {
    if (out.empty() || seconds <= 0.f || l.gain == 0.f) return;
    long count = std::lround(seconds * static_cast<float>(rate));
    long size = static_cast<long>(out.size());
    // Tones above half the sample rate fold back as lower ones, so start and end pitch are held a
    // little below it: 21600 Hz at 48000 Hz.
    float nyquist = 0.45f * static_cast<float>(rate);
    float f0 = std::clamp(freq, 1.f, nyquist);
    float f1 = l.freqEnd > 0.f ? std::clamp(l.freqEnd, 1.f, nyquist) : f0;
    float ratio = f1 / f0;
    // With a coefficient of 1 the low-pass step just passes its input on, so an unused filter
    // needs no branch in the loop.
    float lp = l.lowpass > 0.f ? OnePoleCoefficient(l.lowpass, rate) : 1.f;
    float hp = l.highpass > 0.f ? OnePoleCoefficient(l.highpass, rate) : 0.f;
    Noise noise{seed};
    float phase = 0.f, low = 0.f, hpLow = 0.f;
    float attack = std::max(0.f, l.attack);
    // A note shorter than 8 ms fades over its second half instead, so the fade cannot be longer
    // than the note.
    float tail = tailFade ? std::min(kTailSeconds, seconds * 0.5f) : 0.f;
    float dt = 1.f / static_cast<float>(rate);
    // Pitch sweep and decay advance by a constant factor per sample, which is cheaper than pow and exp.
    double f = f0;
    // The count-th root of the ratio, so that count multiplications lead from f0 to f1: 440 to 880
    // Hz over 48000 samples takes a factor of about 1.0000144. A factor so close to 1 is kept in
    // double, as float rounding would add up over a long note.
    double sweep = std::pow(static_cast<double>(ratio), 1.0 / static_cast<double>(std::max(1L, count)));
    double fall = l.decay > 0.f ? std::exp(-static_cast<double>(dt) / l.decay) : 1.0;
    double decayed = 1.0;
    for (long i = 0; i < count; ++i, f *= sweep) {
        long at = first + i;
        // In a loop of 1000 samples, sample 1010 lands at 10. The remainder of a negative number
        // is negative in C++, hence the correction.
        if (wrap) {
            at %= size;
            if (at < 0) at += size;
        } else if (at >= size) {
            break;
        }
        float t = static_cast<float>(i) * dt;
        float env = attack > 0.f && t < attack ? t / attack : 1.f;
        // The fall starts at full level once the attack is over, and after `decay` seconds the
        // level is down to about 0.37.
        if (t >= attack) {
            env *= static_cast<float>(decayed);
            decayed *= fall;
        }
        if (at < 0) continue;
        float fi = static_cast<float>(f);
        if (l.vibratoRate > 0.f) fi *= 1.f + l.vibratoDepth * std::sin(kTwoPi * l.vibratoRate * t);
        float s = Wave(l.wave, phase, l.duty, noise);
        phase += fi * dt;
        // Keeps the phase in the range Wave expects and stops it from growing until float
        // precision suffers.
        phase -= std::floor(phase);
        low += lp * (s - low);
        s = low;
        if (hp > 0.f) {
            // The high-pass subtracts a low-passed copy of the signal from the signal itself.
            hpLow += hp * (s - hpLow);
            s -= hpLow;
        }
        float left = seconds - t;
        if (tail > 0.f && left < tail) env *= left / tail;
        out[static_cast<size_t>(at)] += s * env * l.gain;
    }
}

void SoftLimit(std::vector<float>& samples, float gain) {
    // A gentle curve that leaves quiet sounds alone and never lets a loud mix clip.
    for (float& s : samples) {
        // Below 0.5 a sample passes unchanged. The part above is bent into the upper half, so 1.5
        // becomes 0.5 + 0.5 * tanh(2), about 0.98. Both pieces meet at 0.5 with the same slope,
        // which avoids a kink.
        float v = s * gain;
        s = std::abs(v) < 0.5f ? v : std::copysign(0.5f + 0.5f * std::tanh((std::abs(v) - 0.5f) * 2.f), v);
    }
}

}  // namespace

// Note 69 is 440 Hz and 12 notes double the pitch, so 81 gives 880 Hz and 60 about 261.6 Hz.
float SoundSynthesizer::MidiToHz(float note) {
    return 440.f * std::pow(2.f, (note - 69.f) / 12.f);
}

std::vector<float> SoundSynthesizer::Render(const SoundRecipe& recipe, int rate) {
    // Written as a negated comparison so that a NaN length is turned away as well.
    if (rate <= 0 || !(recipe.length > 0.f)) return {};
    std::vector<float> out(static_cast<size_t>(std::lround(recipe.length * static_cast<float>(rate))), 0.f);
    uint32_t seed = HashName(recipe.name);
    for (size_t li = 0; li < recipe.layers.size(); ++li) {
        const SynthLayer& l = recipe.layers[li];
        // A layer without a length of its own that starts at or past the end gets zero or less
        // here, and AddNote then adds nothing.
        float length = l.length > 0.f ? l.length : recipe.length - l.start;
        for (int r = 0; r < std::max(1, l.repeat); ++r) {
            float start = l.start + static_cast<float>(r) * l.interval;
            long first = std::lround(start * static_cast<float>(rate));
            // Layer and repeat both enter the seed, so repeated noise bursts differ; the stride of
            // 7919 exceeds the 256 repeats the catalogue allows.
            AddNote(l, l.freq, length, first, rate, seed + static_cast<uint32_t>(li * 7919 + r), out,
                    recipe.loop, true);
        }
    }
    SoftLimit(out, recipe.gain);
    return out;
}

std::vector<float> SoundSynthesizer::Render(const MusicRecipe& m, int rate) {
    if (rate <= 0 || !(m.bpm > 0.f) || m.bars <= 0 || m.beatsPerBar <= 0) return {};
    float beat = 60.f / m.bpm;
    float beats = static_cast<float>(m.bars * m.beatsPerBar);
    std::vector<float> out(static_cast<size_t>(std::lround(beats * beat * static_cast<float>(rate))), 0.f);
    uint32_t seed = HashName(m.name);
    for (size_t ti = 0; ti < m.tracks.size(); ++ti) {
        const MusicTrack& tr = m.tracks[ti];
        if (tr.pattern.empty() || !(tr.step > 0.f)) continue;
        // The pattern repeats until the loop is full: 8 bars of 4 beats at step 0.5 make 64 steps,
        // so 8 characters play 8 times.
        long steps = std::lround(beats / tr.step);
        // The voice's length in seconds wins over noteSteps. Without it, 2 steps of half a beat at
        // 120 bpm last 2 * 0.5 * 0.5 = 0.5 s.
        float noteSeconds = tr.voice.length > 0.f ? tr.voice.length : tr.noteSteps * tr.step * beat;
        for (long st = 0; st < steps; ++st) {
            char c = tr.pattern[static_cast<size_t>(st) % tr.pattern.size()];
            if (c == '.' || c == '-' || c == ' ') continue;
            int index = c == 'x' ? 0 : (c >= '0' && c <= '9' ? c - '0' : -1);
            // A character with no meaning counts as a rest.
            if (index < 0) continue;
            float at = static_cast<float>(st) * tr.step;
            long first = std::lround(at * beat * static_cast<float>(rate));
            uint32_t noteSeed = seed + static_cast<uint32_t>(ti * 104729 + st);
            if (!tr.pitched) {
                AddNote(tr.voice, tr.voice.freq, noteSeconds, first, rate, noteSeed, out, true, true);
                continue;
            }
            if (m.chords.empty()) continue;
            // The bar picks the chord: with 4 beats to the bar, beat 9 lies in bar 2, which is
            // chord 0 again if there are two chords.
            const auto& chord =
                m.chords[static_cast<size_t>(at / static_cast<float>(m.beatsPerBar)) % m.chords.size()];
            if (chord.empty()) continue;
            auto tone = [&](int i) {
                // With the chord 60, 64, 67, tone 4 is the second note an octave up, 64 + 12 = 76,
                // before the track's octave is added.
                int n = static_cast<int>(chord.size());
                return chord[static_cast<size_t>(i % n)] + 12 * (i / n) + 12 * tr.octave;
            };
            // Here the character in the pattern just marks a hit; its digit does not select a
            // tone.
            if (tr.chord) {
                for (size_t k = 0; k < chord.size(); ++k)
                    AddNote(tr.voice, MidiToHz(static_cast<float>(tone(static_cast<int>(k)))), noteSeconds,
                            first, rate, noteSeed + static_cast<uint32_t>(k), out, true, true);
            } else {
                AddNote(tr.voice, MidiToHz(static_cast<float>(tone(index))), noteSeconds, first, rate,
                        noteSeed, out, true, true);
            }
        }
    }
    SoftLimit(out, m.gain);
    return out;
}

}  // namespace td
