// Sources over a device that arrives late: the window opens its sound device after the
// first frame, so a looping sound asked for in that frame must start once it is there,
// and nothing else may start late.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/headless/headless_host.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"
#include "platform/sound/audio.h"
#include "recording_audio_device.h"

namespace {

AudioSource* Source(const char* name, bool loop, bool playOnAwake) {
    auto* source = GameObject::Create(name)->AddComponent<AudioSource>();
    source->clip = AudioClip::FromSamples(name, std::vector<float>(441, 0.1f));
    source->loop = loop;
    source->playOnAwake = playOnAwake;
    return source;
}

TEST(AudioSourceTest, ALoopAskedForBeforeTheDeviceStartsWhenItArrivesAndNothingElseDoes) {
    SceneManager::RegisterScene("AudioSourceTest", [](Scene&) {
        Source("Music", /*loop=*/true, /*playOnAwake=*/true);
        Source("Jingle", /*loop=*/false, /*playOnAwake=*/true);
        Source("Paused", /*loop=*/true, /*playOnAwake=*/true);
        Source("Quiet", /*loop=*/true, /*playOnAwake=*/false);
    });
    HeadlessHost host(HeadlessHost::Options{});
    host.LoadScene("AudioSourceTest");
    host.Frame();  // every Start ran without a device
    GameObject::Find("Paused")->GetComponent<AudioSource>()->Pause();
    AudioSource* music = GameObject::Find("Music")->GetComponent<AudioSource>();
    EXPECT_TRUE(music->isPlaying());  // what a run without a device believes

    RecordingAudioDevice device;
    Audio::Install(&device);
    EXPECT_EQ(device.started, std::vector<std::string>{"Music (loop)"});
    EXPECT_TRUE(music->isPlaying());
    Audio::Install(&device);  // once started, a source is not started again
    EXPECT_EQ(device.started.size(), 1u);
    Audio::Install(nullptr);
}

// A clip made in the background reaches a source that was asked to play in the meantime:
// it starts then, unless the source was stopped or paused since.
TEST(AudioSourceTest, AClipThatArrivesLateStartsOnlyWhenStillWanted) {
    struct Case {
        const char* name;
        void (*meantime)(AudioSource&);
        bool starts;
    };
    const Case cases[] = {
        {"played on awake", [](AudioSource&) {}, true},
        {"stopped", [](AudioSource& s) { s.Stop(); }, false},
        {"paused", [](AudioSource& s) { s.Pause(); }, false},
        {"paused, then played",
         [](AudioSource& s) {
             s.Pause();
             s.Play();
         },
         true},
        {"disabled", [](AudioSource& s) { s.gameObject()->SetActive(false); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneManager::RegisterScene("LateClipTest", [](Scene&) {
            auto* source = Source("Music", /*loop=*/true, /*playOnAwake=*/true);
            source->clip = nullptr;
        });
        HeadlessHost host(HeadlessHost::Options{});
        RecordingAudioDevice device;
        Audio::Install(&device);
        host.LoadScene("LateClipTest");
        host.Frame();  // Start asked for a play without a clip
        AudioSource* music = GameObject::Find("Music")->GetComponent<AudioSource>();
        EXPECT_TRUE(device.started.empty());
        EXPECT_FALSE(music->isPlaying());
        c.meantime(*music);
        music->ClipArrived(AudioClip::FromSamples("Loop", std::vector<float>(441, 0.1f)));
        EXPECT_EQ(device.started,
                  c.starts ? std::vector<std::string>{"Loop (loop)"} : std::vector<std::string>{});
        EXPECT_EQ(music->clip->name, "Loop");
        Audio::Install(nullptr);
    }
}

}  // namespace
