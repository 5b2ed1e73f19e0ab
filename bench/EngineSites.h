#pragma once

#include "bench/SiteStore.h"
#include "korvane/data/DataModules.h"

#include <string>

namespace korvane::bench {

// The Passwords table in our engine, through the program's data modules: encrypted with the
// default cipher, the tables and indexes made by the program's schema set-up.
class EngineSites : public SiteStore {
public:
    // Connects to the file at path, creating it with the schema first when create is set.
    EngineSites(const std::string& path, const std::string& password, bool create);
    ~EngineSites() override;

    void insertEachCommitted(const std::vector<SiteRow>& rows) override;
    void insertInOneTransaction(const std::vector<SiteRow>& rows) override;
    std::size_t findSites(const std::vector<std::string>& sites) override;
    std::size_t readAllInSiteOrder() override;
    std::string firstSite() override;

private:
    void setFields(const SiteRow& row);

    TDataModules modules_;
};

} // namespace korvane::bench
