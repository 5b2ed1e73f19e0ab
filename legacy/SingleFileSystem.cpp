/*
 * Keeps a tree of folders and files inside one paged container, with optional encryption of the
 * whole container or of single files. A path is resolved through the directory to an entry index,
 * and newHandle ties that index to a position, a mode and a key. Reads and writes turn the
 * position into a page of the file's map and an offset in it, and pass that page through pages_.
 * The directory entry holds the file size, so operations that change the length end by writing the
 * entry. Open counts in the directory keep open entries from being deleted or renamed.
 */
#include "legacy/SingleFileSystem.h"

#include "legacy/LegacyError.h"
#include "legacy/PasswordHeader.h"

#include <algorithm>
#include <cstring>

namespace korvane::legacy {

namespace {

// The sharing field of an open mode (bits 4-6) and its "others may read and write" value.
constexpr uint16_t kShareField = 0x70;
constexpr uint16_t kShareDenyNone = 0x40;

// The low two bits hold the access: 0x40 is read-only, 0x42 is not.
bool isReadOnlyMode(uint16_t mode) {
    return (mode & 3) == 0;
}

// Only 0x40 in the sharing field gives shared access: 0x42 is shared, 0x12 is exclusive, and so is
// a mode with no sharing bits.
FileShare shareOf(uint16_t mode) {
    return (mode & kShareField) == kShareDenyNone ? FileShare::Shared : FileShare::Exclusive;
}

THugeFile openPartFiles(const std::string& fileName, uint16_t mode, FileSystem& fs) {
    if (!fs.exists(fileName))
        throw ELegacyError("File '" + fileName + "' not found");
    return THugeFile::open(fileName,
                           isReadOnlyMode(mode) ? FileAccess::Read : FileAccess::ReadWrite,
                           shareOf(mode), fs);
}

// The checks run before THugeFile::create, so a bad shape or part size leaves no file behind.
THugeFile createPartFiles(const std::string& fileName, TContainerShape shape, int64_t partSize,
                          FileSystem& fs) {
    if (shape.PageSize < TPageFileManager::MinPageSize)
        throw ELegacyError("TPageFileManager.Create - page size should be >= " +
                           std::to_string(TPageFileManager::MinPageSize) + "bytes .");
    if (shape.ExtentPageCount < 1)
        throw ELegacyError("TPageFileManager.Create - extent page count should be >= 1 Page.");
    if (partSize < THugeFile::MinPartitionSize)
        throw ELegacyError("File part size is too small. Minimal part size is " +
                           std::to_string(THugeFile::MinPartitionSize));
    return THugeFile::create(fileName, partSize, fs);
}

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

// Case-insensitive wildcard match of a name against a mask with * and ?.
bool matchesMask(std::string_view name, std::string_view mask) {
    size_t n = 0, m = 0, starMask = std::string_view::npos, starName = 0;
    auto fold = [](char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; };
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == '?' || fold(mask[m]) == fold(name[n]))) {
            ++n;
            ++m;
        } else if (m < mask.size() && mask[m] == '*') {
            starMask = m++;
            starName = n;
        } else if (starMask != std::string_view::npos) {
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    // Stars left at the end of the mask may stand for nothing; any other rest means the name was
    // too short.
    while (m < mask.size() && mask[m] == '*')
        ++m;
    return m == mask.size();
}

} // namespace

// The part files are opened or created while pages_ is initialized, before the body runs, so their
// errors are raised before any header or password work.
TSingleFileSystem::TSingleFileSystem(const std::string& fileName, uint16_t mode,
                                     std::string_view password, uint8_t compressionLevel,
                                     TContainerShape shape, int64_t partSize, FileSystem& fs)
    : pages_(mode == fmCreate ? createPartFiles(fileName, shape, partSize, fs)
                              : openPartFiles(fileName, mode, fs),
             fileName) {
    if (mode == fmCreate)
        create(password, compressionLevel, shape);
    else
        open(password);
}

