// Recipes for the game's effects and its background loop, built on the synthesiser.
#include "prefs_sound/game_sounds.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <future>
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/log.h"
#include "prefs_sound/synth.h"

namespace {
using Buffer = std::vector<float>;

// Adds a mono voice into a mono effect buffer at a time in seconds.
void Add(Buffer& mix, const Buffer& voice, double atSeconds, double gain) {
    MixInto(mix, 1, voice, SecondsToFrames(atSeconds), static_cast<float>(gain));
}

std::shared_ptr<AudioClip> FinishEffect(const char* name, Buffer mono, double peakDb) {
    RemoveDc(mono, 1);
    ApplyFades(mono, 0.001, 0.01);
    NormalizePeak(mono, peakDb);
    return AudioClip::FromSamples(name, std::move(mono), kSynthRate, 1);
}

// The merge scale: C major pentatonic from C5, so a chain of merges climbs a tune.
constexpr int kMergeNotes[10] = {72, 74, 76, 79, 81, 84, 86, 88, 91, 93};

std::shared_ptr<AudioClip> MakeMerge(int tier) {
    const double hz = NoteToHz(kMergeNotes[tier]);
    const double tau = 0.2 - 0.008 * tier;  // high notes ring shorter, as real bars do
    MalletNote body{.hz = hz,
                    .seconds = 0.8,
                    .partials = MarimbaPartials(tau),
                    .strikeNoise = 0.06,
                    .bendCents = -70.0,
                    .seed = 101u + tier};
    body.partials.push_back({2.0, 0.2, tau * 0.45});
    Buffer mix = RenderMallet(body);
    PluckNote pluck{
        .hz = hz, .seconds = 0.5, .ringSeconds = 0.3, .brightness = 0.55, .seed = 201u + tier};
    Add(mix, RenderPluck(pluck), 0.0, 0.3);
    // From 32 upwards a glass ping an octave up joins in, louder for every tier.
    if (tier >= 4) {
        MalletNote ping{
            .hz = hz * 2.0, .seconds = 0.6, .partials = GlassPartials(0.16), .strikeNoise = 0.0};
        Add(mix, RenderMallet(ping), 0.035, 0.07 * (tier - 3));
    }
    const std::string name = "merge_" + std::to_string(tier);
    return FinishEffect(name.c_str(), std::move(mix), -3.0);
}

// A short wooden tick: a damped sine with a little hiss on the strike.
std::shared_ptr<AudioClip> MakeTick(const char* name, double hz) {
    MalletNote tick{.hz = hz,
                    .seconds = 0.09,
                    .partials = {{1.0, 1.0, 0.014}, {2.0, 0.25, 0.007}, {3.0, 0.08, 0.004}},
                    .strikeNoise = 0.15,
                    .seed = 7};
    return FinishEffect(name, RenderMallet(tick), -6.0);
}

std::shared_ptr<AudioClip> MakeBallRelease() {
    NoiseNote whoosh{.held = 0.12,
                     .envelope = {.attack = 0.09, .decay = 0.05, .sustain = 0.8, .release = 0.16},
                     .lowPassStartHz = 500.0,
                     .lowPassEndHz = 2600.0,
                     .highPassStartHz = 250.0,
                     .highPassEndHz = 700.0,
                     .seed = 11};
    Buffer mix = RenderNoise(whoosh);
    // A faint rising air tone gives the whoosh a direction.
    ToneNote air{.hz = 380.0,
                 .endHz = 620.0,
                 .held = 0.1,
                 .envelope = {.attack = 0.08, .decay = 0.05, .sustain = 0.7, .release = 0.14},
                 .lowPassHz = 1200.0};
    Add(mix, RenderTone(air), 0.0, 0.12);
    return FinishEffect("ball_release", std::move(mix), -9.0);
}

std::shared_ptr<AudioClip> MakeGroundHit() {
    ToneNote thump{.hz = 150.0,
                   .endHz = 58.0,
                   .sweepSeconds = 0.07,
                   .held = 0.05,
                   .envelope = {.attack = 0.002, .decay = 0.05, .sustain = 0.6, .release = 0.16},
                   .decayTau = 0.07,
                   .lowPassHz = 900.0};
    Buffer mix = RenderTone(thump);
    // A knock around 250 Hz so the hit still reads on small phone speakers.
    ToneNote knock{.hz = 260.0,
                   .endHz = 180.0,
                   .held = 0.02,
                   .envelope = {.attack = 0.001, .decay = 0.02, .sustain = 0.5, .release = 0.06},
                   .decayTau = 0.025};
    Add(mix, RenderTone(knock), 0.0, 0.35);
    NoiseNote dust{.held = 0.01,
                   .envelope = {.attack = 0.001, .decay = 0.01, .sustain = 0.5, .release = 0.05},
                   .lowPassStartHz = 700.0,
                   .lowPassEndHz = 250.0,
                   .seed = 13};
    Add(mix, RenderNoise(dust), 0.0, 0.5);
    return FinishEffect("ground_hit", std::move(mix), -4.0);
}

std::shared_ptr<AudioClip> MakeAddCandy() {
    Buffer mix;
    const int notes[2] = {91, 96};  // G6 then C7
    for (int i = 0; i < 2; ++i) {
        MalletNote bell{.hz = NoteToHz(notes[i]),
                        .seconds = 0.7,
                        .partials = GlassPartials(0.16),
                        .strikeNoise = 0.02,
                        .seed = 17u + i};
        Add(mix, RenderMallet(bell), 0.07 * i, i == 0 ? 0.7 : 1.0);
    }
    return FinishEffect("add_candy", std::move(mix), -5.0);
}

std::shared_ptr<AudioClip> MakeUsePowerUp() {
    ToneNote sweep{.wave = Waveform::Triangle,
                   .hz = 330.0,
                   .endHz = 1320.0,
                   .sweepSeconds = 0.5,
                   .vibratoHz = 7.0,
                   .vibratoCents = 25.0,
                   .held = 0.45,
                   .envelope = {.attack = 0.06, .decay = 0.2, .sustain = 0.7, .release = 0.3},
                   .lowPassHz = 2500.0};
    Buffer mix = RenderTone(sweep);
    const int run[7] = {84, 86, 88, 91, 93, 96, 100};  // pentatonic glissando, C6 up
    for (int i = 0; i < 7; ++i) {
        MalletNote ping{.hz = NoteToHz(run[i]),
                        .seconds = 0.4,
                        .partials = GlassPartials(0.12),
                        .strikeNoise = 0.0};
        Add(mix, RenderMallet(ping), 0.08 + 0.055 * i, 0.22 + 0.03 * i);
    }
    NoiseNote shimmer{.held = 0.4,
                      .envelope = {.attack = 0.25, .decay = 0.1, .sustain = 0.8, .release = 0.3},
                      .lowPassStartHz = 6000.0,
                      .highPassStartHz = 2500.0,
                      .highPassEndHz = 5000.0,
                      .seed = 19};
    Add(mix, RenderNoise(shimmer), 0.05, 0.12);
    return FinishEffect("use_power_up", std::move(mix), -3.0);
}

// Removing a candy: a soft puff of smoke, noise with a falling cutoff.
std::shared_ptr<AudioClip> MakePowerUp1Consumed() {
    NoiseNote puff{.held = 0.06,
                   .envelope = {.attack = 0.015, .decay = 0.08, .sustain = 0.5, .release = 0.35},
                   .lowPassStartHz = 1500.0,
                   .lowPassEndHz = 250.0,
                   .highPassStartHz = 90.0,
                   .seed = 23};
    Buffer mix = RenderNoise(puff);
    ToneNote body{.hz = 130.0,
                  .endHz = 75.0,
                  .held = 0.04,
                  .envelope = {.attack = 0.004, .decay = 0.05, .sustain = 0.5, .release = 0.12},
                  .decayTau = 0.06};
    Add(mix, RenderTone(body), 0.0, 0.3);
    return FinishEffect("power_up_1_consumed", std::move(mix), -4.0);
}

// Enlarging a candy: sparkles climbing the scale over a rising shimmer.
std::shared_ptr<AudioClip> MakePowerUp2Consumed() {
    Buffer mix;
    const int notes[8] = {79, 81, 84, 86, 88, 91, 93, 96};
    const double jitter[8] = {0.0, 0.008, -0.005, 0.01, -0.004, 0.006, 0.0, -0.006};
    for (int i = 0; i < 8; ++i) {
        MalletNote ping{.hz = NoteToHz(notes[i]),
                        .seconds = 0.35,
                        .partials = GlassPartials(0.09),
                        .strikeNoise = 0.01,
                        .seed = 29u + i};
        Add(mix, RenderMallet(ping), 0.045 * i + jitter[i], 0.45 + 0.07 * i);
    }
    NoiseNote shimmer{.held = 0.3,
                      .envelope = {.attack = 0.3, .decay = 0.05, .sustain = 0.9, .release = 0.2},
                      .lowPassStartHz = 5000.0,
                      .lowPassEndHz = 9000.0,
                      .highPassStartHz = 2500.0,
                      .highPassEndHz = 6000.0,
                      .seed = 31};
    Add(mix, RenderNoise(shimmer), 0.0, 0.15);
    return FinishEffect("power_up_2_consumed", std::move(mix), -4.0);
}

// Clearing the smallest candies: a few little bubble pops (a quick upward chirp each).
std::shared_ptr<AudioClip> MakePowerUp3Consumed() {
    Buffer mix;
    const double starts[4] = {0.0, 0.075, 0.13, 0.215};
    const double pitches[4] = {520.0, 640.0, 580.0, 720.0};
    for (int i = 0; i < 4; ++i) {
        ToneNote pop{.hz = pitches[i],
                     .endHz = pitches[i] * 2.1,
                     .sweepSeconds = 0.03,
                     .held = 0.02,
                     .envelope = {.attack = 0.001, .decay = 0.02, .sustain = 0.6, .release = 0.04},
                     .decayTau = 0.018};
        Add(mix, RenderTone(pop), starts[i], i % 2 ? 0.8 : 1.0);
    }
    return FinishEffect("power_up_3_consumed", std::move(mix), -4.0);
}

// A marimba note doubled by a soft triangle, for the jingles.
Buffer JingleNote(int midi, double held, std::uint32_t seed) {
    const double hz = NoteToHz(midi);
    MalletNote bar{.hz = hz,
                   .seconds = held + 1.2,
                   .partials = MarimbaPartials(0.4),
                   .strikeNoise = 0.04,
                   .seed = seed};
    Buffer voice = RenderMallet(bar);
    ToneNote flute{.wave = Waveform::Triangle,
                   .hz = hz,
                   .vibratoHz = 5.0,
                   .vibratoCents = 8.0,
                   .held = held,
                   .envelope = {.attack = 0.02, .decay = 0.15, .sustain = 0.6, .release = 0.25},
                   .lowPassHz = 2200.0};
    MixInto(voice, 1, RenderTone(flute), 0, 0.35f);
    return voice;
}

std::shared_ptr<AudioClip> MakeGameComplete() {
    Buffer mix;
    const int notes[4] = {72, 76, 79, 84};  // C5 E5 G5 C6
    for (int i = 0; i < 4; ++i) {
        const bool last = i == 3;
        Add(mix, JingleNote(notes[i], last ? 0.7 : 0.12, 41u + i), 0.16 * i, last ? 1.0 : 0.8);
    }
    // A warm chord under the last note.
    for (int midi : {60, 64, 67}) {
        ToneNote pad{.wave = Waveform::Triangle,
                     .hz = NoteToHz(midi),
                     .held = 0.6,
                     .envelope = {.attack = 0.08, .decay = 0.3, .sustain = 0.6, .release = 0.5},
                     .lowPassHz = 1400.0};
        Add(mix, RenderTone(pad), 0.48, 0.18);
    }
    return FinishEffect("game_complete", std::move(mix), -3.0);
}

std::shared_ptr<AudioClip> MakeHighScore() {
    Buffer mix;
    // Up the C major arpeggio, a little faster as it climbs, landing on a long C7 bell.
    const int notes[7] = {84, 88, 91, 96, 100, 103, 96};
    double at = 0.0;
    for (int i = 0; i < 7; ++i) {
        const bool last = i == 6;
        MalletNote bell{.hz = NoteToHz(notes[i]),
                        .seconds = last ? 1.3 : 0.7,
                        .partials = GlassPartials(last ? 0.32 : 0.16),
                        .strikeNoise = 0.015,
                        .seed = 51u + i};
        Add(mix, RenderMallet(bell), at, last ? 0.9 : 0.5 + 0.05 * i);
        at += last ? 0.0 : 0.075 - 0.005 * i;
        if (i == 5) at += 0.06;
    }
    Add(mix, JingleNote(72, 0.5, 61), 0.0, 0.5);
    Add(mix, JingleNote(79, 0.6, 62), at, 0.35);
    NoiseNote shimmer{.held = 0.5,
                      .envelope = {.attack = 0.2, .decay = 0.2, .sustain = 0.6, .release = 0.5},
                      .lowPassStartHz = 9000.0,
                      .highPassStartHz = 4000.0,
                      .seed = 67};
    Add(mix, RenderNoise(shimmer), 0.1, 0.06);
    return FinishEffect("high_score", std::move(mix), -3.0);
}

// --- Music: 16 bars at 100 bpm in C major, I-V-vi-IV twice, then vi-IV-I-V and ii-V-I-V.

constexpr double kBeat = 60.0 / 100.0;
constexpr double kEighth = kBeat / 2.0;
constexpr double kBar = kBeat * 4.0;
constexpr int kBars = 16;

struct MusicChord {
    int bass;    // root, octave 2..3
    int fifth;   // the bass's second note
    int pad[3];  // close voicing around middle C
};
constexpr MusicChord kC{48, 43, {60, 64, 67}};
constexpr MusicChord kG{43, 50, {59, 62, 67}};
constexpr MusicChord kAm{45, 52, {60, 64, 69}};
constexpr MusicChord kF{41, 48, {60, 65, 69}};
constexpr MusicChord kDm{38, 45, {62, 65, 69}};
constexpr MusicChord kProgression[kBars] = {kC,  kG, kAm, kF, kC,  kG, kAm, kF,
                                            kAm, kF, kC,  kG, kDm, kG, kC,  kG};

struct MelodyNote {
    int bar;
    int eighth;  // start within the bar, 0..7
    int midi;
    int length;  // in eighths
};
// Pentatonic melody: a question (bars 1-4), its answer, a higher third phrase and a
// closing phrase whose last bar leads back into the first.
constexpr MelodyNote kMelody[] = {
    {0, 0, 76, 2},  {0, 2, 79, 2},  {0, 4, 81, 1},  {0, 5, 79, 1},  {0, 6, 76, 2},  {1, 0, 74, 3},
    {1, 3, 76, 1},  {1, 4, 74, 2},  {1, 6, 67, 2},  {2, 0, 72, 2},  {2, 2, 76, 2},  {2, 4, 81, 3},
    {2, 7, 79, 1},  {3, 0, 81, 4},  {3, 4, 79, 2},  {4, 0, 79, 2},  {4, 2, 81, 1},  {4, 3, 79, 1},
    {4, 4, 76, 2},  {4, 6, 72, 2},  {5, 0, 74, 2},  {5, 2, 79, 2},  {5, 4, 86, 2},  {5, 6, 84, 2},
    {6, 0, 81, 3},  {6, 3, 79, 1},  {6, 4, 76, 2},  {6, 6, 74, 2},  {7, 0, 72, 2},  {7, 2, 69, 2},
    {7, 4, 72, 4},  {8, 0, 88, 2},  {8, 2, 84, 2},  {8, 4, 81, 2},  {8, 6, 84, 2},  {9, 0, 81, 3},
    {9, 3, 79, 1},  {9, 4, 81, 2},  {9, 6, 84, 2},  {10, 0, 79, 2}, {10, 2, 76, 1}, {10, 3, 79, 1},
    {10, 4, 84, 3}, {10, 7, 88, 1}, {11, 0, 86, 3}, {11, 3, 84, 1}, {11, 4, 81, 2}, {11, 6, 79, 2},
    {12, 0, 81, 2}, {12, 2, 86, 2}, {12, 4, 84, 1}, {12, 5, 81, 1}, {12, 6, 79, 2}, {13, 0, 79, 3},
    {13, 3, 81, 1}, {13, 4, 79, 2}, {13, 6, 74, 2}, {14, 0, 76, 2}, {14, 2, 79, 2}, {14, 4, 84, 4},
    {15, 0, 79, 3}, {15, 3, 81, 1}, {15, 4, 79, 1}, {15, 5, 76, 1}, {15, 6, 74, 2},
};

struct MusicTrack {
    Buffer samples;  // stereo, interleaved, one loop long
    // Circular: a note ringing past the loop's end continues at its start.
    void Add(const Buffer& voice, double atSeconds, double gain, double pan) {
        MixInto(samples, 2, voice, SecondsToFrames(atSeconds), static_cast<float>(gain),
                static_cast<float>(pan), true);
    }
};

// One pad note: two triangles detuned apart and spread left and right (a slow chorus) around
// a centred sine. Stereo, so each pitch is rendered once and reused in every bar.
Buffer RenderPadNote(int midi) {
    const double hz = NoteToHz(midi);
    const AdsrEnvelope swell{.attack = 0.7, .decay = 0.8, .sustain = 0.75, .release = 1.3};
    Buffer stereo(SecondsToFrames(swell.Length(kBar)) * 2, 0.0f);
    for (int side = -1; side <= 1; side += 2) {
        ToneNote voice{.wave = Waveform::Triangle,
                       .hz = hz,
                       .detuneCents = 7.0 * side,
                       .held = kBar,
                       .envelope = swell,
                       .lowPassHz = 1300.0};
        MixInto(stereo, 2, RenderTone(voice), 0, 0.034f, 0.6f * side);
    }
    ToneNote core{.hz = hz, .held = kBar, .envelope = swell, .lowPassHz = 2000.0};
    MixInto(stereo, 2, RenderTone(core), 0, 0.024f);
    return stereo;
}

void AddPad(MusicTrack& track) {
    std::map<int, Buffer> notes;
    for (int bar = 0; bar < kBars; ++bar) {
        for (int midi : kProgression[bar].pad) {
            auto [it, fresh] = notes.try_emplace(midi);
            if (fresh) it->second = RenderPadNote(midi);
            MixLooped(track.samples, it->second, SecondsToFrames(bar * kBar) * 2);
        }
    }
}

// A round sine bass with a low-passed saw underneath, so it carries on small speakers too.
Buffer RenderBassNote(int midi, int lengthEighths) {
    const double hz = NoteToHz(midi);
    const double held = lengthEighths * kEighth - 0.06;
    const AdsrEnvelope env{.attack = 0.01, .decay = 0.3, .sustain = 0.65, .release = 0.12};
    Buffer voice = RenderTone({.hz = hz, .held = held, .envelope = env});
    ToneNote body{
        .wave = Waveform::SoftSaw, .hz = hz, .held = held, .envelope = env, .lowPassHz = 420.0};
    MixInto(voice, 1, RenderTone(body), 0, 0.38f);
    return voice;
}

void AddBass(MusicTrack& track) {
    struct Step {
        int eighth, length;
        bool fifth;
        double gain;
    };
    // The first four bars walk more sparsely, so the groove grows into the loop.
    static constexpr Step kSparse[] = {{0, 6, false, 1.0}, {6, 2, true, 0.8}};
    static constexpr Step kFull[] = {
        {0, 3, false, 1.0}, {3, 1, false, 0.65}, {4, 2, true, 0.85}, {6, 2, false, 0.8}};
    std::map<std::pair<int, int>, Buffer> notes;
    for (int bar = 0; bar < kBars; ++bar) {
        const MusicChord& chord = kProgression[bar];
        for (const Step& step :
             bar < 4 ? std::span<const Step>(kSparse) : std::span<const Step>(kFull)) {
            const int midi = step.fifth ? chord.fifth : chord.bass;
            auto [it, fresh] = notes.try_emplace({midi, step.length});
            if (fresh) it->second = RenderBassNote(midi, step.length);
            track.Add(it->second, bar * kBar + step.eighth * kEighth, 0.11 * step.gain, 0.0);
        }
    }
}

// Soft marimba arpeggios join in from the fifth bar, a few notes at first, then in eighths
// for the second half, for movement under the higher phrases.
void AddArpeggio(MusicTrack& track) {
    const int order[8] = {0, 1, 2, 1, 0, 1, 2, 1};
    std::map<int, Buffer> notes;
    for (int bar = 4; bar < kBars; ++bar) {
        const MusicChord& chord = kProgression[bar];
        const bool dense = bar >= 8;
        for (int e = dense ? 0 : 2; e < 8; e += dense ? 1 : 4) {
            const int midi = chord.pad[order[e]];
            auto [it, fresh] = notes.try_emplace(midi);
            if (fresh) {
                it->second = RenderMallet({.hz = NoteToHz(midi),
                                           .seconds = 0.6,
                                           .partials = MarimbaPartials(0.28),
                                           .strikeNoise = 0.03,
                                           .seed = 3000u + midi});
            }
            const double gain = (e % 2 ? 0.045 : 0.06) * (dense ? 1.0 : 1.2);
            track.Add(it->second, bar * kBar + e * kEighth, gain, -0.35);
        }
    }
}

void AddMelody(MusicTrack& track) {
    std::uint32_t seed = 1000;
    for (const MelodyNote& n : kMelody) {
        const double hz = NoteToHz(n.midi);
        const double at = n.bar * kBar + n.eighth * kEighth;
        const double length = n.length * kEighth;
        Buffer voice = RenderPluck({.hz = hz,
                                    .seconds = length + 0.7,
                                    .ringSeconds = 1.1,
                                    .brightness = 0.35,
                                    .seed = ++seed});
        // A decaying sine under the string rounds the pluck into something sweeter.
        ToneNote round{.hz = hz,
                       .held = length,
                       .envelope = {.attack = 0.004, .decay = 0.2, .sustain = 0.5, .release = 0.35},
                       .decayTau = 0.5};
        MixInto(voice, 1, RenderTone(round), 0, 0.45f);
        const double accent = n.eighth % 4 == 0 ? 1.0 : 0.85;
        track.Add(voice, at, 0.34 * accent, 0.15);
        // Dotted-eighth echoes, bouncing between the sides.
        track.Add(voice, at + 1.5 * kEighth, 0.1 * accent, -0.55);
        track.Add(voice, at + 3.0 * kEighth, 0.045 * accent, 0.55);
    }
}

// Every part goes into the one loop, in turn: the loop is 13.5 MB of floats, and a loop
// for each part at once (to render them on threads of their own) was three times that.
// The music is made in the background while the first scenes load, so its time is not on
// the way.
std::shared_ptr<AudioClip> MakeMusic() {
    MusicTrack track;
    track.samples.assign(SecondsToFrames(kBars * kBar) * 2, 0.0f);
    AddBass(track);
    AddArpeggio(track);
    AddPad(track);
    AddMelody(track);
    RemoveDc(track.samples, 2);
    NormalizePeak(track.samples, -6.0);
    return AudioClip::FromSamples("music", std::move(track.samples), kSynthRate, 2);
}

// Every effect of a set (the music aside).
std::vector<std::shared_ptr<AudioClip>*> Effects(GameSounds& s) {
    std::vector<std::shared_ptr<AudioClip>*> out;
    for (auto& merge : s.merge) out.push_back(&merge);
    for (auto* clip : {&s.click, &s.clickBack, &s.ballRelease, &s.groundHit, &s.addCandy,
                       &s.usePowerUp, &s.powerUp1Consumed, &s.powerUp2Consumed, &s.powerUp3Consumed,
                       &s.gameComplete, &s.highScore})
        out.push_back(clip);
    return out;
}

// The music renders beside the effects where threads exist (the launch policy falls back to
// running it inline when they do not).
constexpr auto kPolicy = std::launch::async | std::launch::deferred;
}  // namespace

