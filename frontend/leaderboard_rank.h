// On a result card, when the game has a leaderboard address: the finished game's place on
// its board once the server has verified it ("Rank 3"), "Checking your game…" until then,
// "Not ranked" when the server refused it or it was played with assists (never sent).
#pragma once

#include <string>

#include "localization/localized_text.h"
#include "platform/scene/component.h"
#include "platform/services/leaderboard.h"
#include "platform/ui/text.h"

class LeaderboardRank : public Component {
  public:
    Ref<LocalizedText> caption;
    Ref<Text> number;

    void Update() override {
        Leaderboard* board = Leaderboard::Current();
        if (!board || !caption || !number) return;
        const std::optional<LeaderboardAnswer> answer = board->Latest();
        std::string key = "result.rank_checking", value;
        if (answer && answer->state == "verified") {
            key = "result.rank";
            value = std::to_string(answer->rank);
        } else if (answer && (answer->state == "refused" || answer->state == "unranked")) {
            key = "result.rank_refused";
        }
        if (caption->key != key) caption->SetKey(key);
        if (number->text != value) number->text = value;
    }
};