// The header comes first, because it tells whether a password is needed and holds the data to test
// it. The key must exist before loadStructures, which passes it to the directory.
void TSingleFileSystem::open(std::string_view password) {
    pages_.LoadHeader();
    if (Encrypted()) {
        auto keyString = testPassword(pages_.Header().PasswordHeader, password);
        if (!keyString)
            throw ELegacyError(
                "TSingleFileSystem.Create - invalid password specified, file name = " +
                quoted(FileName()));
        containerKey_ = std::make_unique<TCipherMachine>(keyString->data(), keyString->size());
    }
    loadStructures();
    freeSpace_->Load();
    directory_->Load();
}

// Fills in the header of a new container, derives the key, and only then builds the managers that
// work from them. An empty password means no encryption.
void TSingleFileSystem::create(std::string_view password, uint8_t compressionLevel,
                               TContainerShape shape) {
    auto& h = pages_.Header();
    h.PageSize = shape.PageSize;
    h.ExtentPageCount = shape.ExtentPageCount;
    h.CompressionLevel = compressionLevel;
    if (!password.empty()) {
        h.PasswordHeader = makePasswordHeader(password);
        h.EncMethod = 1;
        // The key string comes from the header just made, by the same call that open uses, so both
        // derive the key in one way.
        auto keyString = testPassword(h.PasswordHeader, password);
        containerKey_ = std::make_unique<TCipherMachine>(keyString->data(), keyString->size());
    }
    // Page 0 holds the header, so the stream starts one page long, in line with the default
    // TOTALPageCount of 1.
    pages_.File().resize(h.PageSize);
    loadStructures();
    freeSpace_->Format();
}

// The managers are built on pages_, freeSpace_ and a raw pointer to the container key, which is
// null when there is no encryption. Replacing containerKey_ later would leave the directory with a
// dangling pointer.
void TSingleFileSystem::loadStructures() {
    freeSpace_ = std::make_unique<TFreeSpaceManager>(pages_);
    // Looks up OnDiskFull at the time of the call, so a callback set after construction is still
    // reached. The captured this requires the object to stay where it is.
    freeSpace_->OnDiskFull = [this] {
        if (OnDiskFull)
            OnDiskFull();
    };
    directory_ = std::make_unique<TDIRManager>(pages_, *freeSpace_, containerKey_.get());
    fileMaps_ = std::make_unique<TUserFilePageMapManager>(pages_, *freeSpace_);
}

// A container without encryption accepts any password, so openSharedContainer turns nobody away
// from it.
bool TSingleFileSystem::IsPasswordValid(std::string_view password) const {
    return !Encrypted() || testPassword(pages_.Header().PasswordHeader, password).has_value();
}

// Splits a path into its folder (which must exist) and its last part. Paths start at the
// root, the only current folder; ".." climbs to the parent.
std::optional<TSingleFileSystem::TPath> TSingleFileSystem::splitPath(std::string_view path) const {
    std::vector<std::string_view> parts;
    size_t start = 0;
    // Runs one step past the end to add the last part, so parts has at least one element even for
    // an empty path. "\a\..\b.dat" gives "", "a", ".." and "b.dat".
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || isSeparator(path[i])) {
            parts.push_back(path.substr(start, i - start));
            start = i + 1;
        }
    }
    // A leading separator only names the root, so its empty part is dropped. Empty parts further
    // on, as in "a\\b", make the path invalid.
    if (parts.size() > 1 && parts.front().empty())
        parts.erase(parts.begin());
    TPath result;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        if (parts[i].empty())
            return std::nullopt;
        if (parts[i] == "..") {
            // At the root there is nothing to climb to, so ".." stays there.
            if (result.ParentID >= 0)
                result.ParentID = directory_->Item(result.ParentID).ParentID;
            // The parent number comes from a stored entry; one outside -1 to Count() - 1 would be
            // used as an index in the next step.
            if (result.ParentID < -1 || result.ParentID >= directory_->Count())
                return std::nullopt;
            continue;
        }
        int32_t folder = directory_->Find(result.ParentID, parts[i]);
        if (folder < 0 || !directory_->Item(folder).IsFolder)
            return std::nullopt;
        result.ParentID = folder;
    }
    // The last part must name an entry, so a path ending in a separator or in ".." has no result.
    if (parts.back().empty() || parts.back() == "..")
        return std::nullopt;
    result.Name = std::string(parts.back().substr(0, TDirectoryElement::MaxNameLength));
    return result;
}

