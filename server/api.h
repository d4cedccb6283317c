// The HTTP side: the versioned JSON API (/v1/...), with every request's size, rate and time
// bounded.
//   POST /v1/games                 a finished game: {"player": {"id", "name"}, "recording"}
//   GET  /v1/games/ID              its state: queued, verifying, verified (with its rank),
//                                  refused (with the reason)
//   GET  /v1/boards/MODE           ?level=N ?daily=YYYY-MM-DD ?top=N ?player=ID ?around=N
//   GET  /v1/players/ID/best       ?mode= ?level= ?daily=
//   GET  /v1/health
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "server/store.h"
#include "server/verifier.h"

struct ApiSettings {
    std::size_t maxBodyBytes = 3 * 1024 * 1024;  // a recording's cap and the JSON around it
    int submitsPerMinute = 30;                   // per client address
    int readsPerMinute = 1200;                   // per client address
    int threads = 64;                            // requests served at once
    int timeoutSeconds = 5;                      // to read a request or write an answer
};

// Why a recording cannot be submitted at all (empty when it can), and what it says of
// itself.
struct RecordingSummary {
    std::string error;
    std::string build, platform, mode, daily, outcome;
    int level = 0, score = 0;
};
RecordingSummary SummariseRecording(const std::string& text);

// The name a board shows: cleaned by the game's own rules for a typed name.
std::string BoardName(const std::string& name);

class Api {
  public:
    Api(Store& store, VerifierPool* verifiers, ApiSettings settings);
    ~Api();
    // The port it is bound to (port 0: any free one), or -1.
    int Bind(const std::string& host, int port);
    void Listen();  // until Stop
    void Stop();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
