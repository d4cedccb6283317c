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

namespace {

class RecordingDevice : public AudioDevice {
  public:
    std::vector<std::string> started;
    int Start(const std::shared_ptr<AudioClip>& clip, float, bool loop) override {
        started.push_back(clip->name + (loop ? " (loop)" : ""));
        return static_cast<int>(started.size());
    }
    void Stop(int) override {}
    void Pause(int) override {}
    void Resume(int) override {}
    void SetVolume(int, float) override {}
    bool IsPlaying(int) const override { return true; }
};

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

    RecordingDevice device;
    Audio::Install(&device);
    EXPECT_EQ(device.started, std::vector<std::string>{"Music (loop)"});
    EXPECT_TRUE(music->isPlaying());
    Audio::Install(&device);  // once started, a source is not started again
    EXPECT_EQ(device.started.size(), 1u);
    Audio::Install(nullptr);
}

}  // namespace
