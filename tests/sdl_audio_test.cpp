// The SDL2_mixer device on SDL's dummy audio driver: clips of any rate and channel count
// play, voices stop and report, the oldest voice gives way when all are busy, and sound
// files read into float samples.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/base/log.h"
#include "platform/host/sdl/mixer_library.h"
#include "platform/host/sdl/sdl_audio.h"
#include "platform/sound/audio_clip.h"
#include "tests/temp_folder.h"

namespace {

std::shared_ptr<AudioClip> Tone(const char* name, int rate, int channels, double seconds) {
    std::vector<float> s(static_cast<size_t>(rate * seconds) * channels);
    for (size_t i = 0; i < s.size(); ++i) s[i] = 0.5f * std::sin(i * 0.05f);
    return AudioClip::FromSamples(name, std::move(s), rate, channels);
}

// A 16-bit mono WAV, written by hand.
void WriteWav(const std::string& path, int rate, const std::vector<short>& samples) {
    std::ofstream f(path, std::ios::binary);
    auto u32 = [&](unsigned v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](unsigned short v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    const unsigned bytes = static_cast<unsigned>(samples.size() * 2);
    f.write("RIFF", 4);
    u32(36 + bytes);
    f.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    f.write("data", 4);
    u32(bytes);
    f.write(reinterpret_cast<const char*>(samples.data()), bytes);
}

class SdlAudioTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        device_ = SdlAudioDevice::Open();
        if (!device_) GTEST_SKIP() << "no audio device even on the dummy driver";
    }
    std::unique_ptr<SdlAudioDevice> device_;
};

TEST_F(SdlAudioTest, VoicesPlayStopAndTheOldestGivesWay) {
    auto mono = Tone("mono", 22050, 1, 2.0);
    auto stereo = Tone("stereo", 48000, 2, 2.0);
    const int a = device_->Start(mono, 0.5f, false);
    const int b = device_->Start(stereo, 1.0f, true);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    EXPECT_TRUE(device_->IsPlaying(a));
    device_->Stop(a);
    EXPECT_FALSE(device_->IsPlaying(a));
    EXPECT_TRUE(device_->IsPlaying(b));

    // Fill every voice; one more start takes the oldest (b) and b's id goes quiet.
    std::vector<int> voices;
    for (int i = 0; i < SdlAudioDevice::kVoices; ++i)
        voices.push_back(device_->Start(mono, 1, false));
    for (int v : voices) EXPECT_GT(v, 0);
    EXPECT_FALSE(device_->IsPlaying(b));
    EXPECT_TRUE(device_->IsPlaying(voices.back()));
    device_->Stop(b);  // a stale id touches nothing
    EXPECT_TRUE(device_->IsPlaying(voices.back()));

    EXPECT_EQ(device_->Start(nullptr, 1, false), -1);
    EXPECT_EQ(device_->Start(AudioClip::FromSamples("empty", {}), 1, false), -1);
}

// What a clip costs the device: the device mixes 16-bit stereo at 44.1 kHz, so a compacted
// stereo clip at that rate (the music loop) plays from its own samples; a mono one, or one in
// floats, is widened into a copy of 4 bytes a frame; a clip only the device still holds is
// let go at the next stop.
TEST_F(SdlAudioTest, CompactedStereoPlaysWithoutACopyAndGoesWithItsLastHolder) {
    int rate = 0, channels = 0;
    Uint16 format = 0;
    ASSERT_TRUE(MixerLibrary::IfLoaded()->QuerySpec(&rate, &format, &channels));
    EXPECT_EQ(rate, 44100);
    EXPECT_EQ(format, AUDIO_S16SYS);
    EXPECT_EQ(channels, 2);

    auto loop = Tone("loop", 44100, 2, 1.0);
    loop->Compact();
    const int music = device_->Start(loop, 1, true);
    ASSERT_GT(music, 0);
    EXPECT_EQ(device_->CopiedBytes(), 0u);
    struct Case {
        const char* name;
        int channels;
        bool compact;
    };
    const Case cases[] = {
        {"mono, 16-bit", 1, true}, {"mono, floats", 1, false}, {"stereo, floats", 2, false}};
    std::vector<std::shared_ptr<AudioClip>> held;
    std::size_t copied = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto clip = Tone(c.name, 44100, c.channels, 0.5);
        if (c.compact) clip->Compact();
        EXPECT_EQ(clip->Compacted(), c.compact);
        EXPECT_NEAR(clip->Seconds(), 0.5, 1e-9);
        ASSERT_GT(device_->Start(clip, 1, false), 0);
        copied += 22050 * 4;
        EXPECT_EQ(device_->CopiedBytes(), copied);
        held.push_back(clip);
    }

    std::weak_ptr<AudioClip> watch = loop;
    device_->Stop(music);
    EXPECT_FALSE(watch.expired()) << "its scene still holds it";
    loop.reset();
    device_->Stop(music);  // any later stop lets it go
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(device_->CopiedBytes(), copied) << "the held effects keep their copies";
}

