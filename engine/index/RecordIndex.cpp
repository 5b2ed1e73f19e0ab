#include "engine/index/RecordIndex.h"

#include "engine/errors/ABSException.h"
#include "engine/errors/NativeErrors.h"
#include "engine/records/RecordManager.h"
#include "engine/storage/FieldTypes.h"
#include "platform/os/Collation.h"
#include "platform/os/Secret.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <set>

namespace korvane::engine {

// Places a record (its short key, its full values for prefix ties, optionally its
// address) against stored entries. Without an address, entries equal on the compared
// parts give tieBreak: -1 seeks the first of them, +1 the one after the last, 0 = equal.
class TABSBTreeIndex::Probe : public EntryOrder {
public:
    Probe(const TABSBTreeIndex& index, const uint8_t* record, int partCount,
          std::optional<TABSPageItemID> address, int tieBreak)
        : index_(index), record_(record), key_(index.keys_.shortKey(record)), partCount_(partCount),
          address_(address), tieBreak_(tieBreak) {
        prepareTexts();
    }
    // A stored entry as the probe: its record is read only when a tie on a prefix needs it.
    Probe(const TABSBTreeIndex& index, const uint8_t* storedKey, TABSPageItemID address)
        : index_(index), record_(nullptr), key_(storedKey, storedKey + index.keys_.shortKeySize()),
          partCount_(static_cast<int>(index.keys_.parts().size())), address_(address),
          tieBreak_(0) {
        prepareTexts();
    }
    // The texts' probes look into key_.
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    const std::vector<uint8_t>& key() const { return key_; }
    void setTieBreak(int tieBreak) { tieBreak_ = tieBreak; }
    // The record of that address if a comparison read it; empty if none did.
    std::vector<uint8_t> fetched(TABSPageItemID id) const {
        return !fetched_.empty() && fetchedId_ == id ? fetched_ : std::vector<uint8_t>();
    }

    int compare(const uint8_t* key, const uint8_t* ref) const override {
        const auto& parts = index_.keys_.parts();
        for (int i = 0; i < partCount_; ++i) {
            const TABSKeyPart& part = parts[i];
            const uint8_t* a = key_.data() + part.shortOffset;
            const uint8_t* b = key + part.shortOffset;
            int r = 0;
            if (a[0] || b[0]) {
                r = a[0] && b[0] ? 0 : a[0] ? -1 : 1;
            } else {
                const AnsiTextProbe* text = i < kPreparedParts && texts_[i] ? &*texts_[i] : nullptr;
                r = text ? text->compare(TABSIndexKeyLayout::ansiText(b + 1, part.prefixSize()))
                         : TABSIndexKeyLayout::compareValues(part, a + 1, b + 1, part.prefixSize());
                if (r == 0 && part.isLong() &&
                    !(TABSIndexKeyLayout::prefixIsComplete(part, a + 1) &&
                      TABSIndexKeyLayout::prefixIsComplete(part, b + 1))) {
                    // A separator has no record to read: stay left of it.
                    if (ref == nullptr)
                        return 0;
                    const TABSFieldDef& field = index_.keys_.layout().field(part.fieldNo);
                    r = TABSIndexKeyLayout::compareValues(part, ownRecord() + field.offset,
                                                          entryRecord(ref) + field.offset,
                                                          field.recordSize);
                }
            }
            if (part.descending)
                r = -r;
            if (r != 0)
                return r;
        }
        if (ref == nullptr)
            return 0;
        if (address_) {
            TABSPageItemID other = TABSPageItemID::load(ref);
            return *address_ < other ? -1 : other < *address_ ? 1 : 0;
        }
        return tieBreak_;
    }

private:
    // Every comparison of a search sets the probe's prefixes against another entry's: a
    // text prefix is made ready for that once.
    void prepareTexts() {
        const auto& parts = index_.keys_.parts();
        for (int i = 0; i < std::min(partCount_, kPreparedParts); ++i) {
            const TABSKeyPart& part = parts[i];
            const uint8_t* value = key_.data() + part.shortOffset;
            if (isAnsiTextType(part.type) && value[0] == 0)
                texts_[i].emplace(TABSIndexKeyLayout::ansiText(value + 1, part.prefixSize()),
                                  part.caseInsensitive);
        }
    }