// May return a folder as well as a file, so callers that want one kind test IsFolder themselves. A
// path that cannot be split gives -1, like a name that is not there.
int32_t TSingleFileSystem::findEntry(std::string_view path) const {
    auto split = splitPath(path);
    return split ? directory_->Find(split->ParentID, split->Name) : -1;
}

// Walks down from the root, adding each folder that is missing, and returns the index of the last
// one. An empty path or a lone separator gives -1, which is the root, but -1 is also the result of
// a failure; a caller has to rule out the empty path to tell them apart. Unlike splitPath it does
// not accept "..".
int32_t TSingleFileSystem::ensureFolder(std::string_view path) {
    int32_t parent = -1;
    size_t start = path.empty() || !isSeparator(path.front()) ? 0 : 1;
    while (start < path.size()) {
        size_t end = start;
        while (end < path.size() && !isSeparator(path[end]))
            ++end;
        std::string_view name = path.substr(start, end - start);
        start = end + 1;
        if (name.empty() || name == "..")
            return -1;
        int32_t folder = directory_->Find(parent, name);
        // A file already has this name, so no folder can take its place in the path.
        if (folder >= 0 && !directory_->Item(folder).IsFolder)
            return -1;
        if (folder < 0) {
            TDirectoryElement entry;
            entry.CreationTime = entry.LastModifiedTime = entry.LastAccessTime = fileTimeNow();
            entry.ParentID = parent;
            entry.IsFolder = 1;
            entry.FileName = std::string(name.substr(0, TDirectoryElement::MaxNameLength));
            folder = directory_->AddItem(entry);
            if (folder < 0)
                return -1;
        }
        parent = folder;
    }
    return parent;
}

bool TSingleFileSystem::FileExists(std::string_view name) const {
    int32_t index = findEntry(name);
    return index >= 0 && !directory_->Item(index).IsFolder;
}

// Null for a negative number, one past the end, or a slot whose file has been closed. The pointer
// leads into handles_, so do not keep it across newHandle, which can add a slot.
TSingleFileSystem::TUserFileHandle* TSingleFileSystem::handle(int h) {
    return h >= 0 && size_t(h) < handles_.size() && handles_[size_t(h)] ? &*handles_[size_t(h)]
                                                                        : nullptr;
}

const TSingleFileSystem::TUserFileHandle* TSingleFileSystem::handle(int h) const {
    return const_cast<TSingleFileSystem*>(this)->handle(h);
}

// Reuses the lowest empty slot: with 0, 1 and 2 open, closing 1 makes the next handle 1 again. A
// closed number may therefore soon stand for another file. The open count raised here is lowered
// by FileClose.
int TSingleFileSystem::newHandle(int32_t fileID, uint16_t mode,
                                 std::unique_ptr<TCipherMachine> key) {
    auto free = std::find_if(handles_.begin(), handles_.end(), [](auto& h) { return !h; });
    if (free == handles_.end())
        free = handles_.insert(handles_.end(), std::nullopt);
    *free = TUserFileHandle{fileID, 0, mode, std::move(key)};
    ++directory_->OpenCount(fileID);
    return int(free - handles_.begin());
}

