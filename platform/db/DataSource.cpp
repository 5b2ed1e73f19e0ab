/*
 * Relays a dataset's notifications to registered listeners and then to the event handlers. Each
 * relay method returns at once while the source is disabled, and otherwise tells the listeners
 * before OnStateChange or OnDataChange runs. The dataset is held by plain pointer, so attach and
 * detach are paired when it is replaced or the source is destroyed.
 */
#include "DataSource.h"

#include <algorithm>

namespace korvane::db {

TDataSource::~TDataSource() {
    if (dataSet_)
        dataSet_->detach(*this);
}

void TDataSource::SetDataSet(TDataSet* dataSet) {
    if (dataSet == dataSet_)
        return;
    if (dataSet_)
        dataSet_->detach(*this);
    dataSet_ = dataSet;
    if (dataSet_)
        dataSet_->attach(*this);
    if (enabled_)
        activeChanged();
}

void TDataSource::SetEnabled(bool enabled) {
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    // Calls the listeners directly because activeChanged does nothing while disabled, and they
    // must hear of the disabling too.
    tellListeners([](DataSourceListener& l) { l.activeChanged(); });
    if (OnStateChange)
        OnStateChange(*this);
}

TDataSetState TDataSource::State() const {
    return dataSet_ && enabled_ ? dataSet_->State() : TDataSetState::dsInactive;
}

void TDataSource::addListener(DataSourceListener& listener) {
    listeners_.push_back(&listener);
}

void TDataSource::removeListener(DataSourceListener& listener) {
    std::erase(listeners_, &listener);
}

// Walks a copy so the list can change during the calls; a listener added meanwhile is first told
// next time.
template <typename Call> void TDataSource::tellListeners(Call call) {
    // A listener may remove itself or another while being told.
    for (DataSourceListener* listener : std::vector<DataSourceListener*>(listeners_))
        if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end())
            call(*listener);
}

void TDataSource::activeChanged() {
    if (!enabled_)
        return;
    tellListeners([](DataSourceListener& l) { l.activeChanged(); });
    if (OnStateChange)
        OnStateChange(*this);
    // A closed or missing dataset has no record to show, so OnDataChange is left out.
    if (State() != TDataSetState::dsInactive)
        dataChange(nullptr);
}

void TDataSource::stateChanged() {
    if (!enabled_)
        return;
    tellListeners([](DataSourceListener& l) { l.stateChanged(); });
    if (OnStateChange)
        OnStateChange(*this);
}

void TDataSource::dataSetChanged() {
    if (!enabled_)
        return;
    tellListeners([](DataSourceListener& l) { l.dataSetChanged(); });
    dataChange(nullptr);
}

void TDataSource::dataSetScrolled() {
    if (!enabled_)
        return;
    tellListeners([](DataSourceListener& l) { l.dataSetScrolled(); });
    dataChange(nullptr);
}

void TDataSource::recordChanged(TField* field) {
    if (!enabled_)
        return;
    tellListeners([field](DataSourceListener& l) { l.recordChanged(field); });
    dataChange(field);
}

void TDataSource::dataChange(TField* field) {
    if (OnDataChange)
        OnDataChange(*this, field);
}

} // namespace korvane::db
