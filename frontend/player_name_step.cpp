// Asking for, storing and confirming the player's name.
#include "frontend/player_name_step.h"

#include "frontend/random_name_generator.h"
#include "localization/localized_text.h"
#include "platform/base/log.h"
#include "platform/base/motion.h"
#include "platform/base/pref_store.h"
#include "platform/base/text_boundaries.h"
#include "platform/base/trace.h"
#include "platform/scene/scene.h"
#include "platform/ui/rect_transform.h"
#include "prefs_sound/saved_prefs.h"

namespace {
constexpr const char* kUpdatedKey = "name.updated";

// The length of the white space character at the start of s (0 when there is none).
size_t SpaceAt(std::string_view s) {
    // Reads past the end give 0 instead of touching memory outside the view. The cast matters
    // where char is signed: byte 0xE2 would otherwise be -30 and match none of the comparisons
    // below.
    const auto b = [&](size_t i) { return i < s.size() ? static_cast<unsigned char>(s[i]) : 0; };
    const unsigned c = b(0);
    if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
    if (c == 0xC2 && (b(1) == 0x85 || b(1) == 0xA0)) return 2;  // NEL, no-break space
    if (c == 0xE1 && b(1) == 0x9A && b(2) == 0x80) return 3;    // ogham space
    if (c == 0xE2 && b(1) == 0x80 && (b(2) <= 0x8A || b(2) == 0xA8 || b(2) == 0xA9 || b(2) == 0xAF))
        return 3;                                             // en quad … hair, separators
    if (c == 0xE2 && b(1) == 0x81 && b(2) == 0x9F) return 3;  // medium mathematical space
    if (c == 0xE3 && b(1) == 0x80 && b(2) == 0x80) return 3;  // ideographic space
    return 0;
}

// The length of the white space character that ends s (0 when there is none).
size_t SpaceBefore(std::string_view s) {
    // UTF-8 cannot be told apart by its last byte alone, so tails of one, two and three bytes are
    // tried. For the ideographic space E3 80 80, the tails 80 and 80 80 give 0 and the full three
    // bytes give 3.
    for (size_t n = 1; n <= 3 && n <= s.size(); ++n) {
        const size_t len = SpaceAt(s.substr(s.size() - n));
        // The match must fill the whole tail. In " a" the two-byte tail starts with a space of
        // length 1, not 2, so the space before the letter is not taken for a trailing one.
        if (len == n) return n;
    }
    return 0;
}
}  // namespace

// Narrows a view of the argument from both ends and copies once, at the return. White space inside
// the name stays, and a text of nothing but white space comes back empty, which
// OnSubmitButtonPressed refuses.
std::string TrimWhiteSpace(const std::string& utf8) {
    std::string_view s = utf8;
    while (size_t n = SpaceAt(s)) s.remove_prefix(n);
    while (size_t n = SpaceBefore(s)) s.remove_suffix(n);
    return std::string(s);
}

void PlayerNameStep::ListenToSubmit() {
    if (nameInputField) {
        nameInputField->onValueChanged.AddListener(
            [self = Ref<PlayerNameStep>(this)](const std::string& text) {
                // The step may be gone by the time the field or the button calls back, so both
                // handlers test their Ref first.
                if (!self) return;
                self->ShowCount(text);
                if (self->emptyNameLine) self->emptyNameLine->gameObject()->SetActive(false);
            });
        // The listener hears later changes; the text already in the field is counted here.
        ShowCount(nameInputField->text());
    }
    if (!submitButton) return;
    submitButton->onClick.AddListener([self = Ref<PlayerNameStep>(this)] {
        if (self) self->OnSubmitButtonPressed();
    });
}

void PlayerNameStep::ShowCount(const std::string& text) {
    if (!nameCounter || !nameInputField) return;
    const int limit = nameInputField->characterLimit;
    // A limit of zero or less means there is nothing to count against, so the counter is left
    // blank.
    if (limit <= 0) {
        nameCounter->text.clear();
        return;
    }
    // Characters are counted, not bytes: "Zoé" is 3, while its UTF-8 size is 4.
    const int length = static_cast<int>(TextBoundaries::CharacterCount(text));
    nameCounter->text = std::to_string(length) + "/" + std::to_string(limit);
    // At the limit the counter turns coral: one more character would not get in.
    nameCounter->color = length >= limit ? Color::FromHex(0xC0463A) : Color::FromHex(0x885B49);
}

void PlayerNameStep::CloseNamePanel() {
    if (playerNamePanel) playerNamePanel->SetActive(false);
    Trace::Emit("namePanel", {{"shown", false}});
}

void PlayerNameStep::AskForName() {
    if (nameInputField) nameInputField->SetText(RandomNameGenerator::GenerateRandomName());
    if (playerNamePanel) playerNamePanel->SetActive(true);
}

void PlayerNameStep::OnSubmitButtonPressed() {
    // A missing field reads as an empty name and is refused like a blank one.
    const std::string name = TrimWhiteSpace(nameInputField ? nameInputField->text() : "");
    if (name.empty()) {
        Log::Warning("Player name cannot be empty.");
        Trace::Emit("nameRefused", {{"reason", "empty"}});
        if (emptyNameLine) emptyNameLine->gameObject()->SetActive(true);
        StartCoroutine(Shake());
        return;
    }
    if (emptyNameLine) emptyNameLine->gameObject()->SetActive(false);
    PlayerPrefs::SetString(PrefKey::PlayerName, name);
    // Saved before the confirmation starts, so closing the game during the wait does not lose the
    // name.
    PlayerPrefs::Save();
    Trace::Emit("name", {{"name", name}});
    if (confirmationText) {
        confirmationText->gameObject()->SetActive(true);
        // "Player name updated!" in the player's language.
        confirmationText->text = kUpdatedKey;
        // Without a LocalizedText on the label, the bare key set above is what shows.
        if (auto* localized = confirmationText->GetComponent<LocalizedText>())
            localized->SetKey(kUpdatedKey);
    }
    StartCoroutine(ProceedAfterConfirmation());
}

// The panel stays up with the confirmation during the wait and closes before the virtual call,
// which loads the next scene here or, in PlayerNameController with a profile, refreshes that
// profile.
Routine PlayerNameStep::ProceedAfterConfirmation() {
    co_await WaitForSeconds(kConfirmationSeconds);
    if (playerNamePanel) playerNamePanel->SetActive(false);
    ProceedToNextScene();
}

Routine PlayerNameStep::Shake() {
    Ref<RectTransform> field(nameInputField ? nameInputField->GetComponent<RectTransform>()
                                            : nullptr);
    if (!field || Motion::Reduced()) co_return;  // the line under the field says it alone
    const Vector2 home = field->anchoredPosition;
    // Offsets are measured from home, not from the last position, so they do not add up. With home
    // at x 100 the field goes to 74, 122, 84, 110 and 96, then back to 100, in about 0.225
    // seconds.
    for (const float dx : {-26.0f, 22.0f, -16.0f, 10.0f, -4.0f}) {
        // Checked again after each wait, since the field can be destroyed between two steps.
        if (!field) co_return;
        field->SetAnchoredPosition({home.x + dx, home.y});
        co_await WaitForSeconds(0.045);
    }
    if (field) field->SetAnchoredPosition(home);
}

void PlayerNameStep::ProceedToNextScene() {
    SceneManager::LoadScene(nextSceneName);
}
