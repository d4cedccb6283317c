// A name to propose to a new player: an adjective, a noun and a number from 1 to 999
// ("BraveTiger318").
#pragma once

#include <array>
#include <string>

class RandomNameGenerator {
  public:
    RandomNameGenerator() = delete;

    // "Swift" stands twice, so it comes up twice as often as each other adjective.
    static constexpr std::array<const char*, 10> adjectives = {
        "Swift",  "Brave", "Mighty", "Silent", "Clever",
        "Fierce", "Noble", "Wise",   "Swift",  "Lucky"};
    static constexpr std::array<const char*, 10> nouns = {
        "Lion", "Eagle", "Tiger", "Wolf", "Falcon", "Dragon", "Phoenix", "Leopard", "Hawk", "Bear"};

    // Draws from the names stream of the random numbers, nothing else.
    static std::string GenerateRandomName();
};
