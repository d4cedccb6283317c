// The event trace: one JSON object a line with the game time, the frame and the event's
// own fields. Off unless a file is opened (the program's --trace option).
#pragma once

#include <nlohmann/json.hpp>
#include <string>

class Trace {
  public:
    static bool Open(const std::string& path);
    static void Close();
    static bool Enabled();
    // True once a line (or closing the file) failed: a full disk, /dev/full. That is one
    // warning, and the program's exit code says so.
    static bool Failed();
    // Writes {"t": game time, "frame": n, "event": name, ...fields}.
    static void Emit(const std::string& event,
                     const nlohmann::json& fields = nlohmann::json::object());
};
