// Adjective, noun and number, joined with no separator.
#include "frontend/random_name_generator.h"

#include "platform/base/random.h"

// The upper bound of Range is left out: Range(1, 1000) ends at 999, and the list sizes serve as
// bounds. Adjective 1, noun 2 and number 318 give "BraveTiger318".
std::string RandomNameGenerator::GenerateRandomName() {
    const char* adjective = adjectives[static_cast<size_t>(
        Random::Of(RandomPurpose::Names).Range(0, adjectives.size()))];
    const char* noun =
        nouns[static_cast<size_t>(Random::Of(RandomPurpose::Names).Range(0, nouns.size()))];
    const int number = Random::Of(RandomPurpose::Names).Range(1, 1000);
    return std::string(adjective) + noun + std::to_string(number);
}