// Replaces a closed file of the same name; a folder or an open file there makes DeleteFile refuse.
// The folder must exist already, since splitPath does not create it. Returns an open handle or a
// failure code.
int TSingleFileSystem::FileCreate(std::string_view name, std::string_view password) {
    if (ReadOnly())
        return sfsNotFound;
    if (findEntry(name) >= 0 && !DeleteFile(name))
        return sfsCannotReplace;
    auto path = splitPath(name);
    if (!path)
        return sfsNotFound;
    TDirectoryElement entry;
    entry.CreationTime = entry.LastModifiedTime = entry.LastAccessTime = fileTimeNow();
    entry.ParentID = path->ParentID;
    entry.FileName = path->Name;
    std::unique_ptr<TCipherMachine> key;
    if (!password.empty()) {
        entry.PasswordHeader = makePasswordHeader(password);
        entry.EncMethod = 1;
        auto keyString = testPassword(entry.PasswordHeader, password);
        key = std::make_unique<TCipherMachine>(keyString->data(), keyString->size());
    }
    int32_t index = directory_->AddItem(entry);
    if (index < 0)
        return index;
    // The index may have belonged to an earlier entry, whose page map must not be used for the new
    // file.
    fileMaps_->Forget(index);
    return newHandle(index, fmExclusiveReadWrite, std::move(key));
}

// A file with its own password opens only with that password, even when the container is encrypted
// and already unlocked. The mode is kept in the handle, where FileWrite and FileSetSize consult
// it.
int TSingleFileSystem::FileOpen(std::string_view name, uint16_t mode, std::string_view password) {
    if (mode == fmCreate)
        return FileCreate(name, password);
    int32_t index = findEntry(name);
    if (index < 0 || directory_->Item(index).IsFolder)
        return -1;
    TDirectoryElement entry = directory_->Item(index);
    std::unique_ptr<TCipherMachine> key;
    if (entry.EncMethod != 0) {
        auto keyString = testPassword(entry.PasswordHeader, password);
        if (!keyString)
            return -1;
        key = std::make_unique<TCipherMachine>(keyString->data(), keyString->size());
    }
    int h = newHandle(index, mode, std::move(key));
    // Opening a file updates its access time and so writes to the directory, which a read-only
    // container must not do.
    if (!ReadOnly()) {
        entry.LastAccessTime = fileTimeNow();
        directory_->WriteItem(index, entry);
    }
    return h;
}

// A file's own key takes the place of the container key for its data pages; the two are not
// combined. The result is null when there is neither.
const TCipherMachine* TSingleFileSystem::pageKey(const TUserFileHandle& h) const {
    // The page key string would pass through UTF-16 and back under the ANSI code page on its
    // way to the data pages; with a single-byte code page that leaves all 33 bytes as they are.
    return h.Key ? h.Key.get() : containerKey_.get();
}

// Copies page by page from the handle's position and moves it by the bytes copied. With 4000 data
// bytes per page, 300 bytes from position 3900 are 100 from offset 3900 of page 0 and 200 from the
// start of page 1. A damaged page ends the loop: the bytes before it are returned, and lastError_
// and lastDamagedPageNo_ tell what stopped it.
int64_t TSingleFileSystem::FileRead(int handleNo, void* buffer, int64_t count) {
    TUserFileHandle* h = handle(handleNo);
    if (!h)
        return -1;
    const TDirectoryElement& entry = directory_->Item(h->FileID);
    // Cuts the request at the end of the file. A position beyond the end makes the count negative,
    // which reads as 0 bytes.
    count = std::min(count, entry.FileSize - h->Position);
    if (count <= 0)
        return 0;
    const int32_t dataSize = pages_.DataSize();
    const TFileMap& map = fileMaps_->GetMaps(h->FileID, entry);
    // The entry claims data here, as count is above 0, so an empty map contradicts it.
    if (map.DataPages.empty())
        throw ELegacyError("TSingleFileSystem.FileRead - no pages were found by UFM.");
    std::vector<uint8_t> page(static_cast<size_t>(dataSize));
    auto* out = static_cast<uint8_t*>(buffer);
    int64_t done = 0;
    while (done < count) {
        int64_t at = h->Position + done;
        size_t index = size_t(at / dataSize);
        if (index >= map.DataPages.size())
            break;
        TPageHeader header;
        int error =
            pages_.ReadPage(map.DataPages[index], header, page.data(), page.size(), pageKey(*h));
        if (error != 0) {
            lastError_ = error;
            lastDamagedPageNo_ = map.DataPages[index];
            break;
        }
        int64_t offset = at % dataSize;
        int64_t n = std::min<int64_t>(dataSize - offset, count - done);
        std::memcpy(out + done, page.data() + offset, size_t(n));
        done += n;
    }
    h->Position += done;
    return done;
}

