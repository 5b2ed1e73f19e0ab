/*
 * Presents a TSingleFileSystem container as a set of named files, with one object per open file.
 * OpenFile gets a handle from the container, notes the name in openNames_ and returns a
 * TPlainFile, whose calls go straight to the container under that handle. Destroying the
 * TPlainFile gives back both the handle and the name. openSharedContainer supplies the containers
 * and keeps one live instance per file and file system.
 */
#include "legacy/PlainFileSystem.h"

#include "legacy/LegacyError.h"
#include "platform/os/Collation.h"

#include <filesystem>
#include <map>
#include <mutex>

namespace korvane::legacy {

namespace {

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

} // namespace

TPlainFile::TPlainFile(TPlainFileSystem& owner, std::string name, int handle)
    : owner_(owner), name_(std::move(name)), handle_(handle) {}

// Reaches into owner_, so the adapter must still be alive here. Erasing the name is what lets
// OpenFile accept it again.
TPlainFile::~TPlainFile() {
    owner_.container_->FileClose(handle_);
    owner_.openNames_.erase(name_);
}

int64_t TPlainFile::Read(void* buffer, int64_t count) {
    return owner_.container_->FileRead(handle_, buffer, count);
}

int64_t TPlainFile::Write(const void* buffer, int64_t count) {
    return owner_.container_->FileWrite(handle_, buffer, count);
}

int64_t TPlainFile::Seek(int64_t offset, int origin) {
    return owner_.container_->FileSeek(handle_, offset, origin);
}

int64_t TPlainFile::Size() const {
    return owner_.container_->FileGetSize(handle_);
}

bool TPlainFile::SetSize(int64_t size) {
    return owner_.container_->FileSetSize(handle_, size) == size;
}

bool TPlainFileSystem::CaseInsensitiveLess::operator()(const std::string& a,
                                                       const std::string& b) const {
    return compareAnsiText(a, b, true) < 0;
}

TPlainFileSystem::TPlainFileSystem(std::shared_ptr<TSingleFileSystem> container)
    : container_(std::move(container)) {}

std::unique_ptr<TPlainFile> TPlainFileSystem::OpenFile(const std::string& name,
                                                       const OpenOptions& options) {
    // The container itself would open the same file twice, since its FileOpen does not look at the
    // open count; this check is what keeps a name to one handle.
    if (openNames_.count(name))
        throw ELegacyError("TPlainFileSystem.OpenFile - File " + quoted(name) +
                           " is already open.");
    int handle;
    // Create replaces a closed file of that name and ignores ReadOnly and Exclusive.
    if (options.Create) {
        handle = container_->FileCreate(name);
        if (handle < 0)
            throw ELegacyError("Cannot create file " + quoted(name));
    } else {
        uint16_t readOnly = options.Exclusive ? fmExclusiveReadOnly : fmSharedReadOnly;
        uint16_t readWrite = options.Exclusive ? fmExclusiveReadWrite : fmSharedReadWrite;
        handle = container_->FileOpen(name, options.ReadOnly ? readOnly : readWrite);
        if (handle < 0 && !options.ReadOnly)
            handle = container_->FileOpen(name, readOnly);
        if (handle < 0)
            throw ELegacyError("Cannot open file " + quoted(name));
    }
    // Noted only once the container has given a handle, so a failed open leaves no name behind
    // that would block the next try.
    openNames_.insert(name);
    return std::unique_ptr<TPlainFile>(new TPlainFile(*this, name, handle));
}

bool TPlainFileSystem::DeleteFile(const std::string& name) {
    return container_->DeleteFile(name);
}

bool TPlainFileSystem::RenameFile(const std::string& oldName, const std::string& newName) {
    return container_->RenameFile(oldName, newName);
}

bool TPlainFileSystem::FileExists(const std::string& name) const {
    return container_->FileExists(name);
}

std::vector<std::string> TPlainFileSystem::ListFiles(const std::string& extension) const {
    std::vector<std::string> names;
    TSearchRec rec;
    // ".dat" becomes the mask "*.dat", which also finds "A.DAT". Attributes 0 leave folders out.
    for (bool found = container_->FindFirst("*" + extension, 0, rec); found;
         found = container_->FindNext(rec))
        names.push_back(rec.Name);
    container_->FindClose(rec);
    return names;
}

std::shared_ptr<TSingleFileSystem> openSharedContainer(const std::string& fileName, uint16_t mode,
                                                       std::string_view password, FileSystem& fs) {
    static std::mutex lock;
    // Weak pointers, so the map does not keep a container open: it closes with its last user, and
    // the next request opens it anew.
    static std::map<std::pair<FileSystem*, std::string>, std::weak_ptr<TSingleFileSystem>> open;
    std::error_code ec;
    // Different spellings of one path must give one key; if the path cannot be resolved, the name
    // is used as given.
    std::string name = std::filesystem::weakly_canonical(fileName, ec).string();
    if (ec)
        name = fileName;
    const std::pair<FileSystem*, std::string> key(&fs, name);
    // Held until the new container is in the map, so two threads cannot both open the same file.
    std::lock_guard guard(lock);
    if (auto existing = open[key].lock()) {
        if (!existing->IsPasswordValid(password))
            throw ELegacyError(
                "TSingleFileSystem.Create - invalid password specified, file name = " +
                quoted(fileName));
        return existing;
    }
    // Compression level, shape and part size count only when mode is fmCreate; opening an existing
    // container does not use them.
    auto container = std::make_shared<TSingleFileSystem>(fileName, mode, password, 0, NormalShape,
                                                         THugeFile::DefaultPartitionSize, fs);
    open[key] = container;
    return container;
}

} // namespace korvane::legacy
