// The platform's clipboard, for pasting into text fields. The window's host reads and
// writes the system's; without one (headless, tests) a text kept in memory stands in.
#pragma once

#include <functional>
#include <string>

class Clipboard {
  public:
    static std::string GetText() { return reader ? reader() : held_; }
    static void SetText(const std::string& utf8) {
        if (writer)
            writer(utf8);
        else
            held_ = utf8;
    }

    // Set by the host while it runs.
    static inline std::function<std::string()> reader;
    static inline std::function<void(const std::string&)> writer;

  private:
    static inline std::string held_;
};
