// A small offline synthesiser for the game's own sounds: oscillators, envelopes, filters,
// plucked and mallet voices, and mixing into float buffers. It never touches an audio device.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int kSynthRate = 44100;

double NoteToHz(double midiNote);  // 69 = A4 = 440 Hz, 72 = C5
double DbToGain(double db);
std::size_t SecondsToFrames(double seconds, int sampleRate = kSynthRate);

enum class Waveform { Sine, Triangle, SoftSquare, SoftSaw };

// Phase-accumulating oscillator. Square and saw are band-limited with polyBLEP so high notes
// do not whistle with aliases; every waveform starts at zero and rises, like a sine.
class Oscillator {
  public:
    explicit Oscillator(Waveform wave, int sampleRate = kSynthRate)
        : wave_(wave), sampleRate_(sampleRate) {}
    void SetFrequency(double hz) { increment_ = hz / sampleRate_; }
    float Next();

  private:
    Waveform wave_;
    int sampleRate_;
    double phase_ = 0.0;  // cycles, 0..1
    double increment_ = 0.0;
};

// Fast sine of a phase in cycles (table with linear interpolation, error below 1e-6).
float SineOfCycles(double cycles);

// Attack, decay to the sustain level, hold until `held` seconds, then release to silence.
struct AdsrEnvelope {
    double attack = 0.005;
    double decay = 0.1;
    double sustain = 1.0;
    double release = 0.05;

    double Level(double t, double held) const;  // t: seconds since the note started
    double Length(double held) const { return held + release; }
};

// exp(-t / tau): the ring of struck and plucked things.
double ExpDecay(double t, double tau);

// 6 dB per octave filter; the high pass is the input minus the low pass.
class OnePoleFilter {
  public:
    enum class Kind { LowPass, HighPass };
    OnePoleFilter(Kind kind, double cutoffHz, int sampleRate = kSynthRate);
    void SetCutoff(double hz);
    float Process(float x);

  private:
    Kind kind_;
    int sampleRate_;
    double coefficient_ = 1.0;
    double state_ = 0.0;
};

// White noise in -1..1 from a fixed seed, so every start-up makes the same sounds.
class NoiseSource {
  public:
    explicit NoiseSource(std::uint32_t seed) : state_(seed ? seed : 0x9E3779B9u) {}
    float Next();

  private:
    std::uint32_t state_;
};

// A held tone: oscillator, optional exponential pitch sweep and vibrato, ADSR, low pass.
struct ToneNote {
    Waveform wave = Waveform::Sine;
    double hz = 440.0;
    double endHz = 0.0;         // 0: no sweep
    double sweepSeconds = 0.0;  // 0: sweep across the whole note
    double detuneCents = 0.0;
    double vibratoHz = 0.0;
    double vibratoCents = 0.0;
    double held = 0.2;  // seconds before the release starts
    AdsrEnvelope envelope{};
    double decayTau = 0.0;   // extra exponential decay on top of the ADSR; 0: none
    double lowPassHz = 0.0;  // two one-pole stages (12 dB per octave); 0: open
};

// Karplus-Strong string, tuned with a fractional all-pass so high notes stay in tune.
struct PluckNote {
    double hz = 440.0;
    double seconds = 1.0;      // rendered length; the end is faded out
    double ringSeconds = 1.0;  // time for the string to fall by 60 dB
    double brightness = 0.5;   // 0 dull .. 1 bright (low pass on the excitation)
    std::uint32_t seed = 1;
};

// One sine partial of a struck bar or glass: frequency ratio, level and ring time.
struct MalletPartial {
    double ratio;
    double gain;
    double tau;
};

// A struck voice built from partials, with a short strike noise and an optional pitch
// bend that glides into the note (the soft "bloop" of a candy).
struct MalletNote {
    double hz = 440.0;
    double seconds = 0.6;
    std::vector<MalletPartial> partials{};
    double strikeNoise = 0.05;
    double bendCents = 0.0;  // starting offset, gliding to 0 within about 20 ms
    std::uint32_t seed = 1;
};
std::vector<MalletPartial> MarimbaPartials(double tau);
std::vector<MalletPartial> GlassPartials(double tau);

// Filtered noise with its low- and high-pass cutoffs swept exponentially across the note.
struct NoiseNote {
    double held = 0.2;
    AdsrEnvelope envelope{};
    double lowPassStartHz = 0.0;  // 0: no low pass
    double lowPassEndHz = 0.0;
    double highPassStartHz = 0.0;  // 0: no high pass
    double highPassEndHz = 0.0;
    std::uint32_t seed = 1;
};

// Each voice renders a mono buffer at the given rate, already faded at both ends.
std::vector<float> RenderTone(const ToneNote& note, int sampleRate = kSynthRate);
std::vector<float> RenderPluck(const PluckNote& note, int sampleRate = kSynthRate);
std::vector<float> RenderMallet(const MalletNote& note, int sampleRate = kSynthRate);
std::vector<float> RenderNoise(const NoiseNote& note, int sampleRate = kSynthRate);

// Raised-cosine fades over the first and last seconds of a mono buffer, so a voice never
// starts or stops with a step.
void ApplyFades(std::vector<float>& mono, double fadeInSeconds, double fadeOutSeconds,
                int sampleRate = kSynthRate);

// Adds a mono voice into `dest` (interleaved, destChannels 1 or 2) from a frame offset, at a
// constant-power pan (-1 left .. 1 right; ignored for mono). Without wrap the destination
// grows to fit; with wrap it is a loop and frames past its end continue at its start.
void MixInto(std::vector<float>& dest, int destChannels, const std::vector<float>& voice,
             std::size_t offsetFrames, float gain, float pan = 0.0f, bool wrap = false);

// Adds `source` into the loop `dest` sample for sample from a sample offset; both share one
// channel layout (an offset into stereo must be even). Samples past the end continue at the start.
void MixLooped(std::vector<float>& dest, const std::vector<float>& source,
               std::size_t offsetSamples, float gain = 1.0f);

float PeakOf(const std::vector<float>& samples);
// Subtracts each channel's mean. Unlike a high-pass filter this keeps a loop periodic.
void RemoveDc(std::vector<float>& samples, int channels);
// Scales the buffer so its peak sits at peakDb dBFS, capped at -1 dBFS whatever is asked.
// A silent buffer stays silent.
void NormalizePeak(std::vector<float>& samples, double peakDb);