GameSounds MakeGameSounds(bool withMusic) {
    GameSounds s;
    auto music = std::async(kPolicy, [withMusic] { return withMusic ? MakeMusic() : nullptr; });
    for (int tier = 0; tier < 10; ++tier) s.merge[tier] = MakeMerge(tier);
    s.click = MakeTick("click", NoteToHz(91));           // G6
    s.clickBack = MakeTick("click_back", NoteToHz(84));  // C6, a fifth lower
    s.ballRelease = MakeBallRelease();
    s.groundHit = MakeGroundHit();
    s.addCandy = MakeAddCandy();
    s.usePowerUp = MakeUsePowerUp();
    s.powerUp1Consumed = MakePowerUp1Consumed();
    s.powerUp2Consumed = MakePowerUp2Consumed();
    s.powerUp3Consumed = MakePowerUp3Consumed();
    s.gameComplete = MakeGameComplete();
    s.highScore = MakeHighScore();
    s.music = music.get();
    return s;
}

namespace {
struct Synthesis {
    GameSounds sounds;
    long long milliseconds = 0;
};

long long MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
}

std::atomic<bool> synthesised{false};

// The effects, made once by whichever thread asks first (the others wait for it) and held
// in 16-bit samples for the run. The music is not among them: see GameMusic().
const Synthesis& Synthesised() {
    static const Synthesis made = [] {
        const auto start = std::chrono::steady_clock::now();
        Synthesis s;
        s.sounds = MakeGameSounds(false);
        for (auto* clip : Effects(s.sounds)) (*clip)->Compact();
        s.milliseconds = MillisecondsSince(start);
        return s;
    }();
    synthesised.store(true, std::memory_order_release);
    return made;
}

