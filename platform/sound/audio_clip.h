// A sound in memory: interleaved samples in -1..1, made in code or read from a file. A clip
// is made in floats; one that is kept for long is compacted into 16-bit samples, half the
// memory and the form the audio device mixes in, so it plays from them without a copy.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct AudioClip {
    std::string name;
    int sampleRate = 44100;
    int channels = 1;                     // 1 mono, 2 stereo (interleaved)
    std::vector<float> samples;           // as made; empty once compacted
    std::vector<std::int16_t> samples16;  // the compact form (full scale 32767)

    bool Compacted() const { return samples.empty() && !samples16.empty(); }
    std::size_t SampleCount() const { return Compacted() ? samples16.size() : samples.size(); }
    float Sample(std::size_t i) const { return Compacted() ? samples16[i] / 32767.0f : samples[i]; }
    // Every sample as a float, from whichever form the clip holds.
    std::vector<float> Floats() const {
        if (!Compacted()) return samples;
        std::vector<float> out(samples16.size());
        for (std::size_t i = 0; i < out.size(); ++i) out[i] = samples16[i] / 32767.0f;
        return out;
    }
    // Rounds the floats into 16-bit samples (clamped to full scale) and lets the floats go.
    void Compact() {
        if (samples.empty()) return;
        samples16.resize(samples.size());
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples16[i] = static_cast<std::int16_t>(
                std::lround(std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f));
        std::vector<float>().swap(samples);
    }

    double Seconds() const {
        return channels > 0 && sampleRate > 0
                   ? static_cast<double>(SampleCount()) / channels / sampleRate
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
