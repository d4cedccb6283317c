// The game's own sound effects and music, synthesised in code at start-up, so no audio file
// ships with the game.
#pragma once

#include <memory>

#include "platform/sound/audio_clip.h"

// All clips are 44100 Hz. Effects are mono, faded to silence at both ends, with peaks at
// -3 dBFS or lower. The music is a stereo loop whose last sample flows into its first, so it
// can repeat sample-exactly; it peaks near -6 dBFS, below the effects.
struct GameSounds {
    std::shared_ptr<AudioClip> merge[10];  // by tier index 0..9 (candy values 2..1024)
    std::shared_ptr<AudioClip> click, clickBack, ballRelease, groundHit, addCandy, usePowerUp,
        powerUp1Consumed, powerUp2Consumed, powerUp3Consumed, gameComplete, highScore, music;
};

// Synthesises every clip afresh, the music too unless asked not to (floats, as made); the game
// calls GetGameSounds() and GameMusic() instead.
GameSounds MakeGameSounds(bool withMusic = true);
// The effects, synthesised on the first call, then shared for the rest of the run (safe from
// any thread), held in 16-bit samples. Their `music` is null: the loop is GameMusic()'s.
const GameSounds& GetGameSounds();
// Synthesises them now if nobody has yet, without logging: for a warm-up thread at start, so
// GetGameSounds() later finds them made.
void PrepareGameSounds();
// Whether they are made already (then the calls above return at once).
bool GameSoundsMade();

// The music loop, in 16-bit samples: the one kept since a play scene first asked, or made now
// (which takes a good part of a second of one core). It is kept until ReleaseGameMusic().
std::shared_ptr<AudioClip> GameMusic();
// Makes the loop and keeps it, unless it is released meanwhile: for a worker. Any thread.
void PrepareGameMusic();
// The loop kept, or null, without making it.
std::shared_ptr<AudioClip> MadeGameMusic();
// Lets the kept loop go (a scene without music has come): once its players let it go too,
// its memory is free; the next GameMusic() makes it again.
void ReleaseGameMusic();
