// The synthesiser's oscillators, filters, voices and mixing; see synth.h.
#include "prefs_sound/synth.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <numbers>

namespace {
// Computes sounds as vectors of float samples. The Render functions each build one mono voice from
// oscillators, filters or noise, shape its level over time and fade its ends; MixInto and
// MixLooped then add voices into a larger buffer. RemoveDc belongs before NormalizePeak, because
// taking out an offset moves the peak. Oscillators, filters and noise sources carry state from one
// sample to the next, so a voice makes its own and runs them in sample order. The sine table is
// the only data shared between calls.
constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr int kSineTableSize = 4096;
constexpr double kSoftAboveHz = 6000.0;

// The extra entry repeats the start of the cycle, so interpolation from the last step, 4095, can
// read entry 4096 without wrapping.
const std::array<float, kSineTableSize + 1>& SineTable() {
    static const auto table = [] {
        std::array<float, kSineTableSize + 1> t{};
        for (int i = 0; i <= kSineTableSize; ++i) {
            t[i] = static_cast<float>(std::sin(kTwoPi * i / kSineTableSize));
        }
        return t;
    }();
    return table;
}

// Residual that rounds off a unit step at phase 0 over one sample (polyBLEP).
double PolyBlep(double t, double dt) {
    if (dt <= 0.0) return 0.0;
    // Just after the step: the residual runs from -1 at t = 0 to 0 at t = dt. Added to a square
    // that has jumped to +1, it puts the middle of the jump at 0.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    // Just before the step: the residual climbs from 0 at t = 1 - dt towards +1, meeting the other
    // branch halfway up the jump.
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

// Fractional part without floor(), which is a library call on plain x86-64 builds.
double Wrap01(double x) {
    // The cast cuts towards zero, so -0.25 leaves -0.25 and the next line lifts it to 0.75. The
    // input must fit in 64 bits.
    const double f = x - static_cast<double>(static_cast<std::int64_t>(x));
    return f < 0.0 ? f + 1.0 : f;
}
}  // namespace

double NoteToHz(double midiNote) {
    // Note 69 is 440 Hz and 12 notes double it, so 81 gives 880. Fractions of a note work too.
    return 440.0 * std::pow(2.0, (midiNote - 69.0) / 12.0);
}

double DbToGain(double db) {
    return std::pow(10.0, db / 20.0);
}

std::size_t SecondsToFrames(double seconds, int sampleRate) {
    // Negative times become 0 before the cast to an unsigned type; 0.5 s at 44100 Hz is 22050
    // frames.
    return seconds <= 0.0 ? 0 : static_cast<std::size_t>(std::llround(seconds * sampleRate));
}

float SineOfCycles(double cycles) {
    const double pos = Wrap01(cycles) * kSineTableSize;
    // Wrap01 can round a tiny negative input up to exactly 1.0, which would give i = 4096 and a
    // read past the table. With the cap, frac becomes 1 and the result is the last entry.
    const int i = std::min(static_cast<int>(pos), kSineTableSize - 1);
    const double frac = pos - i;
    const auto& t = SineTable();
    return static_cast<float>(t[i] + (t[i + 1] - t[i]) * frac);
}

float Oscillator::Next() {
    const double p = phase_;
    const double dt = increment_;
    double v = 0.0;
    switch (wave_) {
        case Waveform::Sine:
            v = SineOfCycles(p);
            break;
        case Waveform::Triangle:
            // The quarter-cycle shift makes it start at 0 and rise like the sine: p = 0 gives 1 -
            // 4 * 0.25 = 0, and p = 0.25 gives 1.
            v = 1.0 - 4.0 * std::abs(Wrap01(p + 0.25) - 0.5);
            break;
        case Waveform::SoftSquare: {
            // Shifted a quarter cycle and scaled so it starts at zero like the others.
            const double q = Wrap01(p + 0.75);
            // The first residual rounds the rise at q = 0; the second, half a cycle away, rounds
            // the fall at q = 0.5.
            v = (q < 0.5 ? 1.0 : -1.0) + PolyBlep(q, dt) - PolyBlep(Wrap01(q + 0.5), dt);
            v *= 0.8;
            break;
        }
        case Waveform::SoftSaw: {
            // The half-cycle shift starts the ramp at its zero crossing and moves the jump to the
            // middle of the cycle. That jump falls, so its residual is subtracted.
            const double q = Wrap01(p + 0.5);
            v = (2.0 * q - 1.0 - PolyBlep(q, dt)) * 0.8;
            break;
        }
    }
    phase_ += increment_;
    // One subtraction is enough while the increment stays below a whole cycle per sample.
    if (phase_ >= 1.0) phase_ -= 1.0;
    return static_cast<float>(v);
}

double AdsrEnvelope::Level(double t, double held) const {
    if (t < 0.0) return 0.0;
    // The level while the note is held, with release left out. It is a separate step because the
    // release must also know the level reached at the moment of letting go.
    auto before = [this](double u) {
        if (u < attack) return attack > 0.0 ? u / attack : 1.0;
        const double d = u - attack;
        if (d < decay && decay > 0.0) {
            const double x = 1.0 - d / decay;
            // A squared curve, quick at first: with sustain 0.4, halfway through the decay gives
            // 0.4 + 0.6 * 0.25 = 0.55.
            return sustain + (1.0 - sustain) * x * x;
        }
        return sustain;
    };
    if (t < held) return before(t);
    if (release <= 0.0) return 0.0;
    const double r = 1.0 - (t - held) / release;
    // Release starts from the level actually reached, so a note let go during its attack does not
    // jump. With attack 0.1 and held 0.05 it starts at 0.5, and halfway through the release it is
    // 0.125.
    return r <= 0.0 ? 0.0 : before(held) * r * r;
}

double ExpDecay(double t, double tau) {
    return tau > 0.0 ? std::exp(-t / tau) : 1.0;
}

OnePoleFilter::OnePoleFilter(Kind kind, double cutoffHz, int sampleRate)
    : kind_(kind), sampleRate_(sampleRate) {
    SetCutoff(cutoffHz);
}

void OnePoleFilter::SetCutoff(double hz) {
    const double nyquist = 0.5 * sampleRate_;
    // A cutoff of 0 becomes 1 Hz, so a filter can be constructed even for a voice that leaves it
    // unused. The top limit stays just below half the sample rate.
    hz = std::clamp(hz, 1.0, nyquist * 0.98);
    coefficient_ = 1.0 - std::exp(-kTwoPi * hz / sampleRate_);
}

float OnePoleFilter::Process(float x) {
    // state_ follows the low frequencies for both kinds; the high-pass output is whatever is left
    // after subtracting it.
    state_ += coefficient_ * (x - state_);
    return static_cast<float>(kind_ == Kind::LowPass ? state_ : x - state_);
}

float NoiseSource::Next() {
    // xorshift32: cheap and good enough for hiss.
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    // Xorshift never leaves a state of zero, so the state must start nonzero. The scaling maps the
    // 32-bit range onto -1 to 1.
    return static_cast<float>(state_ * (2.0 / 4294967295.0) - 1.0);
}

std::vector<float> RenderTone(const ToneNote& note, int sampleRate) {
    const double length = note.envelope.Length(note.held);
    std::vector<float> out(SecondsToFrames(length, sampleRate));
    Oscillator osc(note.wave, sampleRate);
    OnePoleFilter lp1(OnePoleFilter::Kind::LowPass, note.lowPassHz, sampleRate);
    OnePoleFilter lp2(OnePoleFilter::Kind::LowPass, note.lowPassHz, sampleRate);
    const bool sweep = note.endHz > 0.0 && note.endHz != note.hz;
    const double sweepTime = note.sweepSeconds > 0.0 ? note.sweepSeconds : length;
    // Working in logarithms makes the pitch glide by equal musical intervals: a sweep from 200 to
    // 800 Hz passes 400 at its midpoint, not 500. The ratio uses the undetuned pitches, so
    // detuning shifts the whole sweep alike.
    const double logRatio = sweep ? std::log(note.endHz / note.hz) : 0.0;
    const double baseHz = note.hz * std::pow(2.0, note.detuneCents / 1200.0);
    // The decay as a factor per sample, which multiplies up to 1/e after decayTau seconds. Zero
    // switches it off.
    const double fall = note.decayTau > 0.0 ? std::exp(-1.0 / (note.decayTau * sampleRate)) : 1.0;
    // Pitch and envelope move at a control rate of one value per block; the envelope is
    // interpolated across the block, so it stays smooth.
    constexpr std::size_t kBlock = 16;
    double decay = 1.0;
    double level = note.envelope.Level(0.0, note.held);
    for (std::size_t begin = 0; begin < out.size(); begin += kBlock) {
        const std::size_t end = std::min(out.size(), begin + kBlock);
        const double t = static_cast<double>(begin) / sampleRate;
        double hz = baseHz;
        // The cap holds the end pitch once the sweep is over.
        if (sweep) hz *= std::exp(logRatio * std::min(1.0, t / sweepTime));
        if (note.vibratoHz > 0.0) {
            hz *= std::pow(2.0, note.vibratoCents / 1200.0 * SineOfCycles(note.vibratoHz * t));
        }
        osc.SetFrequency(hz);
        const double nextLevel =
            note.envelope.Level(static_cast<double>(end) / sampleRate, note.held);
        // The last block may be shorter, for example 4 samples out of 20, so the step divides by
        // the real length, which is never 0 inside this loop.
        const double step = (nextLevel - level) / static_cast<double>(end - begin);
        for (std::size_t i = begin; i < end; ++i) {
            float v = osc.Next();
            // Zero means no filter. Without this test the 1 Hz minimum cutoff would all but mute
            // the tone.
            if (note.lowPassHz > 0.0) v = lp2.Process(lp1.Process(v));
            out[i] = static_cast<float>(v * level * decay);
            level += step;
            decay *= fall;
        }
        // Drops the rounding error gathered by the repeated additions.
        level = nextLevel;
    }
    ApplyFades(out, 0.002, 0.005, sampleRate);
    return out;
}

std::vector<float> RenderPluck(const PluckNote& note, int sampleRate) {
    std::vector<float> out(SecondsToFrames(note.seconds, sampleRate));
    if (out.empty() || note.hz <= 0.0) return out;
    // Loop delay = line length + half a sample (averager) + the all-pass's fraction.
    const double period = sampleRate / note.hz;
    // The delay line sets the pitch. At 440 Hz and 44100 Hz the period is 100.227 samples: 99 in
    // the line, 0.5 from the averager and 0.727 left for the all-pass.
    int lineLength = static_cast<int>(std::floor(period - 0.5));
    double frac = period - 0.5 - lineLength;
    if (frac < 0.1 && lineLength > 2) {
        --lineLength;
        frac += 1.0;
    }
    lineLength = std::max(lineLength, 2);
    const double apCoefficient = (1.0 - frac) / (1.0 + frac);
    // The string passes the loop hz times a second, so after ringSeconds this gain has multiplied
    // up to 0.001, or -60 dB. At 440 Hz and 2 s it is about 0.992 per pass. The averager takes a
    // little more from the high overtones.
    const double loopGain = std::pow(10.0, -3.0 / (std::max(note.ringSeconds, 0.01) * note.hz));

    // Excitation: low-passed noise without DC, so the string rings without an offset.
    std::vector<double> line(lineLength);
    NoiseSource noise(note.seed);
    const double brightness = std::clamp(note.brightness, 0.0, 1.0);
    const double shapeHz = note.hz * (1.5 + 14.0 * brightness);
    OnePoleFilter shape1(OnePoleFilter::Kind::LowPass, shapeHz, sampleRate);
    OnePoleFilter shape2(OnePoleFilter::Kind::LowPass, shapeHz, sampleRate);
    // Runs the filters for one line length first, so their start from zero does not end up in the
    // string.
    for (int warm = 0; warm < lineLength; ++warm) shape2.Process(shape1.Process(noise.Next()));
    double mean = 0.0;
    for (double& s : line) {
        s = shape2.Process(shape1.Process(noise.Next()));
        mean += s;
    }
    mean /= lineLength;
    // The tiny floor avoids dividing by zero if the line holds only silence.
    double peak = 1e-9;
    for (double& s : line) {
        s -= mean;
        peak = std::max(peak, std::abs(s));
    }
    for (double& s : line) s /= peak;

    int index = 0;
    double previous = 0.0, apIn = 0.0, apOut = 0.0;
    for (float& o : out) {
        // The old sample is heard first, then replaced by its averaged, delayed and damped
        // version, which comes round again one period later.
        const double current = line[index];
        o = static_cast<float>(current);
        const double averaged = 0.5 * (current + previous);
        previous = current;
        // Needs the previous input and output of the all-pass, so apIn may only be updated after
        // this line.
        apOut = apCoefficient * (averaged - apOut) + apIn;
        apIn = averaged;
        line[index] = loopGain * apOut;
        index = index + 1 == lineLength ? 0 : index + 1;
    }
    ApplyFades(out, 0.001, std::min(0.08, note.seconds * 0.3), sampleRate);
    return out;
}

std::vector<MalletPartial> MarimbaPartials(double tau) {
    // A tuned bar: the overtones sit near 4x and 10x and die much sooner than the note.
    return {{1.0, 1.0, tau}, {3.93, 0.22, tau * 0.22}, {9.2, 0.06, tau * 0.07}};
}

std::vector<MalletPartial> GlassPartials(double tau) {
    return {
        {1.0, 1.0, tau}, {2.0, 0.25, tau * 0.6}, {2.76, 0.18, tau * 0.3}, {5.40, 0.07, tau * 0.12}};
}

std::vector<float> RenderMallet(const MalletNote& note, int sampleRate) {
    std::vector<float> out(SecondsToFrames(note.seconds, sampleRate));
    const double nyquistGuard = 0.45 * sampleRate;
    const double dt = 1.0 / sampleRate;
    for (const MalletPartial& p : note.partials) {
        const double hz = note.hz * p.ratio;
        // Partials near or above half the sample rate would fold back as false tones; at 44100 Hz
        // the limit is 19845 Hz.
        if (hz >= nyquistGuard || p.gain == 0.0) continue;
        // Partials far up are tamed, so high notes sparkle without turning shrill.
        const double soften = hz > kSoftAboveHz ? (kSoftAboveHz / hz) * (kSoftAboveHz / hz) : 1.0;
        // Per-sample decay factor instead of exp() for every sample.
        const double fall = std::exp(-dt / std::max(p.tau, 1e-4));
        // A partial at 12000 Hz keeps (6000 / 12000) squared, a quarter of its gain.
        double level = p.gain * soften;
        double phase = 0.0;
        for (std::size_t i = 0; i < out.size(); ++i) {
            double f = hz;
            const double t = i * dt;
            // The strike starts bendCents off pitch and settles with a 12 ms time constant. By 0.1
            // s only about 0.02% of the bend is left, so the costly pow() is skipped.
            if (note.bendCents != 0.0 && t < 0.1) {
                f *= std::pow(2.0, note.bendCents / 1200.0 * std::exp(-t / 0.012));
            }
            out[i] += static_cast<float>(level * SineOfCycles(phase));
            phase += f * dt;
            if (phase >= 1.0) phase -= 1.0;
            level *= fall;
            // Ends this partial only; the samples after it still take the other partials.
            if (level < 1e-6) break;
        }
    }
    if (note.strikeNoise > 0.0) {
        NoiseSource noise(note.seed);
        OnePoleFilter lp(OnePoleFilter::Kind::LowPass, std::min(note.hz * 3.0, 9000.0), sampleRate);
        OnePoleFilter hp(OnePoleFilter::Kind::HighPass, note.hz * 0.5, sampleRate);
        // The noise fades with a 4 ms time constant, so 30 ms covers practically all of it.
        const std::size_t n = std::min(out.size(), SecondsToFrames(0.03, sampleRate));
        for (std::size_t i = 0; i < n; ++i) {
            const double env = ExpDecay(i * dt, 0.004);
            out[i] +=
                static_cast<float>(note.strikeNoise * env * hp.Process(lp.Process(noise.Next())));
        }
    }
    ApplyFades(out, 0.001, std::min(0.2, note.seconds * 0.25), sampleRate);
    return out;
}

std::vector<float> RenderNoise(const NoiseNote& note, int sampleRate) {
    const double length = note.envelope.Length(note.held);
    std::vector<float> out(SecondsToFrames(length, sampleRate));
    NoiseSource noise(note.seed);
    const bool lowPass = note.lowPassStartHz > 0.0;
    const bool highPass = note.highPassStartHz > 0.0;
    // Without an end cutoff the start value is used, which makes the ratio below 1 and the cutoff
    // constant.
    const double lowEnd = note.lowPassEndHz > 0.0 ? note.lowPassEndHz : note.lowPassStartHz;
    const double highEnd = note.highPassEndHz > 0.0 ? note.highPassEndHz : note.highPassStartHz;
    OnePoleFilter lp1(OnePoleFilter::Kind::LowPass, note.lowPassStartHz, sampleRate);
    OnePoleFilter lp2(OnePoleFilter::Kind::LowPass, note.lowPassStartHz, sampleRate);
    OnePoleFilter hp1(OnePoleFilter::Kind::HighPass, note.highPassStartHz, sampleRate);
    OnePoleFilter hp2(OnePoleFilter::Kind::HighPass, note.highPassStartHz, sampleRate);
    constexpr std::size_t kCutoffStep = 16;  // cutoffs move slowly; spare the exp() calls
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        if (i % kCutoffStep == 0 && length > 0.0) {
            const double x = t / length;
            if (lowPass) {
                // The cutoff moves by equal ratios: from 8000 to 500 Hz it is at 2000 halfway
                // through.
                const double hz = note.lowPassStartHz * std::pow(lowEnd / note.lowPassStartHz, x);
                lp1.SetCutoff(hz);
                lp2.SetCutoff(hz);
            }
            if (highPass) {
                const double hz =
                    note.highPassStartHz * std::pow(highEnd / note.highPassStartHz, x);
                hp1.SetCutoff(hz);
                hp2.SetCutoff(hz);
            }
        }
        float v = noise.Next();
        if (lowPass) v = lp2.Process(lp1.Process(v));
        if (highPass) v = hp2.Process(hp1.Process(v));
        out[i] = static_cast<float>(v * note.envelope.Level(t, note.held));
    }
    ApplyFades(out, 0.002, 0.005, sampleRate);
    return out;
}

