#pragma once

#include "platform/os/Secret.h"

#include <cstddef>
#include <string>
#include <vector>

namespace korvane {

// A site and its password (UTF-8), as the health check reads them.
struct SitePassword {
    std::string site;
    SecretString password;
};

// The sites whose passwords put them at risk, by what is wrong; never the passwords. A site
// can be in several lists (reused and short), except that an empty password is only empty.
struct PasswordHealthReport {
    // The sites that share one password, a group per password, in the order of their
    // first site.
    std::vector<std::vector<std::string>> reused;
    // The estimator's score 0 or 1.
    std::vector<std::string> weak;
    // Fewer than kShortBelow characters.
    std::vector<std::string> shortPasswords;
    std::vector<std::string> empty;

    static constexpr std::size_t kShortBelow = 12;
    // The sites of all reused groups.
    std::size_t reusedSites() const;
};

// Checks every site's password, in memory. Sites keep their order in each list.
PasswordHealthReport checkPasswordHealth(const std::vector<SitePassword>& sites);

} // namespace korvane
