// Web addresses, focus events and the frame-rate setting.
#include "platform/scene/application.h"

#include <chrono>
#include <utility>

#include "platform/base/log.h"
#include "platform/base/recording.h"
#include "platform/base/signal.h"
#include "platform/base/time.h"
#include "platform/base/trace.h"

namespace {
// Set while the program is loaded, before main runs.
const std::chrono::steady_clock::time_point launched = std::chrono::steady_clock::now();

// The signal is built on first use, so a listener added during another file's static
// initialisation still finds it ready.
Signal<bool>& FocusListeners() {
    static Signal<bool> listeners;
    return listeners;
}
}  // namespace

double Application::SecondsSinceLaunch() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - launched).count();
}

void Application::SetTargetFrameRate(int fps) {
    Time::targetFrameRate = fps;
}

void Application::OpenURL(const std::string& url) {
    // Recorded before the opener is called, so the address is kept even when no opener is set.
    if (Recording::On()) opened_.push_back(url);
    Log::Info("Opening " + url);
    if (urlOpener) urlOpener(url);
}

std::string Application::StoreDetailsURL() {
    // Only the identifier is encoded; the address goes in as it stands and so must not carry a
    // query of its own.
    return storeDetailsAddress + "?id=" + UrlEncode(identifier);
}

void Application::SetKeepAwake(bool on) {
    // Starts out false, so a first call with false does nothing; a handler set after a change
    // hears only the next one.
    if (on == keepAwake_) return;
    keepAwake_ = on;
    Trace::Emit("keepAwake", {{"on", on}});
    if (keepAwakeHandler) keepAwakeHandler(on);
}

int Application::AddFocusListener(std::function<void(bool)> listener) {
    return FocusListeners().Subscribe(std::move(listener));
}

void Application::RemoveFocusListener(int id) {
    FocusListeners().Unsubscribe(id);
}

void Application::NotifyFocus(bool hasFocus) {
    FocusListeners().Raise(hasFocus);  // a listener may remove itself
}

std::string UrlEncode(const std::string& value) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Bytes are taken unsigned: a negative char would make the shift below index before the start
    // of hex.
    for (unsigned char c : value) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // High half first: a space (0x20) becomes %20, and a two-byte UTF-8 character such as
            // C3 A9 becomes %C3%A9.
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}
