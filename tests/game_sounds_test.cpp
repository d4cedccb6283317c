// Tests for the synthesiser and the game's synthesised sounds: pitch, levels, clean note
// edges and a seamless music loop.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "prefs_sound/game_sounds.h"
#include "prefs_sound/synth.h"

namespace {
// Fundamental by normalised autocorrelation over [from, to) seconds: the shortest lag whose
// peak comes close to the best one, so an overtone-rich note is not read an octave low.
double EstimateHz(const std::vector<float>& mono, int rate, double from, double to) {
    // The window is clamped to the samples there are, so a `to` beyond the end of the clip just
    // shortens it.
    const std::size_t begin = static_cast<std::size_t>(from * rate);
    const std::size_t end = std::min(mono.size(), static_cast<std::size_t>(to * rate));
    // These lags bound the search to about 60 to 4000 Hz. At 44100 samples a second they are 11
    // and 735 samples.
    const int minLag = rate / 4000;
    const int maxLag = rate / 60;
    // A window of two longest lags or less is too short to judge. At 44100 Hz that is 1470
    // samples, a thirtieth of a second, and the caller gets 0.
    if (end <= begin + maxLag * 2) return 0.0;
    const std::size_t n = end - begin - maxLag;
    std::vector<double> r(maxLag + 2, 0.0);
    for (int lag = minLag; lag <= maxLag + 1; ++lag) {
        double xy = 0, xx = 0, yy = 0;
        for (std::size_t i = begin; i < begin + n; ++i) {
            xy += double(mono[i]) * mono[i + lag];
            xx += double(mono[i]) * mono[i];
            yy += double(mono[i + lag]) * mono[i + lag];
        }
        // Dividing by the energy of both stretches keeps the score between -1 and 1 whatever the
        // loudness, so a decaying note can score as well at a long lag as at a short one. A silent
        // stretch scores 0 instead of dividing by zero.
        r[lag] = xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0.0;
    }
    // The search starts one past minLag because the peak test below also needs the score to the
    // left of the lag it looks at.
    double best = 0.0;
    for (int lag = minLag + 1; lag <= maxLag; ++lag) best = std::max(best, r[lag]);
    for (int lag = minLag + 1; lag <= maxLag; ++lag) {
        // A periodic note peaks again at multiples of its period: 441 Hz at 44100 scores high at
        // lags 100, 200 and 300. Taking the first local peak within 10% of the best gives 100,
        // even when 200 happens to score slightly higher.
        if (r[lag] >= 0.9 * best && r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1]) {
            const double a = r[lag - 1], b = r[lag], c = r[lag + 1];
            const double denom = a - 2 * b + c;
            // The top of a parabola through the three scores places the peak between whole lags.
            // Scores 0.8, 1.0 and 0.9 give 0.5 * -0.1 / -0.3, a shift of 0.17 samples. Near 1760
            // Hz the period is about 25 samples, where one whole step is some 68 cents, far
            // coarser than the 10 cents tested for.
            const double shift = denom != 0.0 ? 0.5 * (a - c) / denom : 0.0;
            return rate / (lag + shift);
        }
    }
    return 0.0;
}

// Samples are interleaved by frame, so channel 1 of a stereo clip is samples 1, 3, 5 and so on.
std::vector<float> ChannelOf(const AudioClip& clip, int channel) {
    std::vector<float> out;
    for (std::size_t i = channel; i < clip.SampleCount(); i += clip.channels) {
        out.push_back(clip.Sample(i));
    }
    return out;
}

// Signed distance in pitch, positive when hz is the higher one: an octave is 1200 and a 3:2 fifth
// about 702. An estimate of 0 Hz comes out as minus infinity, which fails whatever tolerance the
// caller sets.
double Cents(double hz, double reference) {
    return 1200.0 * std::log2(hz / reference);
}

// The clip pointer is borrowed from the GameSounds it was read from and must not outlive it.
struct NamedClip {
    std::string name;
    const AudioClip* clip;
};

// Pairs the effects with names for the failure traces. A missing clip stays in the list as a null
// pointer, so the test that walks it can say which one is absent.
std::vector<NamedClip> Effects(const GameSounds& s) {
    std::vector<NamedClip> all;
    for (int tier = 0; tier < 10; ++tier) {
        all.push_back({"merge[" + std::to_string(tier) + "]", s.merge[tier].get()});
    }
    // Holding the addresses of the shared pointers avoids copying them, so no reference count
    // changes.
    const std::pair<const char*, const std::shared_ptr<AudioClip>*> named[] = {
        {"click", &s.click},
        {"clickBack", &s.clickBack},
        {"ballRelease", &s.ballRelease},
        {"groundHit", &s.groundHit},
        {"addCandy", &s.addCandy},
        {"usePowerUp", &s.usePowerUp},
        {"powerUp1Consumed", &s.powerUp1Consumed},
        {"powerUp2Consumed", &s.powerUp2Consumed},
        {"powerUp3Consumed", &s.powerUp3Consumed},
        {"gameComplete", &s.gameComplete},
        {"highScore", &s.highScore},
    };
    for (const auto& [name, clip] : named) all.push_back({name, clip->get()});
    return all;
}

