// The running app: its identifier, opening web addresses, quitting, the languages the
// system asks for, and the engine event for losing focus or going to the background.
#pragma once

#include <functional>
#include <string>
#include <vector>

class Application {
  public:
    // The app identifier the store knows the game by (a build setting).
    static inline std::string identifier = "com.sugarfall.game";
    // The store's details page; the identifier goes into its "id" query value.
    static inline std::string storeDetailsAddress = "https://play.google.com/store/apps/details";
    // The store's details page of this app: the address with the identifier, URL-encoded,
    // as its "id" value.
    static std::string StoreDetailsURL();

    static void SetTargetFrameRate(int fps);
    // Opens a web address through the host (the browser); every call is recorded while
    // Recording is on (tests).
    static void OpenURL(const std::string& url);
    static const std::vector<std::string>& OpenedURLs() { return opened_; }
    static void ClearRecords() { opened_.clear(); }
    // Seconds since the program was loaded (its static start, just before main), by a
    // steady clock.
    static double SecondsSinceLaunch();

    static void Quit() { quitRequested_ = true; }
    static bool QuitRequested() { return quitRequested_; }
    // Forgets a request, for a process that runs the game again after it (tests).
    static void ResetQuit() { quitRequested_ = false; }

    // Listeners hear (false) when the window loses focus or the app is sent to the
    // background, and (true) when it comes back.
    static int AddFocusListener(std::function<void(bool)> listener);
    static void RemoveFocusListener(int id);
    static void NotifyFocus(bool hasFocus);

    // The host's way of opening an address (none headless).
    static inline std::function<void(const std::string&)> urlOpener;

    // Whether the screen should stay on: set while a game runs (not paused, not over), so
    // a phone does not dim in the middle of one. Each change is traced (`keepAwake`) and
    // handed to the host's handler (the browser's wake lock; none headless).
    static void SetKeepAwake(bool on);
    static bool KeepAwake() { return keepAwake_; }
    static inline std::function<void(bool)> keepAwakeHandler;

    // The share of the player's loading bar the host filled before the program started
    // (the page's download and compile in the browser; 0 elsewhere): the game's own bar
    // goes on from there instead of starting again at nothing.
    static inline float loadedBeforeStart = 0;

    // The game's side of a recording given on the command line (--replay FILE): the
    // starter takes the file's text and returns the scene that plays it, or "" with one
    // line in error; playing tells whether it still plays (a headless run ends after it).
    static inline std::function<std::string(const std::string&, std::string&)> replayStarter;
    static inline std::function<bool()> replayPlaying;
    // The game's side of --daily DATE: readies that date's daily game and returns its scene.
    static inline std::function<std::string(const std::string&)> dailyStarter;

    // The languages the system (or the browser) asks for, the most wanted first, as tags
    // such as "sv-SE", "pt" or "zh-Hant-TW"; empty where the host cannot say (headless).
    static std::vector<std::string> PreferredLanguages() {
        return languageSource ? languageSource() : std::vector<std::string>{};
    }
    // The host's way of reading them.
    static inline std::function<std::vector<std::string>()> languageSource;

  private:
    static inline std::vector<std::string> opened_;
    static inline bool quitRequested_ = false;
    static inline bool keepAwake_ = false;
};

// Percent-encodes a value for a URL query (RFC 3986 unreserved characters stay).
std::string UrlEncode(const std::string& value);