    static void read(const TABSBTreeIndex& index, TABSPageItemID id, std::vector<uint8_t>& into) {
        into.assign(index.keys_.layout().recordSize(), 0);
        if (!index.reader_(id, into.data())) {
            into.clear();
            raise<nativeError::IndexRecord>();
        }
    }

    // record_ is null just for a probe made from a stored entry, and that constructor always sets
    // address_, so the dereference below holds. The record is read once and kept in own_.
    const uint8_t* ownRecord() const {
        if (record_)
            return record_;
        if (own_.empty())
            read(index_, *address_, own_);
        return own_.data();
    }

    // The record an entry points to; the probe's own record when the entry is its own.
    const uint8_t* entryRecord(const uint8_t* ref) const {
        // An entry with the probe's own address is compared with the probe's buffer, so a delete
        // or seek matches on the values the caller gave and needs no read.
        TABSPageItemID id = TABSPageItemID::load(ref);
        if (address_ && id == *address_)
            return ownRecord();
        // One record is cached, since neighbouring parts of a key may tie on the same entry. The
        // returned pointer is good until another record is fetched; ownRecord uses a separate
        // buffer, so both can be held together.
        if (!fetched_.empty() && fetchedId_ == id)
            return fetched_.data();
        read(index_, id, fetched_);
        fetchedId_ = id;
        return fetched_.data();
    }