// Bytes past the end of a file's last page may hold what an earlier, longer version of the
// file had there; before the file grows over them they are cleared, so that growing always
// shows zeros.
bool TSingleFileSystem::zeroTail(int32_t fileID, const TCipherMachine* key) {
    const TDirectoryElement& entry = directory_->Item(fileID);
    const int32_t dataSize = pages_.DataSize();
    int64_t offset = entry.FileSize % dataSize;
    if (entry.FileSize <= 0 || offset == 0)
        return true;
    const TFileMap& map = fileMaps_->GetMaps(fileID, entry);
    size_t index = size_t(entry.FileSize / dataSize);
    if (index >= map.DataPages.size())
        return false;
    std::vector<uint8_t> page(static_cast<size_t>(dataSize));
    TPageHeader header;
    int32_t pageNo = map.DataPages[index];
    if (pages_.ReadPage(pageNo, header, page.data(), page.size(), key) != 0)
        return false;
    // A tail that is already zero saves rewriting the page.
    if (std::all_of(page.begin() + offset, page.end(), [](uint8_t b) { return b == 0; }))
        return true;
    std::fill(page.begin() + offset, page.end(), 0);
    return pages_.WritePage(pageNo, header, page.data(), page.size(), key) == 0;
}

// Changes the file's page count first and its recorded size second, so a failed change of pages
// leaves the stored size alone. Bytes cut off inside the last page stay there until zeroTail
// clears them.
bool TSingleFileSystem::resizeFile(int32_t fileID, int64_t size) {
    TDirectoryElement entry = directory_->Item(fileID);
    int64_t pageCount = pagesForSize(size, pages_.DataSize());
    // Refuses a file that would need more pages than the whole stream can hold, before any page is
    // taken.
    if (pageCount > pages_.File().capacity() / pages_.Header().PageSize) {
        if (OnDiskFull)
            OnDiskFull();
        return false;
    }
    if (!fileMaps_->ResizePages(fileID, entry, pageCount))
        return false;
    entry.FileSize = size;
    directory_->WriteItem(fileID, entry);
    return true;
}

