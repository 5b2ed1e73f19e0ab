/*
 * Sorts sites into lists by what is wrong with their passwords. One pass in site order fills the
 * empty, weak and short lists and collects the positions of non-empty passwords. Sorting those
 * positions by password then brings equal ones together for the reuse groups. The report receives
 * site names only.
 */
#include "korvane/PasswordHealth.h"

#include "korvane/PasswordStrength.h"

#include <algorithm>
#include <numeric>

namespace korvane {
namespace {

// Characters, not bytes: a UTF-8 continuation byte is part of the character before it.
std::size_t characterCount(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        // Continuation bytes have 10 as their top two bits. "é" is C3 A9: C3 counts, A9 masked
        // with C0 gives 80 and doesn't, so one character.
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

} // namespace

std::size_t PasswordHealthReport::reusedSites() const {
    return std::accumulate(reused.begin(), reused.end(), std::size_t{0},
                           [](std::size_t sum, const auto& group) { return sum + group.size(); });
}

PasswordHealthReport checkPasswordHealth(const std::vector<SitePassword>& sites) {
    PasswordHealthReport report;
    // The positions of the sites with a password, ordered by it so that equal ones meet.
    std::vector<std::size_t> byPassword;
    for (std::size_t i = 0; i < sites.size(); ++i) {
        const SecretString& password = sites[i].password;
        if (password.empty()) {
            report.empty.push_back(sites[i].site);
            continue;
        }
        byPassword.push_back(i);
        if (estimateStrength(password).score <= 1)
            report.weak.push_back(sites[i].site);
        if (characterCount(password.view()) < PasswordHealthReport::kShortBelow)
            report.shortPasswords.push_back(sites[i].site);
    }
    // Stable, so positions with equal passwords stay ascending and each group lists its sites in
    // their original order.
    std::stable_sort(byPassword.begin(), byPassword.end(), [&](std::size_t a, std::size_t b) {
        return sites[a].password.view() < sites[b].password.view();
    });
    std::vector<std::vector<std::size_t>> groups;
    for (std::size_t at = 0; at < byPassword.size();) {
        std::size_t end = at + 1;
        while (end < byPassword.size() &&
               sites[byPassword[end]].password == sites[byPassword[at]].password)
            ++end;
        if (end - at > 1)
            groups.emplace_back(byPassword.begin() + at, byPassword.begin() + end);
        at = end;
    }
    // Groups come out in password order; comparing them by first position restores site order.
    // Passwords b, a, b, a sort to positions 1, 3, 0, 2, giving groups {1,3} and {0,2}, which end
    // as {0,2}, {1,3}.
    std::sort(groups.begin(), groups.end());
    for (const auto& group : groups) {
        auto& names = report.reused.emplace_back();
        for (std::size_t i : group)
            names.push_back(sites[i].site);
    }
    return report;
}

} // namespace korvane