void ApplyFades(std::vector<float>& mono, double fadeInSeconds, double fadeOutSeconds,
                int sampleRate) {
    const std::size_t n = mono.size();
    if (n == 0) return;
    const std::size_t in =
        std::min(n, std::max<std::size_t>(SecondsToFrames(fadeInSeconds, sampleRate), 2));
    const std::size_t out =
        std::min(n, std::max<std::size_t>(SecondsToFrames(fadeOutSeconds, sampleRate), 2));
    // The ramps reach exactly zero at the first and last sample.
    for (std::size_t i = 0; i < in; ++i) {
        // A raised cosine, 0.5 at its middle, with no corner at either end. In a voice shorter
        // than both ramps together, they overlap and their gains multiply.
        mono[i] *= static_cast<float>(0.5 - 0.5 * std::cos(std::numbers::pi * i / (in - 1)));
    }
    for (std::size_t i = 0; i < out; ++i) {
        mono[n - 1 - i] *=
            static_cast<float>(0.5 - 0.5 * std::cos(std::numbers::pi * i / (out - 1)));
    }
}

void MixInto(std::vector<float>& dest, int destChannels, const std::vector<float>& voice,
             std::size_t offsetFrames, float gain, float pan, bool wrap) {
    assert(destChannels == 1 || destChannels == 2);
    if (voice.empty()) return;
    const std::size_t channels = destChannels == 2 ? 2 : 1;
    float gains[2] = {gain, gain};
    if (channels == 2) {
        // Pan becomes an angle from 0 to a quarter turn, which keeps the combined power steady. At
        // the centre both gains equal gain; hard left gives 1.414 times gain on the left and 0 on
        // the right.
        const double angle = (std::clamp(pan, -1.0f, 1.0f) + 1.0) * std::numbers::pi / 4.0;
        gains[0] = static_cast<float>(gain * std::cos(angle) * std::numbers::sqrt2);
        gains[1] = static_cast<float>(gain * std::sin(angle) * std::numbers::sqrt2);
    }
    std::size_t frames = dest.size() / channels;
    // Without wrap the buffer grows to hold the whole voice; with wrap its length is fixed and the
    // tail carries on at the start.
    if (!wrap && offsetFrames + voice.size() > frames) {
        frames = offsetFrames + voice.size();
        dest.resize(frames * channels, 0.0f);
    }
    if (frames == 0) return;
    std::size_t frame = offsetFrames % frames;
    // Contiguous runs up to the loop's end, so the inner loops stay simple and vectorise.
    for (std::size_t i = 0; i < voice.size(); frame = 0) {
        const std::size_t run = std::min(voice.size() - i, frames - frame);
        const float* src = voice.data() + i;
        float* d = dest.data() + frame * channels;
        if (channels == 1) {
            for (std::size_t k = 0; k < run; ++k) d[k] += src[k] * gains[0];
        } else {
            for (std::size_t k = 0; k < run; ++k) {
                d[2 * k] += src[k] * gains[0];
                d[2 * k + 1] += src[k] * gains[1];
            }
        }
        i += run;
    }
}