// Returns the bytes written; 0 also stands for a bad handle, a read-only handle or container, and
// failed preparation. Pages for the whole range are obtained before the first byte is written,
// then each page is filled in turn until the data ends or a page fails.
int64_t TSingleFileSystem::FileWrite(int handleNo, const void* buffer, int64_t count) {
    TUserFileHandle* h = handle(handleNo);
    if (!h || count <= 0 || ReadOnly() || isReadOnlyMode(h->Mode))
        return 0;
    const int32_t fileID = h->FileID;
    const int32_t dataSize = pages_.DataSize();
    const TCipherMachine* key = pageKey(*h);
    const int64_t end = h->Position + count;
    const int64_t oldSize = directory_->Item(fileID).FileSize;
    // After a seek past the end, the gap between the old end and the position becomes part of the
    // file and must not show old bytes.
    if (h->Position > oldSize && !zeroTail(fileID, key))
        return 0;
    // Growth inside the last page needs no new pages: from 5000 to 5200 bytes at 4000 per page
    // stays at two, and only the size at the end changes.
    if (pagesForSize(end, dataSize) > pagesForSize(oldSize, dataSize) && !resizeFile(fileID, end))
        return 0;
    // Fetched after the resize, so that it includes the pages just added.
    const TFileMap& map = fileMaps_->GetMaps(fileID, directory_->Item(fileID));
    TPageHeader header;
    header.PageType = ptFileData;
    // Marks the page as encrypted in the same cases in which pageKey yields a key.
    header.EncType = directory_->Item(fileID).EncMethod != 0 || Encrypted();
    std::vector<uint8_t> page(static_cast<size_t>(dataSize));
    auto* in = static_cast<const uint8_t*>(buffer);
    int64_t done = 0;
    while (done < count) {
        int64_t at = h->Position + done;
        int32_t pageNo = map.DataPages[size_t(at / dataSize)];
        int64_t offset = at % dataSize;
        int64_t n = std::min<int64_t>(dataSize - offset, count - done);
        TPageHeader old;
        // A page is written as a whole, so one that is only partly covered is read first to keep
        // its other bytes. A fully covered page skips the read.
        if (offset > 0 || n < dataSize) {
            lastError_ = pages_.ReadPage(pageNo, old, page.data(), page.size(), key);
            if (lastError_ != 0)
                break;
        }
        std::memcpy(page.data() + offset, in + done, size_t(n));
        lastError_ = pages_.WritePage(pageNo, header, page.data(), page.size(), key);
        if (lastError_ != 0)
            break;
        done += n;
    }
    h->Position += done;
    TDirectoryElement entry = directory_->Item(fileID);
    // Writing inside the file must not shorten it: position 300 in a file of 5000 leaves 5000.
    entry.FileSize = std::max(entry.FileSize, h->Position);
    entry.LastModifiedTime = fileTimeNow();
    directory_->WriteItem(fileID, entry);
    return done;
}

// Offset -30 from the end of a 100-byte file gives 70. A position past the end is allowed and does
// not change the size: FileRead returns 0 there, and FileWrite fills the gap. On -1 the position
// stays as it was.
int64_t TSingleFileSystem::FileSeek(int handleNo, int64_t offset, int origin) {
    TUserFileHandle* h = handle(handleNo);
    if (!h)
        return -1;
    int64_t base = origin == 0   ? 0
                   : origin == 1 ? h->Position
                                 : directory_->Item(h->FileID).FileSize;
    if (origin < 0 || origin > 2 || base + offset < 0)
        return -1;
    return h->Position = base + offset;
}

// Returns the new size or -1. The handle's position is not moved, so after shrinking it may lie
// past the end.
int64_t TSingleFileSystem::FileSetSize(int handleNo, int64_t size) {
    TUserFileHandle* h = handle(handleNo);
    if (!h || size < 0 || ReadOnly() || isReadOnlyMode(h->Mode))
        return -1;
    if (size > directory_->Item(h->FileID).FileSize && !zeroTail(h->FileID, pageKey(*h)))
        return -1;
    return resizeFile(h->FileID, size) ? size : -1;
}

int64_t TSingleFileSystem::FileGetSize(int handleNo) const {
    const TUserFileHandle* h = handle(handleNo);
    return h ? directory_->Item(h->FileID).FileSize : -1;
}

// A number that is not open is ignored. Otherwise the count goes down before the slot is emptied,
// because the slot holds the entry index.
void TSingleFileSystem::FileClose(int handleNo) {
    TUserFileHandle* h = handle(handleNo);
    if (!h)
        return;
    --directory_->OpenCount(h->FileID);
    handles_[size_t(handleNo)].reset();
}