// The music loop is 6.75 MB even in 16-bit, and only the play scenes play it: it is made
// when the first of them needs it, kept while they follow one another, and let go when a
// scene without music comes (ReleaseGameMusic). A loop made for a holder that has been let
// go since (the player left while it was made) is dropped.
struct MusicHolder {
    std::mutex lock;
    std::shared_ptr<AudioClip> kept;
    int generation = 0;
    long long milliseconds = 0;  // what the last loop took to make, until it is logged
};
MusicHolder& Music() {
    static MusicHolder holder;
    return holder;
}

// Made outside the lock, so neither a release nor a look waits for it.
std::shared_ptr<AudioClip> MakeOrKeep() {
    MusicHolder& m = Music();
    int generation = 0;
    {
        std::lock_guard<std::mutex> guard(m.lock);
        if (m.kept) return m.kept;
        generation = m.generation;
    }
    const auto start = std::chrono::steady_clock::now();
    auto clip = MakeMusic();
    clip->Compact();
    std::lock_guard<std::mutex> guard(m.lock);
    if (m.kept) return m.kept;  // made beside us: one loop for all
    if (m.generation == generation) {
        m.kept = clip;
        m.milliseconds = MillisecondsSince(start);
    }
    return clip;
}
}  // namespace

void PrepareGameSounds() {
    Synthesised();
}

