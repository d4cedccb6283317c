// The music loop lives while play scenes do: a play scene gets it (held in 16-bit), a restart
// keeps the same loop, the menu lets it go; with a device that is heard, a scene built at once
// does not wait for the loop: it joins the music channel when a worker has made it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/workers.h"
#include "platform/host/headless/headless_host.h"
#include "platform/sound/audio.h"
#include "prefs_sound/game_sounds.h"
#include "prefs_sound/sfx_controller.h"
#include "recording_audio_device.h"
#include "scenes/all_scenes.h"

namespace {

AudioSource* MusicChannel() {
    return SFXController::Instance ? SFXController::Instance->musicAudioSource.get() : nullptr;
}

TEST(MusicLifetimeTest, PlayScenesShareTheLoopAndTheMenuLetsItGo) {
    RegisterAllScenes();
    ReleaseGameMusic();
    HeadlessHost host(HeadlessHost::Options{});
    host.LoadScene("FreeMode");
    host.Frames(2);
    AudioSource* music = MusicChannel();
    ASSERT_NE(music, nullptr);
    ASSERT_NE(music->clip, nullptr);
    EXPECT_TRUE(music->clip->Compacted());
    EXPECT_TRUE(music->isPlaying());
    std::weak_ptr<AudioClip> loop = music->clip;

    host.LoadScene("FreeMode");  // a restart
    host.Frames(2);
    ASSERT_NE(MusicChannel(), nullptr);
    EXPECT_EQ(MusicChannel()->clip, loop.lock()) << "the same loop, not made again";

    host.LoadScene("MainMenu");
    host.Frames(2);
    EXPECT_EQ(MadeGameMusic(), nullptr);
    EXPECT_TRUE(loop.expired()) << "nothing holds the loop in the menu";

    host.LoadScene("TimeBased");
    host.Frames(2);
    ASSERT_NE(MusicChannel(), nullptr);
    ASSERT_NE(MusicChannel()->clip, nullptr) << "made again for the next game";
    EXPECT_TRUE(MusicChannel()->isPlaying());
}

TEST(MusicLifetimeTest, AHeardSceneStartsAtOnceAndTheLoopJoinsWhenMade) {
    RegisterAllScenes();
    ReleaseGameMusic();
    if (Workers::ThreadCount() == 0) GTEST_SKIP() << "no worker threads here";
    HeadlessHost host(HeadlessHost::Options{});
    RecordingAudioDevice device;
    Audio::Install(&device);  // after the host, which starts without one
    host.LoadScene("FreeMode");
    AudioSource* music = MusicChannel();
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->clip, nullptr) << "the scene woke without waiting for the loop";
    host.Frame();
    // The loop takes a good part of a second to make; the scene's first frame did not wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!MadeGameMusic() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_NE(MadeGameMusic(), nullptr);
    host.Frame();
    ASSERT_NE(music->clip, nullptr);
    EXPECT_EQ(music->clip, MadeGameMusic());
    EXPECT_EQ(std::count(device.started.begin(), device.started.end(), "music (loop)"), 1);
    Audio::Install(nullptr);
}

}  // namespace
