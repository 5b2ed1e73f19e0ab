#include "legacy/tables/MemoryInnerFiles.h"

#include "legacy/tables/LegacyTableError.h"

#include <algorithm>
#include <cstring>

namespace korvane::legacy {

namespace {

// Folds only A to Z, so code-page letters above 127 keep their case and two names differing in
// such a letter are different files.
std::string lowerAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

class MemoryInnerFile : public InnerFile {
public:
    // The flag is raised here and dropped in the destructor, so a file stays unavailable to others
    // exactly as long as its handle lives.
    MemoryInnerFile(std::shared_ptr<MemoryInnerFileSystem::Entry> entry, bool writable)
        : entry_(std::move(entry)), writable_(writable) {
        entry_->open = true;
    }
    ~MemoryInnerFile() override { entry_->open = false; }

    std::size_t readAt(std::uint64_t offset, void* buffer, std::size_t count) override {
        const auto& data = entry_->data;
        // Must come before the subtraction below, which is unsigned and would wrap to a huge count
        // for an offset past the end.
        if (offset >= data.size()) {
            return 0;
        }
        // With 10 bytes stored, a read of 5 at offset 8 copies 2 and returns 2.
        const std::size_t n = std::min<std::uint64_t>(count, data.size() - offset);
        std::memcpy(buffer, data.data() + offset, n);
        return n;
    }
    void writeAt(std::uint64_t offset, const void* data, std::size_t count) override {
        requireWritable();
        auto& bytes = entry_->data;
        // Writing past the end fills the gap with zeros: 2 bytes at offset 6 of a 4-byte file make
        // it 8 long, with bytes 4 and 5 zero.
        if (offset + count > bytes.size()) {
            bytes.resize(offset + count);
        }
        if (count > 0) {
            std::memcpy(bytes.data() + offset, data, count);
        }
    }
    std::uint64_t size() override { return entry_->data.size(); }
    void setSize(std::uint64_t size) override {
        requireWritable();
        entry_->data.resize(size);
    }
    bool writable() const override { return writable_; }

private:
    void requireWritable() const {
        if (!writable_) {
            throw ELegacyTableError("Cannot write file \"" + entry_->name + "\"");
        }
    }
    std::shared_ptr<MemoryInnerFileSystem::Entry> entry_;
    bool writable_;
};

} // namespace

bool MemoryInnerFileSystem::exists(const std::string& name) {
    return files_.count(lowerAscii(name)) != 0;
}

std::unique_ptr<InnerFile> MemoryInnerFileSystem::open(const std::string& name, bool writable) {
    auto it = files_.find(lowerAscii(name));
    if (it == files_.end()) {
        throw ELegacyTableError("Cannot open file \"" + name + "\"");
    }
    if (it->second->open) {
        throw ELegacyTableError("TPlainFileSystem.OpenFile - File \"" + name +
                                "\" is already open.");
    }
    // The read-only state is sampled now; a later setReadOnly does not change handles already
    // given out.
    return std::make_unique<MemoryInnerFile>(it->second, writable && !readOnly_);
}

std::unique_ptr<InnerFile> MemoryInnerFileSystem::create(const std::string& name) {
    auto it = files_.find(lowerAscii(name));
    if (readOnly_ || (it != files_.end() && it->second->open)) {
        throw ELegacyTableError("Cannot create file \"" + name + "\"");
    }
    auto entry = std::make_shared<Entry>();
    entry->name = name;
    files_[lowerAscii(name)] = entry;
    return std::make_unique<MemoryInnerFile>(entry, true);
}

bool MemoryInnerFileSystem::remove(const std::string& name) {
    auto it = files_.find(lowerAscii(name));
    if (readOnly_ || it == files_.end() || it->second->open) {
        return false;
    }
    files_.erase(it);
    return true;
}

bool MemoryInnerFileSystem::rename(const std::string& from, const std::string& to) {
    auto it = files_.find(lowerAscii(from));
    if (readOnly_ || it == files_.end() || it->second->open) {
        return false;
    }
    // A change of case alone maps to the same key, so the clash test must skip it or the file
    // would collide with itself.
    if (lowerAscii(from) != lowerAscii(to) && files_.count(lowerAscii(to)) != 0) {
        return false;
    }
    // Holds the entry across the erase, which drops the map's own reference, so the bytes move to
    // the new key uncopied.
    auto entry = it->second;
    files_.erase(it);
    entry->name = to;
    files_[lowerAscii(to)] = entry;
    return true;
}

std::vector<std::string> MemoryInnerFileSystem::list(const std::string& extension) {
    std::vector<std::string> names;
    const std::string suffix = lowerAscii(extension);
    for (const auto& [key, entry] : files_) {
        if (key.size() >= suffix.size() &&
            key.compare(key.size() - suffix.size(), suffix.size(), suffix) == 0) {
            // Matching uses the lower-case key, but the caller gets the name as it was last
            // spelled, in key order.
            names.push_back(entry->name);
        }
    }
    return names;
}

std::vector<unsigned char>& MemoryInnerFileSystem::bytes(const std::string& name) {
    auto it = files_.find(lowerAscii(name));
    if (it == files_.end()) {
        throw ELegacyTableError("Cannot open file \"" + name + "\"");
    }
    return it->second->data;
}

void MemoryInnerFileSystem::put(const std::string& name, std::vector<unsigned char> bytes) {
    auto entry = std::make_shared<Entry>();
    entry->name = name;
    entry->data = std::move(bytes);
    files_[lowerAscii(name)] = entry;
}

bool MemoryContainerStore::exists(const std::string& fileName) {
    return containers_.count(fileName) != 0;
}

OpenedContainer MemoryContainerStore::open(const std::string& fileName, std::string_view password,
                                           bool) {
    auto it = containers_.find(fileName);
    if (it == containers_.end()) {
        add(fileName, password);
        it = containers_.find(fileName);
    }
    if (!it->second.password.empty() && it->second.password.view() != password) {
        throw ELegacyTableError("TSingleFileSystem.Create - invalid password specified, "
                                "file name = \"" +
                                fileName + "\"");
    }
    return {it->second.files, !it->second.password.empty()};
}

std::shared_ptr<MemoryInnerFileSystem> MemoryContainerStore::add(const std::string& fileName,
                                                                 std::string_view password) {
    auto files = std::make_shared<MemoryInnerFileSystem>();
    containers_[fileName] = {files, SecretString(password)};
    return files;
}

std::shared_ptr<MemoryInnerFileSystem> MemoryContainerStore::files(const std::string& fileName) {
    auto it = containers_.find(fileName);
    return it == containers_.end() ? nullptr : it->second.files;
}

} // namespace korvane::legacy