// Releases the pages and keeps the entry, marked as deleted, so the other entries keep their
// indexes. If the pages cannot be released, the entry is not marked.
bool TSingleFileSystem::DeleteFile(std::string_view name) {
    int32_t index = findEntry(name);
    if (ReadOnly() || index < 0 || directory_->Item(index).IsFolder ||
        directory_->OpenCount(index) > 0)
        return false;
    TDirectoryElement entry = directory_->Item(index);
    if (!fileMaps_->ResizePages(index, entry, 0))
        return false;
    fileMaps_->Forget(index);
    entry.IsDeleted = 1;
    entry.LastModifiedTime = fileTimeNow();
    entry.FileSize = 0;
    directory_->WriteItem(index, entry);
    return true;
}

// The entry is rewritten once, under its new name. Marking it deleted first, as a separate
// write, would leave a deleted file with live pages on disk if the second write failed.
bool TSingleFileSystem::RenameFile(std::string_view oldName, std::string_view newName) {
    int32_t index = findEntry(oldName);
    if (ReadOnly() || index < 0 || directory_->OpenCount(index) > 0)
        return false;
    int32_t existing = findEntry(newName);
    // newName may lead to the very entry being renamed, which is no conflict.
    if (existing >= 0 && existing != index)
        return false;
    size_t slash = newName.find_last_of("\\/");
    // Empty both without a separator and with only a leading one; either way the target is the
    // root. "\new\b.dat" gives the folder "\new", created if missing, and the name "b.dat".
    std::string_view folder = slash == std::string_view::npos ? "" : newName.substr(0, slash);
    int32_t parent = folder.empty() ? -1 : ensureFolder(folder);
    std::string_view name = slash == std::string_view::npos ? newName : newName.substr(slash + 1);
    if ((!folder.empty() && parent < 0) || name.empty() || name == "..")
        return false;
    TDirectoryElement entry = directory_->Item(index);
    entry.ParentID = parent;
    entry.FileName = std::string(name.substr(0, TDirectoryElement::MaxNameLength));
    entry.LastModifiedTime = fileTimeNow();
    directory_->WriteItem(index, entry);
    return true;
}

// Collects the indexes of all matches at once and lets FindNext step through them, so entries
// added during a search do not appear in it. Only the last part of the path is a mask; the part
// before it must be an existing folder. Folders are listed only when attributes include
// faDirectory.
bool TSingleFileSystem::FindFirst(std::string_view path, uint32_t attributes,
                                  TSearchRec& searchRec) const {
    searchRec = TSearchRec{};
    size_t slash = path.find_last_of("\\/");
    std::string_view mask = slash == std::string_view::npos ? path : path.substr(slash + 1);
    int32_t parent = -1;
    if (slash != std::string_view::npos && slash > 0) {
        parent = findEntry(path.substr(0, slash));
        if (parent < 0 || !directory_->Item(parent).IsFolder)
            return false;
    }
    for (int32_t index : directory_->Children(parent)) {
        const auto& entry = directory_->Item(index);
        if ((!entry.IsFolder || (attributes & faDirectory)) && matchesMask(entry.FileName, mask))
            searchRec.Matches.push_back(index);
    }
    return FindNext(searchRec);
}

// Reads the entry when its turn comes, so size and time are current at that moment. At the end it
// returns false and leaves the last result in searchRec.
bool TSingleFileSystem::FindNext(TSearchRec& searchRec) const {
    if (searchRec.Next >= searchRec.Matches.size())
        return false;
    const auto& entry = directory_->Item(searchRec.Matches[searchRec.Next++]);
    searchRec.Name = entry.FileName;
    searchRec.Size = entry.FileSize;
    searchRec.Attr = entry.IsFolder ? faDirectory : entry.Attributes;
    searchRec.Time = entry.LastModifiedTime;
    return true;
}

// The search keeps its whole state in searchRec, so resetting that is all there is to release.
void TSingleFileSystem::FindClose(TSearchRec& searchRec) const {
    searchRec = TSearchRec{};
}

} // namespace korvane::legacy
