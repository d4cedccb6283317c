// Writes every synthesised game sound as a 16-bit WAV file into a folder, for listening and
// for measuring with sox. Usage: dump_sounds OUT_DIR
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "prefs_sound/game_sounds.h"

namespace {
// Shifts the value instead of copying its memory, so the file comes out low byte first whatever
// the host's byte order: 36 in four bytes is written as 24 00 00 00 in hex.
void PutLe(std::ofstream& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
}

bool WriteWav(const AudioClip& clip, const std::filesystem::path& path) {
    std::ofstream out(path, std::ios::binary);
    if (!out) return false;
    // The header is written before the samples, so the data size has to be worked out up front.
    // Each stored float becomes two bytes, and the count is not multiplied by channels because the
    // vector is taken to hold every channel's samples.
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(clip.samples.size() * 2);
    const std::uint32_t channels = static_cast<std::uint32_t>(clip.channels);
    const std::uint32_t rate = static_cast<std::uint32_t>(clip.sampleRate);
    out.write("RIFF", 4);
    // This field counts all that follows it: 4 bytes of WAVE, 24 for the format chunk, 8 for the
    // data chunk's header, then the samples. Adding a chunk means raising the 36.
    PutLe(out, 36 + dataBytes, 4);
    out.write("WAVEfmt ", 8);
    PutLe(out, 16, 4);
    PutLe(out, 1, 2);  // PCM
    PutLe(out, channels, 2);
    PutLe(out, rate, 4);
    // Bytes per second, then bytes per frame. Stereo at 44100 Hz would give 176400 and 4.
    PutLe(out, rate * channels * 2, 4);
    PutLe(out, channels * 2, 2);
    PutLe(out, 16, 2);
    out.write("data", 4);
    PutLe(out, dataBytes, 4);
    for (float s : clip.samples) {
        // NaN passes through std::clamp unchanged and has no meaningful rounding, so the finite
        // test comes first and turns NaN and infinities into silence.
        const float clamped = std::isfinite(s) ? std::clamp(s, -1.0f, 1.0f) : 0.0f;
        // Scaling by 32767 keeps both ends within 16 bits: 1.0 gives 32767 and -1.0 gives -32767.
        const auto v = static_cast<std::int16_t>(std::lround(clamped * 32767.0f));
        PutLe(out, static_cast<std::uint16_t>(v), 2);
    }
    return static_cast<bool>(out);
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT_DIR\n", argv[0]);
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error) {
        std::fprintf(stderr, "cannot create %s: %s\n", dir.c_str(), error.message().c_str());
        return 1;
    }

    const auto start = std::chrono::steady_clock::now();
    const GameSounds sounds = MakeGameSounds();
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("synthesised in %.1f ms\n", ms);

    // These pointers are borrowed; sounds keeps ownership and must outlive the loop below.
    std::vector<const AudioClip*> clips;
    for (const auto& m : sounds.merge) clips.push_back(m.get());
    for (const auto* c :
         {&sounds.click, &sounds.clickBack, &sounds.ballRelease, &sounds.groundHit,
          &sounds.addCandy, &sounds.usePowerUp, &sounds.powerUp1Consumed, &sounds.powerUp2Consumed,
          &sounds.powerUp3Consumed, &sounds.gameComplete, &sounds.highScore, &sounds.music}) {
        clips.push_back(c->get());
    }
    int failures = 0;
    for (const AudioClip* clip : clips) {
        // A missing or unwritable clip is counted and passed over, so one run reports every
        // problem and the exit code still becomes 1.
        if (!clip) {
            std::fprintf(stderr, "a clip is missing\n");
            ++failures;
            continue;
        }
        const auto path = dir / (clip->name + ".wav");
        if (!WriteWav(*clip, path)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            ++failures;
            continue;
        }
        std::printf("%-22s %6.3f s  %d ch\n", path.filename().c_str(), clip->Seconds(),
                    clip->channels);
    }
    return failures ? 1 : 0;
}