TEST_F(SdlAudioTest, FilesReadIntoFloatsAndBadFilesGiveNull) {
    const auto dir = FreshTempFolder("sugarfall_audio_test");
    const std::string wav = (dir / "sugarfall_audio_test.wav").string();
    std::vector<short> tone(4410);  // 0.2 s of 441 Hz at half scale
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<short>(16384 * std::sin(i * 2 * M_PI / 50));
    WriteWav(wav, 22050, tone);
    auto clip = AudioClip::FromFile(wav);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->name, "sugarfall_audio_test");
    EXPECT_NEAR(clip->Seconds(), 0.2, 0.01);
    float peak = 0;
    for (float s : clip->samples) peak = std::max(peak, std::fabs(s));
    EXPECT_NEAR(peak, 0.5f, 0.03f);

    const std::string junk = (dir / "sugarfall_audio_junk.wav").string();
    std::ofstream(junk) << "not a sound";
    EXPECT_EQ(AudioClip::FromFile(junk), nullptr);
    EXPECT_EQ(AudioClip::FromFile((dir / "no_such_sound.ogg").string()), nullptr);
    std::filesystem::remove_all(dir);
}

// A kept clip in 16-bit: rounded to the nearest step, clamped at full scale, read back as
// floats, the floats let go.
TEST(AudioClipTest, CompactingRoundsClampsAndKeepsOnlyTheSmallForm) {
    auto clip =
        AudioClip::FromSamples("c", {0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 1.5f, -2.0f, 1e-6f}, 44100, 2);
    clip->Compact();
    ASSERT_TRUE(clip->Compacted());
    EXPECT_TRUE(clip->samples.empty());
    EXPECT_EQ(clip->samples16,
              (std::vector<std::int16_t>{0, 16384, -16384, 32767, -32767, 32767, -32767, 0}));
    EXPECT_EQ(clip->SampleCount(), 8u);
    EXPECT_NEAR(clip->Seconds(), 4.0 / 44100, 1e-12);
    const std::vector<float> back = clip->Floats();
    const float expected[] = {0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 1.0f, -1.0f, 0.0f};
    for (std::size_t i = 0; i < back.size(); ++i) {
        EXPECT_NEAR(back[i], expected[i], 0.5f / 32767) << i;
        EXPECT_EQ(back[i], clip->Sample(i));
    }
    clip->Compact();  // once is enough: nothing changes
    EXPECT_EQ(clip->SampleCount(), 8u);
}

// The mixer is a library loaded when the device opens: a machine without it, or with
// something else under its name, gets one warning and a silent game, not a crash.
TEST(MixerLibraryTest, LoadsTheMixerAndRefusesWhatIsNotIt) {
    struct Case {
        const char* what;
        std::initializer_list<const char*> names;
        bool loads;
        const char* warning;
    };
    const Case cases[] = {
        {"no such library",
         {"libsugarfall_no_such_mixer.so.0"},
         false,
         "Sound: SDL2_mixer cannot be loaded"},
        {"SDL itself, which has none of the mixer's functions",
         {"libSDL2-2.0.so.0"},
         false,
         "Sound: SDL2_mixer has no Mix_OpenAudioDevice; sounds are off"},
        {"the mixer after a missing name",
         {"libsugarfall_no_such_mixer.so.0", "libSDL2_mixer-2.0.so.0"},
         true,
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Log::ClearCapture();
        MixerLibrary table{};
        EXPECT_EQ(MixerLibrary::Load(c.names, table), c.loads);
        std::vector<std::string> warnings;
        for (const LogLine& line : Log::Captured())
            if (line.level == LogLevel::Warning) warnings.push_back(line.text);
        if (c.warning) {
            ASSERT_EQ(warnings.size(), 1u);
            EXPECT_EQ(warnings[0].rfind(c.warning, 0), 0u) << warnings[0];
        } else {
            EXPECT_TRUE(warnings.empty());
            EXPECT_NE(table.OpenAudioDevice, nullptr);
            EXPECT_NE(table.Playing, nullptr);
        }
    }
}

}  // namespace
