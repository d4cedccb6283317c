// The program's entry: reads the command line, sets up the data folder, log, trace and
// preference store, and runs the first scene in a window or headless. main() registers
// the scenes and calls RunProgram.
#pragma once

#include <functional>
#include <string>

// How a run ends. Return tears everything down and returns (tests, tools that go on).
// EndProcess ends the process as soon as everything is saved and written (preferences,
// log, trace, analytics, screenshot), without waiting for the window, the audio thread
// and the workers to wind down: the system takes them back at once.
enum class ProgramEnd { Return, EndProcess };

// Returns the process exit code: 0 after a normal run, 2 for a bad option or script line
// (reported on standard error before the first frame), 1 when no window can be made.
// warmUp, when given, goes to the worker threads (platform/base/workers.h) as soon as the
// command line is good, so slow preparation (the game's sounds) overlaps opening the
// window; before returning, the run waits for the jobs that are running and drops the rest.
int RunProgram(int argc, char** argv, std::function<void()> warmUp = {},
               ProgramEnd end = ProgramEnd::Return);

// The active scene's objects as an indented tree: names, inactive marks and label texts.
std::string DumpSceneTree();
