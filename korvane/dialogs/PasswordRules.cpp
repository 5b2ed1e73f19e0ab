/*
 * Makes random passwords from the checked character sets and rates a password's entropy by the
 * sets its characters come from. GeneratePassword joins the sets, lets settingsError refuse
 * unusable settings, and only then draws a length and whole candidates until one holds every
 * required set.
 */
#include "korvane/dialogs/PasswordRules.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace korvane {
namespace {

bool holdsOneOf(std::string_view password, const char* set) {
    return password.find_first_of(set) != std::string_view::npos;
}

std::string settingsError(const PasswordSettings& settings, std::size_t required) {
    if (settings.Minimum < MinLength)
        return "Number is less than the minimum size.";
    if (settings.Maximum > MaxLength)
        return "Number is greater than the maximum size.";
    if (settings.Minimum > settings.Maximum)
        return "The minimum length is greater than the maximum length.";
    // Past this check the joined characters are not empty, so Below gets at least 1.
    if (!settings.LowerCase && required == 0)
        return "Check at least one kind of character to include.";
    // With three required sets a Minimum of 2 is refused and 3 passes. Minimum is at least 1 here,
    // so the cast cannot wrap.
    if (static_cast<std::size_t>(settings.Minimum) < required)
        return "The minimum length is too short to include one character of each kind "
               "checked.";
    return {};
}

} // namespace

GeneratedPassword GeneratePassword(const PasswordSettings& Settings, RandomSource& Random) {
    // Joined in this order; lower case is allowed, never required.
    std::string characters = Settings.LowerCase ? LowerCaseSet : "";
    std::vector<const char*> required;
    for (const auto& [checked, set] :
         {std::pair{Settings.UpperCase, UpperCaseSet}, std::pair{Settings.Numbers, DigitSet},
          std::pair{Settings.Punctuation, PunctuationSet}})
        if (checked) {
            characters += set;
            required.push_back(set);
        }
    GeneratedPassword result;
    result.Error = settingsError(Settings, required.size());
    if (!result.Error.empty())
        return result;

    const int spread = Settings.Maximum - Settings.Minimum;
    // 8 and 12 give a spread of 4 and lengths 8 to 11. Equal ends skip the draw, since Below needs
    // at least 1.
    const int length = Settings.Minimum + (spread > 0 ? static_cast<int>(Random.Below(spread)) : 0);
    // The length holds every required set, so each try succeeds with a fair chance.
    SecretString& password = result.Password;
    for (;;) {
        password.clear();
        for (int i = 0; i < length; ++i)
            password.append(
                characters[Random.Below(static_cast<std::uint32_t>(characters.size()))]);
        // A failed candidate is dropped whole: patching in a missing character would make some
        // passwords likelier than others.
        if (std::all_of(required.begin(), required.end(),
                        [&](const char* set) { return holdsOneOf(password.view(), set); }))
            return result;
    }
}

double ClassEntropyBits(std::string_view Password) {
    std::size_t choices = 0;
    for (const char* set : {LowerCaseSet, UpperCaseSet, DigitSet, PunctuationSet})
        if (holdsOneOf(Password, set))
            choices += std::strlen(set);
    // "ab1" has 25 + 10 choices: 3 * log2(35), about 15.4 bits. Without the test for 0, an empty
    // password would give 0 times minus infinity, which is not a number.
    return choices == 0 ? 0 : static_cast<double>(Password.size()) * std::log2(choices);
}

} // namespace korvane