void MixLooped(std::vector<float>& dest, const std::vector<float>& source,
               std::size_t offsetSamples, float gain) {
    if (dest.empty()) return;
    // The offset counts samples, not frames, so for interleaved stereo it must be even or left and
    // right swap.
    std::size_t at = offsetSamples % dest.size();
    for (std::size_t i = 0; i < source.size(); at = 0) {
        const std::size_t run = std::min(source.size() - i, dest.size() - at);
        float* d = dest.data() + at;
        const float* src = source.data() + i;
        for (std::size_t k = 0; k < run; ++k) d[k] += src[k] * gain;
        i += run;
    }
}

float PeakOf(const std::vector<float>& samples) {
    float peak = 0.0f;
    for (float s : samples) peak = std::max(peak, std::abs(s));
    return peak;
}

void RemoveDc(std::vector<float>& samples, int channels) {
    if (channels <= 0 || samples.empty()) return;
    const std::size_t frames = samples.size() / channels;
    for (int c = 0; c < channels; ++c) {
        // Summed in double, since a long clip would lose precision in float. Each channel gets its
        // own mean.
        double sum = 0.0;
        for (std::size_t f = 0; f < frames; ++f) sum += samples[f * channels + c];
        const float mean = static_cast<float>(sum / frames);
        for (std::size_t f = 0; f < frames; ++f) samples[f * channels + c] -= mean;
    }
}

void NormalizePeak(std::vector<float>& samples, double peakDb) {
    const float peak = PeakOf(samples);
    // Silence has no peak to scale from, and an infinite peak would give a gain of 0; both leave
    // the buffer as it is.
    if (!(peak > 0.0f) || !std::isfinite(peak)) return;
    // The target never exceeds -1 dB, so asking for 0 still gives about 0.891. Quiet input is
    // raised as well: a peak of 0.25 with a target of -6 dB is scaled by about 2.
    const double target = DbToGain(std::min(peakDb, -1.0));
    const double gain = target / peak;
    const float limit = static_cast<float>(target);
    // The clamp only trims float rounding, so the cap holds to the last bit.
    for (float& s : samples) s = std::clamp(static_cast<float>(s * gain), -limit, limit);
}