bool GameSoundsMade() {
    return synthesised.load(std::memory_order_acquire);
}

const GameSounds& GetGameSounds() {
    // The log line is written here, on the caller's thread, not on a warm-up thread.
    static const GameSounds& sounds = []() -> const GameSounds& {
        const auto start = std::chrono::steady_clock::now();
        const Synthesis& made = Synthesised();
        Log::Info("Sounds synthesised in " + std::to_string(made.milliseconds) + " ms (waited " +
                  std::to_string(MillisecondsSince(start)) + " ms)");
        return made.sounds;
    }();
    return sounds;
}

void PrepareGameMusic() {
    MakeOrKeep();
}

std::shared_ptr<AudioClip> MadeGameMusic() {
    MusicHolder& m = Music();
    std::lock_guard<std::mutex> guard(m.lock);
    return m.kept;
}

std::shared_ptr<AudioClip> GameMusic() {
    const auto start = std::chrono::steady_clock::now();
    auto clip = MakeOrKeep();
    MusicHolder& m = Music();
    long long made = 0;
    {
        std::lock_guard<std::mutex> guard(m.lock);
        std::swap(made, m.milliseconds);
    }
    if (made > 0)
        Log::Info("Music made in " + std::to_string(made) + " ms (waited " +
                  std::to_string(MillisecondsSince(start)) + " ms)");
    return clip;
}

void ReleaseGameMusic() {
    MusicHolder& m = Music();
    std::lock_guard<std::mutex> guard(m.lock);
    m.kept.reset();
    ++m.generation;
}
