// An audio device for tests that plays nothing and notes what it was asked to start: a
// clip's name, with " (loop)" after a looped one.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/sound/audio.h"

class RecordingAudioDevice : public AudioDevice {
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