// About 0.891 of full scale.
const double kMinusOneDbfs = DbToGain(-1.0);
}  // namespace

TEST(SynthVoiceTest, VoicesSoundAtTheirPitchAndStartAndEndSilent) {
    // The frequency sits beside its renderer so that one number both drives the voice and serves
    // as the reference for the measured pitch.
    struct Case {
        const char* name;
        double hz;
        std::function<std::vector<float>(double)> render;
    };
    // The inner lambda takes the wave by value because it runs long after the outer call, and its
    // parameter, are gone.
    auto tone = [](Waveform wave) {
        return [wave](double hz) {
            return RenderTone({.wave = wave,
                               .hz = hz,
                               .held = 0.3,
                               .envelope = {.attack = 0.01, .release = 0.05}});
        };
    };
    auto pluck = [](double hz) { return RenderPluck({.hz = hz, .seconds = 0.4}); };
    const Case cases[] = {
        {"sine", 440.0, tone(Waveform::Sine)},
        {"triangle", 330.0, tone(Waveform::Triangle)},
        {"soft square", 220.0, tone(Waveform::SoftSquare)},
        {"soft saw", 261.63, tone(Waveform::SoftSaw)},
        {"low-passed saw", 110.0,
         [](double hz) {
             // The 400 Hz cutoff lies above the 110 Hz fundamental, so filtering the overtones
             // must leave the measured pitch where it was.
             return RenderTone(
                 {.wave = Waveform::SoftSaw, .hz = hz, .held = 0.3, .lowPassHz = 400.0});
         }},
        {"pluck C5", 523.25, pluck},
        // High strings go sharp by up to a semitone unless the loop is tuned finely.
        {"pluck A6", 1760.0, pluck},
        {"pluck G6", 1567.98, pluck},
        {"marimba", 392.0,
         [](double hz) {
             // The bend is seven times the 10-cent tolerance, so this case passes only if it has
             // all but gone within the measured stretch.
             return RenderMallet(
                 {.hz = hz, .seconds = 0.4, .partials = MarimbaPartials(0.2), .bendCents = -70.0});
         }},
        {"glass", 1046.5,
         [](double hz) {
             return RenderMallet({.hz = hz, .seconds = 0.4, .partials = GlassPartials(0.2)});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<float> voice = c.render(c.hz);
        // Also keeps front() and back() below from being called on an empty buffer.
        ASSERT_GT(voice.size(), 1000u);
        // The stretch from 0.05 to 0.25 s lies past the 0.01 s attack of the plain tones and ends
        // before their 0.3 s hold does.
        EXPECT_NEAR(Cents(EstimateHz(voice, kSynthRate, 0.05, 0.25), c.hz), 0.0, 10.0);
        EXPECT_EQ(voice.front(), 0.0f);
        EXPECT_EQ(voice.back(), 0.0f);
    }
}

TEST(SynthVoiceTest, NormalizePeakHitsTheTargetButNeverExceedsMinusOneDbfs) {
    const struct {
        // Requests above -1 dB are cut back to it, so 0 and 6 both expect -1; lower ones are met
        // as asked.
        double requested, expected;
    } cases[] = {{-3.0, -3.0}, {-12.0, -12.0}, {-1.0, -1.0}, {0.0, -1.0}, {6.0, -1.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.requested);
        std::vector<float> buffer = RenderTone({.hz = 300.0, .held = 0.1});
        for (float& s : buffer) s *= 3.7f;  // well over full scale
        NormalizePeak(buffer, c.requested);
        EXPECT_NEAR(PeakOf(buffer), DbToGain(c.expected), 1e-4);
        // The limit is rounded to float like the samples. Three of the cases land right on it,
        // where a comparison with the double could fail by the rounding alone.
        EXPECT_LE(PeakOf(buffer), static_cast<float>(kMinusOneDbfs));
    }
    // Silence has no peak to scale from. Scaling by a zero peak would yield NaN, which equals
    // nothing and so would fail the exact comparison.
    std::vector<float> silence(100, 0.0f);
    NormalizePeak(silence, -3.0);
    EXPECT_EQ(silence, std::vector<float>(100, 0.0f));
}

TEST(SynthVoiceTest, MixingIntoALoopWrapsTheTailToTheStart) {
    const std::vector<float> voice = {1.0f, 2.0f, 3.0f, 4.0f};
    std::vector<float> loop(2 * 10, 0.0f);  // ten stereo frames
    // Four mono samples start at frame 8 of 10, so two land at the end and two wrap to frames 0
    // and 1, at half gain in both channels.
    MixInto(loop, 2, voice, 8, 0.5f, 0.0f, true);
    ASSERT_EQ(loop.size(), 20u);
    const float centre = 0.5f;  // constant-power pan at the centre keeps unity per side
    const int frames[4] = {8, 9, 0, 1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(loop[2 * frames[i]], voice[i] * centre) << "frame " << frames[i];
        EXPECT_FLOAT_EQ(loop[2 * frames[i] + 1], voice[i] * centre) << "frame " << frames[i];
    }
    // Frame 2 is the first one past the wrapped tail.
    EXPECT_EQ(loop[2 * 2], 0.0f);

    std::vector<float> looped(6, 0.0f);
    MixLooped(looped, voice, 4, 2.0f);
    // From index 4 at gain 2, the samples 1 and 2 become 2 and 4 at the end, then 3 and 4 wrap
    // round as 6 and 8.
    EXPECT_EQ(looped, (std::vector<float>{6.0f, 8.0f, 0.0f, 0.0f, 2.0f, 4.0f}));

    std::vector<float> effect(3, 0.0f);  // without wrap the buffer grows to fit
    // Starting at 2, four samples need a length of 6, so the three-sample buffer has to double.
    MixInto(effect, 1, voice, 2, 1.0f);
    EXPECT_EQ(effect, (std::vector<float>{0.0f, 0.0f, 1.0f, 2.0f, 3.0f, 4.0f}));
}

TEST(SynthVoiceTest, PanSendsAVoiceToOneSide) {
    const std::vector<float> voice = {1.0f};
    std::vector<float> left(2, 0.0f), right(2, 0.0f);
    MixInto(left, 2, voice, 0, 1.0f, -1.0f, true);
    MixInto(right, 2, voice, 0, 1.0f, 1.0f, true);
    // With unity per side at the centre, constant power puts the whole voice on one side at more
    // than unity, ideally the square root of 2.
    EXPECT_GT(left[0], 1.0f);
    EXPECT_NEAR(left[1], 0.0f, 1e-6);
    EXPECT_NEAR(right[0], 0.0f, 1e-6);
    EXPECT_GT(right[1], 1.0f);
}

TEST(GameSoundsTest, EveryEffectIsAudibleCleanAndBelowMinusOneDbfs) {
    const GameSounds& sounds = GetGameSounds();
    EXPECT_EQ(&sounds, &GetGameSounds()) << "synthesised once and shared";
    for (const NamedClip& named : Effects(sounds)) {
        SCOPED_TRACE(named.name);
        ASSERT_NE(named.clip, nullptr);
        const AudioClip& clip = *named.clip;
        EXPECT_TRUE(clip.Compacted()) << "held in 16-bit samples";
        const std::vector<float> samples = clip.Floats();
        EXPECT_EQ(clip.sampleRate, 44100);
        EXPECT_EQ(clip.channels, 1);
        ASSERT_GT(samples.size(), 1000u);
        EXPECT_LT(clip.Seconds(), 3.0);
        double sum = 0.0;
        bool finite = true;
        for (float s : samples) {
            finite = finite && std::isfinite(s);
            sum += s;
        }
        // Asserted before the level checks, whose comparisons mean nothing once a sample is NaN.
        ASSERT_TRUE(finite);
        const float peak = PeakOf(samples);
        EXPECT_LE(peak, kMinusOneDbfs);
        EXPECT_GT(peak, DbToGain(-20.0)) << "too quiet to be heard over the music";
        EXPECT_LT(std::abs(sum / samples.size()), 1e-3) << "DC offset";
        // Faded at both ends: no click when the clip starts or is cut off at its end.
        EXPECT_LT(std::abs(samples.front()), 1e-3);
        EXPECT_LT(std::abs(samples.back()), 1e-3);
        // The neighbours of the end samples get a looser limit: the fade may already be under way
        // there, but not as a jump.
        EXPECT_LT(std::abs(samples[1]), 0.05);
        EXPECT_LT(std::abs(samples[samples.size() - 2]), 0.05);
    }
}

TEST(GameSoundsTest, MergesClimbTheMajorPentatonicScaleFromC5) {
    const GameSounds& sounds = GetGameSounds();
    // MIDI notes C, D, E, G, A from C5 (72) up to A6 (93).
    const int expectedMidi[10] = {72, 74, 76, 79, 81, 84, 86, 88, 91, 93};
    double previous = 0.0;
    for (int tier = 0; tier < 10; ++tier) {
        SCOPED_TRACE("tier " + std::to_string(tier));
        const double hz = EstimateHz(sounds.merge[tier]->Floats(), 44100, 0.02, 0.15);
        EXPECT_GT(hz, previous);
        // Neighbouring notes are at least 200 cents apart, so 30 cents cannot let a wrong one
        // through.
        EXPECT_NEAR(Cents(hz, NoteToHz(expectedMidi[tier])), 0.0, 30.0) << hz << " Hz";
        previous = hz;
    }
}

TEST(GameSoundsTest, BackClickIsAFifthBelowClick) {
    const GameSounds& sounds = GetGameSounds();
    // The 38 ms window is about 1676 samples, just over the 1470 that EstimateHz needs, so
    // narrowing it much would make the estimate 0.
    const double click = EstimateHz(sounds.click->Floats(), 44100, 0.002, 0.04);
    const double back = EstimateHz(sounds.clickBack->Floats(), 44100, 0.002, 0.04);
    EXPECT_NEAR(Cents(click, back), 702.0, 30.0) << click << " Hz vs " << back << " Hz";
}

TEST(GameSoundsTest, MusicIsALongStereoLoopWithoutASeam) {
    // The loop as the game holds and plays it: 16-bit, repeated by the mixer as it is.
    const std::shared_ptr<AudioClip> held = GameMusic();
    // `held` keeps the clip alive for as long as this reference is used.
    const AudioClip& music = *held;
    EXPECT_TRUE(music.Compacted());
    EXPECT_EQ(music.sampleRate, 44100);
    ASSERT_EQ(music.channels, 2);
    EXPECT_GE(music.Seconds(), 30.0);
    // Whole frames, so that both channels come out equally long.
    ASSERT_EQ(music.SampleCount() % 2, 0u);
    const float peak = PeakOf(music.Floats());
    EXPECT_LE(peak, DbToGain(-5.0)) << "the music sits below the effects";
    EXPECT_GT(peak, DbToGain(-12.0));

    for (int channel = 0; channel < 2; ++channel) {
        SCOPED_TRACE("channel " + std::to_string(channel));
        const std::vector<float> x = ChannelOf(music, channel);
        const std::size_t n = x.size();
        // Read as a loop: the sample after the last one is the first.
        auto at = [&](std::size_t i) { return double(x[i % n]); };
        double stepSquares = 0.0, bendSquares = 0.0;
        bool finite = true;
        for (std::size_t i = 1; i < n; ++i) {
            finite = finite && std::isfinite(x[i]);
            stepSquares += (at(i) - at(i - 1)) * (at(i) - at(i - 1));
            // The second difference is 0 along a straight line and large at a corner: 1, 2, 3
            // gives 0, while 0, 0, 1 gives 1.
            const double bend = at(i + 1) - 2 * at(i) + at(i - 1);
            bendSquares += bend * bend;
        }
        ASSERT_TRUE(finite);
        const double stepRms = std::sqrt(stepSquares / (n - 1));
        const double bendRms = std::sqrt(bendSquares / (n - 1));
        // Playing the loop again goes from the last sample to the first: that step must look
        // like any other step of the music, not a jump.
        EXPECT_LT(std::abs(at(0) - at(n - 1)), 3.0 * stepRms);
        // A cut-off note leaves a kink even when the jump is small: the second difference
        // across the seam spikes on both sides of it.
        EXPECT_LT(std::abs(at(0) - 2 * at(n - 1) + at(n - 2)), bendRms);
        EXPECT_LT(std::abs(at(1) - 2 * at(0) + at(n - 1)), bendRms);
        // Every second of the loop has music in it, right up to the loop point (no part
        // missing or cut short, no fade to silence hiding the seam).
        std::vector<std::size_t> starts;
        for (std::size_t start = 0; start + 44100 <= x.size(); start += 44100)
            starts.push_back(start);
        // The last window is anchored to the end, because whole seconds can leave a remainder: a
        // loop of 30.5 s gets windows from 0 to 29 s and one more at 29.5 s.
        starts.push_back(x.size() - 44100);
        for (std::size_t start : starts) {
            double squares = 0.0;
            for (std::size_t i = start; i < start + 44100; ++i) squares += double(x[i]) * x[i];
            EXPECT_GT(std::sqrt(squares / 44100), DbToGain(-40.0)) << "from frame " << start;
        }
        // The last tenth is measured by itself because a full second would hide its loss: a level
        // of 0.1 with the final 0.1 s silent still averages about 0.095.
        double tail = 0.0;
        for (std::size_t i = x.size() - 4410; i < x.size(); ++i) tail += double(x[i]) * x[i];
        EXPECT_GT(std::sqrt(tail / 4410), DbToGain(-40.0)) << "last 0.1 s";
    }
}