    const TABSBTreeIndex& index_;
    const uint8_t* record_;
    std::vector<uint8_t> key_;
    int partCount_;
    // Kept in the probe itself, not allocated: the leading parts are the ones compared most.
    static constexpr int kPreparedParts = 4;
    std::array<std::optional<AnsiTextProbe>, kPreparedParts> texts_;
    std::optional<TABSPageItemID> address_;
    int tieBreak_;
    mutable std::vector<uint8_t> fetched_;
    mutable TABSPageItemID fetchedId_;
    mutable std::vector<uint8_t> own_;
};

std::unique_ptr<TABSBTreeIndex> TABSBTreeIndex::create(PageStore& store,
                                                       const TABSRecordLayout& layout,
                                                       TABSIndexDef def, TABSRecordReader reader) {
    std::unique_ptr<TemporaryPageStore> own;
    if (def.temporary)
        own = std::make_unique<TemporaryPageStore>();
    PageStore& target = own ? *own : store;
    // A throwaway key layout gives the key size that the root needs. It also rejects bad columns
    // before a root page is allocated.
    uint16_t keySize = TABSIndexKeyLayout(layout, def).shortKeySize();
    def.rootPageNo = BTree::create(target, def.objectId, keySize);
    return std::unique_ptr<TABSBTreeIndex>(
        new TABSBTreeIndex(std::move(own), store, layout, std::move(def), std::move(reader)));
}

TABSBTreeIndex::TABSBTreeIndex(PageStore& store, const TABSRecordLayout& layout, TABSIndexDef def,
                               TABSRecordReader reader)
    : TABSBTreeIndex(nullptr, store, layout, std::move(def), std::move(reader)) {}

// Members are initialised in declaration order, and this depends on it: keys_ reads def_, and
// tree_ reads ownStore_, def_ and keys_. Moving tree_ up in the class would hand it unset members;
// in its present place it is also destroyed before the store it uses.
TABSBTreeIndex::TABSBTreeIndex(std::unique_ptr<TemporaryPageStore> own, PageStore& store,
                               const TABSRecordLayout& layout, TABSIndexDef def,
                               TABSRecordReader reader)
    : ownStore_(std::move(own)), def_(std::move(def)), keys_(layout, def_),
      reader_(std::move(reader)),
      tree_(ownStore_ ? *ownStore_ : store, def_.objectId, keys_.shortKeySize(),
            TABSPageItemID::kStoredSize, def_.rootPageNo) {}

// The probe supplies both the key bytes to store and the order that finds their place. The
// record's address is part of that order, so equal keys can stand side by side.
void TABSBTreeIndex::insertRecord(const uint8_t* record, TABSPageItemID recordID) {
    Probe probe(*this, record, static_cast<int>(keys_.parts().size()), recordID, 0);
    uint8_t ref[TABSPageItemID::kStoredSize];
    recordID.store(ref);
    tree_.insert(probe.key().data(), ref, probe);
}

void TABSBTreeIndex::insertRecordAt(BTree::Descent at, const uint8_t* record,
                                    TABSPageItemID recordID) {
    uint8_t ref[TABSPageItemID::kStoredSize];
    recordID.store(ref);
    tree_.insertAtDescent(std::move(at), keys_.shortKey(record).data(), ref);
}

void TABSBTreeIndex::deleteRecord(const uint8_t* record, TABSPageItemID recordID) {
    Probe probe(*this, record, static_cast<int>(keys_.parts().size()), recordID, 0);
    if (!tree_.remove(probe))
        raise<nativeError::IndexEntryNotFound>();
}

bool TABSBTreeIndex::keyFieldsEqual(const uint8_t* a, const uint8_t* b) const {
    const TABSRecordLayout& layout = keys_.layout();
    for (const auto& part : keys_.parts()) {
        bool nullA = layout.isNull(a, part.fieldNo), nullB = layout.isNull(b, part.fieldNo);
        const TABSFieldDef& field = layout.field(part.fieldNo);
        // The test is on raw bytes, stricter than the index order: a change of letter case moves
        // the entry even in a case-insensitive column. When both fields are null, their bytes are
        // ignored.
        if (nullA != nullB ||
            (!nullA && std::memcmp(a + field.offset, b + field.offset, field.recordSize) != 0))
            return false;
    }
    return true;
}

void TABSBTreeIndex::updateRecord(const uint8_t* oldRecord, const uint8_t* newRecord,
                                  TABSPageItemID recordID) {
    if (keyFieldsEqual(oldRecord, newRecord))
        return;
    // The old entry goes first, while its address still pairs with the old values. Inserting first
    // would leave two entries with one address in the tree.
    deleteRecord(oldRecord, recordID);
    insertRecord(newRecord, recordID);
}

bool TABSBTreeIndex::canInsertRecord(const uint8_t* record, BTree::Descent* at) const {
    return canStore(record, TABSPageItemID{}, at);
}

bool TABSBTreeIndex::canUpdateRecord(const uint8_t* record, TABSPageItemID recordID) const {
    return canStore(record, recordID, nullptr);
}

// The descent that looks for equal keys stops before the first of them, which is where the
// record's entry goes when there is none: no entry then sorts the same, so the record's
// address, which would settle ties, cannot move the place.
bool TABSBTreeIndex::canStore(const uint8_t* record, TABSPageItemID recordID,
                              BTree::Descent* at) const {
    // One probe for the descent and the entries after it, so that a record read to settle a
    // tie is read once.
    Probe probe(*this, record, static_cast<int>(keys_.parts().size()), std::nullopt, -1);
    BTreePosition first = tree_.lowerBound(probe, at);
    probe.setTieBreak(0);
    bool unique = true;
    tree_.forEachEntryFrom(first, [&](const uint8_t* key, const uint8_t* ref) {
        if (probe.compare(key, ref) != 0)
            return false;
        unique = TABSPageItemID::load(ref) == recordID;
        return unique;
    });
    return unique;
}

void TABSBTreeIndex::addExistingRecords(const TABSRecordManager& records) {
    std::vector<uint8_t> record(keys_.layout().recordSize());
    for (auto id = records.firstRecord(); id; id = records.nextRecord(*id)) {
        if (!records.readRecord(*id, record.data()))
            raise<nativeError::IndexRecord>();
        insertRecord(record.data(), *id);
    }
}

TABSPageItemID TABSBTreeIndex::recordAt(BTreePosition p) const {
    return tree_.withEntry(
        p, [](const uint8_t*, const uint8_t* ref) { return TABSPageItemID::load(ref); });
}

std::vector<TABSPageItemID> TABSBTreeIndex::recordsInOrder() const {
    std::vector<TABSPageItemID> records;
    tree_.forEachLeaf([&](const IndexNode& leaf) {
        for (uint32_t i = 0; i < leaf.count(); ++i)
            records.push_back(TABSPageItemID::load(leaf.ref(i)));
        return true;
    });
    return records;
}

BTreePosition TABSBTreeIndex::seek(const uint8_t* record, TABSPageItemID recordID) const {
    return tree_.lowerBound(
        Probe(*this, record, static_cast<int>(keys_.parts().size()), recordID, 0));
}

int TABSBTreeIndex::compareAt(BTreePosition p, const uint8_t* record,
                              TABSPageItemID recordID) const {
    Probe probe(*this, record, static_cast<int>(keys_.parts().size()), recordID, 0);
    return tree_.withEntry(
        p, [&](const uint8_t* key, const uint8_t* ref) { return probe.compare(key, ref); });
}

uint64_t TABSBTreeIndex::positionOf(const uint8_t* record, TABSPageItemID recordID) const {
    BTreePosition p = seek(record, recordID);
    if (!p.valid() || recordAt(p) != recordID)
        raise<nativeError::IndexPosition>();
    return tree_.rankOf(p) + 1;
}

std::optional<TABSPageItemID> TABSBTreeIndex::recordAtPosition(uint64_t recNo) const {
    // Record numbers start at 1 and ranks at 0. Zero is turned away first because recNo is
    // unsigned and subtracting 1 would wrap to a huge rank.
    if (recNo == 0)
        return std::nullopt;
    BTreePosition p = tree_.atRank(recNo - 1);
    if (!p.valid())
        return std::nullopt;
    return recordAt(p);
}

bool TABSBTreeIndex::meets(BTreePosition p, const TABSSearchBound& bound) const {
    if (!p.valid())
        return false;
    Probe probe(*this, bound.record, bound.partCount, std::nullopt, 0);
    const int entryVsBound = -tree_.withEntry(
        p, [&](const uint8_t* key, const uint8_t* ref) { return probe.compare(key, ref); });
    switch (bound.condition) {
    case TABSSearchCondition::scEqual:
        return entryVsBound == 0;
    case TABSSearchCondition::scLower:
        return entryVsBound < 0;
    case TABSSearchCondition::scGreater:
        return entryVsBound > 0;
    case TABSSearchCondition::scLowerEqual:
        return entryVsBound <= 0;
    case TABSSearchCondition::scGreaterEqual:
        return entryVsBound >= 0;
    }
    return false;
}

// Take keys 3, 5, 5, 8 and a start value of 5. Forward, scEqual lands on the first 5 and scGreater
// on 8; backward, scEqual lands on the second 5 and scLower on 3.
BTreePosition TABSBTreeIndex::findRecord(bool forward, const TABSSearchBound& start,
                                         const TABSSearchBound* end) const {
    auto bound = [&](int tieBreak) {
        return tree_.lowerBound(
            Probe(*this, start.record, start.partCount, std::nullopt, tieBreak));
    };
    // An invalid position means the bound lies past the last entry, so the entry before it is the
    // last one.
    auto before = [&](BTreePosition p) { return p.valid() ? tree_.prior(p) : tree_.last(); };
    using C = TABSSearchCondition;
    BTreePosition p;
    if (forward) {
        switch (start.condition) {
        case C::scEqual:
        case C::scGreaterEqual:
            p = bound(-1);
            break;
        case C::scGreater:
            p = bound(+1);
            break;
        case C::scLower:
        case C::scLowerEqual:
            p = tree_.first();
            break;
        }
    } else {
        switch (start.condition) {
        case C::scEqual:
        case C::scLowerEqual:
            p = before(bound(+1));
            break;
        case C::scLower:
            p = before(bound(-1));
            break;
        case C::scGreater:
        case C::scGreaterEqual:
            p = tree_.last();
            break;
        }
    }
    // The jump gives just a candidate: an scEqual search for 4 in 3, 5, 8 lands on 5 and is
    // refused here. An empty tree or a step before the first entry fails too, because meets
    // rejects an invalid position.
    if (!meets(p, start) || (end && !meets(p, *end)))
        return {};
    return p;
}

BTreePosition TABSBTreeIndex::findKey(const uint8_t* record, int partCount,
                                      std::vector<uint8_t>* found) const {
    // One probe for the descent and for the check of the entry it ends on, so that a record
    // read to settle a tie is read once.
    Probe probe(*this, record, partCount, std::nullopt, -1);
    BTreePosition p = tree_.lowerBound(probe);
    if (!p.valid())
        return {};
    probe.setTieBreak(0);
    const bool same = tree_.withEntry(p, [&](const uint8_t* key, const uint8_t* ref) {
        if (probe.compare(key, ref) != 0)
            return false;
        if (found)
            *found = probe.fetched(TABSPageItemID::load(ref));
        return true;
    });
    return same ? p : BTreePosition{};
}

void TABSBTreeIndex::drop() {
    tree_.drop();
}

void TABSBTreeIndex::checkIntegrity(const TABSRecordManager& records,
                                    std::vector<std::string>& problems, bool inOrder) const {
    const std::string name = "index " + def_.name;
    tree_.checkStructure(name, problems);
    int parts = static_cast<int>(keys_.parts().size());
    // The records met: a bit per slot of each record page, by page number (a page that holds
    // a record is in the file, so the bits stay few); an address that holds none, which only a
    // damaged entry gives, is kept apart.
    std::vector<bool> metRecords;
    std::set<TABSPageItemID> metElsewhere;
    const size_t slots = records.slotsPerPage();
    // Same size, so that the copy of one into the other stays in place to be wiped.
    std::vector<uint8_t> record(keys_.layout().recordSize()), previous(record.size());
    const WipeAtExit wipeRecords([&] {
        wipeBytes(record);
        wipeBytes(previous);
    });
    bool havePrevious = false;
    TABSPageItemID previousID;
    uint64_t entries = 0;
    for (BTreePosition p = tree_.first(); p.valid(); p = tree_.next(p), ++entries) {
        TABSPageItemID id = recordAt(p);
        std::string where = name + ": entry " + std::to_string(entries) + " (record " +
                            std::to_string(id.pageNo) + ":" + std::to_string(id.itemNo) + "): ";
        const bool held = records.readRecord(id, record.data());
        bool firstEntry = true;
        if (held) {
            const size_t bit = static_cast<size_t>(id.pageNo) * slots + id.itemNo;
            if (bit >= metRecords.size())
                metRecords.resize(bit + 1);
            firstEntry = !metRecords[bit];
            metRecords[bit] = true;
        } else {
            firstEntry = metElsewhere.insert(id).second;
        }
        if (!firstEntry)
            problems.push_back(where + "second entry for the record");
        auto key = tree_.keyAt(p);
        auto ref = tree_.refAt(p);
        if (inOrder && havePrevious &&
            Probe(*this, previous.data(), parts, previousID, 0).compare(key.data(), ref.data()) >=
                0)
            problems.push_back(where + "out of order");
        if (!held) {
            problems.push_back(where + "no such record");
            havePrevious = false;
            continue;
        }
        if (keys_.shortKey(record.data()) != key)
            problems.push_back(where + "key does not match the record");
        previous = record;
        havePrevious = true;
        previousID = id;
    }
    if (entries != records.recordCount())
        problems.push_back(name + ": " + std::to_string(entries) + " entries for " +
                           std::to_string(records.recordCount()) + " records");
}

bool TABSBTreeIndex::hasTextColumn() const {
    return std::any_of(keys_.parts().begin(), keys_.parts().end(),
                       [](const TABSKeyPart& part) { return isAnsiTextType(part.type); });
}

// Neighbours are compared on their stored keys, as every search compares them; records are
// read only where two prefixes tie, so the check costs a walk over the leaves.
bool TABSBTreeIndex::isOrdered() const {
    const uint16_t keySize = keys_.shortKeySize();
    std::vector<uint8_t> previous;
    TABSPageItemID previousID;
    bool ordered = true;
    // previous outlives each callback, so the last entry of one leaf is also compared with the
    // first of the next. Returning false ends the walk at the first fault.
    tree_.forEachLeaf([&](const IndexNode& leaf) {
        for (uint32_t i = 0; i < leaf.count() && ordered; ++i) {
            if (!previous.empty() &&
                Probe(*this, previous.data(), previousID).compare(leaf.key(i), leaf.ref(i)) >= 0)
                ordered = false;
            previous.assign(leaf.key(i), leaf.key(i) + keySize);
            previousID = TABSPageItemID::load(leaf.ref(i));
        }
        return ordered;
    });
    return ordered;
}

} // namespace korvane::engine
