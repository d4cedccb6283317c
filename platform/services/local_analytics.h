// The desktop's analytics client: every event becomes one JSON line of analytics.jsonl in
// the data folder. Events wait in memory and a writer thread of the client's own appends
// them every few seconds and when the client goes; the file is capped (it rotates to
// analytics.1.jsonl, so the two never hold much more than twice the cap) and the memory
// too (the oldest waiting events give way). A build or run setting turns it off.
//
// A kill at any moment leaves every complete line a whole JSON object: a line is written
// in one piece, and a torn last line (power cut, full disk) is cut off when the file is
// opened again, so the next event starts on a line of its own. ReadEvents skips a torn
// line too.
//
// The file is the data folder's, where anyone could have planted something: only a regular
// file is written, never through a link, and opening it never waits (a FIFO, a device);
// anything else is one warning and the events are dropped. The file is opened, and a torn
// line mended from the file's last 64 KB alone, on the writer thread, never the game's.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/services/analytics.h"

struct AnalyticsSettings {
    bool enabled = true;
    double flushSeconds = 5;               // how often waiting events are written
    std::uint64_t maxFileBytes = 1 << 20;  // analytics.jsonl rotates past this
    std::uint64_t maxPending = 10000;      // events held in memory between writes
    std::string build = "sugarfall";       // written with every event

    // Applies "key = value" pairs (enabled, flush_seconds, max_file_kb, max_pending,
    // build); false with the first bad pair named in error, nothing changed then.
    bool Apply(std::string_view text, std::string& error);
    // The settings baked into the build (settings/analytics.conf).
    static const AnalyticsSettings& BuiltIn();
};

class LocalAnalytics : public AnalyticsClient {
  public:
    static constexpr const char* kFileName = "analytics.jsonl";
    static constexpr const char* kRotatedName = "analytics.1.jsonl";

    // folder: where the files go (the data folder). writerThread false: no thread; events
    // are written by Flush() and when the client goes (hosts without threads).
    LocalAnalytics(std::string folder, AnalyticsSettings settings, bool writerThread = true);
    // Writes what is waiting, then stops the writer.
    ~LocalAnalytics() override;
    LocalAnalytics(const LocalAnalytics&) = delete;
    LocalAnalytics& operator=(const LocalAnalytics&) = delete;

    // Opens the file (cutting a torn last line) and starts the writer; once per client, and
    // nothing when the settings turn analytics off. Events added before wait for it.
    void Initialize() override;
    void AddDesignEvent(const std::string& eventId) override;
    void AddDesignEvent(const std::string& eventId, float value) override;
    void AddProgressionEvent(AnalyticsProgressionStatus status,
                             const std::string& progression01) override;
    void AddProgressionEvent(AnalyticsProgressionStatus status, const std::string& progression01,
                             const std::string& progression02) override;
    void AddErrorEvent(AnalyticsErrorSeverity severity, const std::string& message) override;
    void AddResourceEvent(AnalyticsFlowType flow, const std::string& currency, float amount,
                          const std::string& itemType, const std::string& itemId) override;

    // Writes what is waiting now and returns when it is on disk (game thread).
    void Flush();
    bool initialized() const { return initialized_; }
    std::uint64_t droppedEvents() const { return dropped_; }
    std::string path() const;

    // Every complete line of a file as JSON; a torn or broken line is skipped.
    static std::vector<nlohmann::json> ReadEvents(const std::string& path);

  private:
    void Add(nlohmann::json event);
    void WriterLoop();
    void Write(const std::vector<std::string>& lines);  // on the writing side only
    bool WriteBlock(const std::string& block);          // on the writing side only
    bool OpenFile();                                    // on the writing side only
    // The first failure to open or write the file, for the one warning (any thread).
    void SetWriteError(const std::string& error);
    void WarnOfWriteFailure();  // on the game thread

    const std::string folder_;
    const AnalyticsSettings settings_;
    const bool threaded_;
    const std::string session_;
    std::uint64_t sequence_ = 0;
    bool initialized_ = false;
    bool warnedWriteFailure_ = false;

    std::mutex mutex_;
    std::condition_variable wake_, written_;
    std::vector<std::string> pending_;
    bool flushAsked_ = false, stop_ = false;
    std::uint64_t rounds_ = 0;  // writes finished
    std::atomic<std::uint64_t> dropped_{0};
    std::atomic<bool> writeFailed_{false};
    std::string writeError_;  // guarded by mutex_; "" when already told elsewhere
    std::thread writer_;

    // The writing side's own (the writer thread, or the game thread without one).
    int file_ = -1;
    std::uint64_t fileBytes_ = 0;
    int listener_ = 0;  // without a thread: the end-of-frame writer
    double nextWrite_ = 0;
};
