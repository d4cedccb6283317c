// A sound in memory: interleaved float samples in -1..1, made in code or read from a file.
#pragma once

#include <memory>
#include <string>
#include <vector>

struct AudioClip {
    std::string name;
    int sampleRate = 44100;
    int channels = 1;  // 1 mono, 2 stereo (interleaved)
    std::vector<float> samples;

    double Seconds() const {
        return channels > 0 && sampleRate > 0
                   ? static_cast<double>(samples.size()) / channels / sampleRate
                   : 0.0;
    }

    static std::shared_ptr<AudioClip> FromSamples(std::string name, std::vector<float> samples,
                                                  int sampleRate = 44100, int channels = 1) {
        auto clip = std::make_shared<AudioClip>();
        clip->name = std::move(name);
        clip->samples = std::move(samples);
        clip->sampleRate = sampleRate;
        clip->channels = channels;
        return clip;
    }
    // Reads a WAV or OGG file; null (with a logged warning) when it cannot be read.
    static std::shared_ptr<AudioClip> FromFile(const std::string& path);
};
