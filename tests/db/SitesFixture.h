#pragma once

#include "platform/db/DataSource.h"
#include "platform/db/MemDataSet.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace korvane::db::test {

// An in-memory table of sites: "Site" (text 255) and "Category" (text 2), holding the
// given site names in order, each in category "00".
inline void defineSites(TMemDataSet& sites, const std::vector<std::string>& names) {
    sites.FieldDefs().Add("Site", TFieldType::ftString, 255);
    sites.FieldDefs().Add("Category", TFieldType::ftString, 2);
    for (const std::string& name : names)
        sites.addStoredRecord({name, "00"});
}

// The Site of every visible record, walked with First/Next.
inline std::vector<std::string> siteNames(TDataSet& sites) {
    std::vector<std::string> names;
    for (sites.First(); !sites.Eof(); sites.Next())
        names.push_back(sites.FieldByName("Site").AsString());
    return names;
}

// Records every dataset event by name, in order.
class EventLog {
public:
    explicit EventLog(TDataSet& dataSet) {
        struct Hook {
            TDataSet::DataSetEvent& event;
            const char* name;
        };
        const Hook hooks[] = {
            {dataSet.BeforeOpen, "BeforeOpen"},     {dataSet.AfterOpen, "AfterOpen"},
            {dataSet.BeforeClose, "BeforeClose"},   {dataSet.AfterClose, "AfterClose"},
            {dataSet.BeforeScroll, "BeforeScroll"}, {dataSet.AfterScroll, "AfterScroll"},
            {dataSet.BeforeInsert, "BeforeInsert"}, {dataSet.AfterInsert, "AfterInsert"},
            {dataSet.BeforeEdit, "BeforeEdit"},     {dataSet.AfterEdit, "AfterEdit"},
            {dataSet.BeforePost, "BeforePost"},     {dataSet.AfterPost, "AfterPost"},
            {dataSet.BeforeCancel, "BeforeCancel"}, {dataSet.AfterCancel, "AfterCancel"},
            {dataSet.BeforeDelete, "BeforeDelete"}, {dataSet.AfterDelete, "AfterDelete"},
        };
        for (const Hook& hook : hooks)
            hook.event = [this, name = std::string(hook.name)](TDataSet&) {
                events.push_back(name);
            };
    }
    std::vector<std::string> events;
};

} // namespace korvane::db::test
