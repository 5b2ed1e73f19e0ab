/*
 * Gives table code positional reads and writes on the inner files of a container, and chooses how
 * a container is opened. The store picks memory or disk and an open mode, then hands out a file
 * system over the shared container. Files opened from it turn an offset into a seek followed by a
 * read or write. Reads report trouble as a short count, while failed writes and size changes
 * raise.
 */
#include "legacy/tables/ContainerFiles.h"

#include "legacy/LegacyError.h"
#include "legacy/tables/LegacyTableError.h"

namespace korvane::legacy {

namespace {

class ContainerInnerFile : public InnerFile {
public:
    ContainerInnerFile(std::shared_ptr<TSingleFileSystem> container,
                       std::unique_ptr<TPlainFile> file, bool writable)
        : container_(std::move(container)), file_(std::move(file)), writable_(writable) {}

    // A failed seek or a negative count becomes 0, so the caller must compare the result with the
    // count it asked for.
    std::size_t readAt(std::uint64_t offset, void* buffer, std::size_t count) override {
        if (file_->Seek(static_cast<std::int64_t>(offset), 0) < 0) {
            return 0;
        }
        std::int64_t read = 0;
        try {
            read = file_->Read(buffer, static_cast<std::int64_t>(count));
        } catch (const ELegacyError& error) {
            // A damaged page map: say whose it is.
            throw ELegacyError(error.Message() + " File \"" + file_->Name() + "\".");
        }
        return read < 0 ? 0 : static_cast<std::size_t>(read);
    }
    // The container keeps one such number for its files together, so ask right after the short
    // read it should explain.
    std::int64_t lastDamagedPage() const override { return container_->LastDamagedPageNo(); }
    void writeAt(std::uint64_t offset, const void* data, std::size_t count) override {
        if (count == 0) {
            return;
        }
        // The tests run left to right: nothing is sought in a read-only file, and a partial write
        // counts as a failure.
        if (!writable_ || file_->Seek(static_cast<std::int64_t>(offset), 0) < 0 ||
            file_->Write(data, static_cast<std::int64_t>(count)) !=
                static_cast<std::int64_t>(count)) {
            throw ELegacyTableError("TAbstractFile.WriteBuffer - Stream write error");
        }
    }
    std::uint64_t size() override {
        const std::int64_t size = file_->Size();
        return size < 0 ? 0 : static_cast<std::uint64_t>(size);
    }
    void setSize(std::uint64_t size) override {
        if (!writable_ || !file_->SetSize(static_cast<std::int64_t>(size))) {
            throw ELegacyTableError("TAbstractFile.SetSize - cannot set the size of file \"" +
                                    file_->Name() + "\"");
        }
    }
    bool writable() const override { return writable_; }

private:
    // Declared before file_ and so destroyed after it: the container outlives the file that is
    // open in it.
    std::shared_ptr<TSingleFileSystem> container_;
    std::unique_ptr<TPlainFile> file_;
    bool writable_;
};

} // namespace

// container_ is declared first, so it takes its copy before plain_ receives the moved pointer.
ContainerInnerFiles::ContainerInnerFiles(std::shared_ptr<TSingleFileSystem> container)
    : container_(container), plain_(std::move(container)) {}

bool ContainerInnerFiles::readOnly() const {
    return container_->ReadOnly();
}

bool ContainerInnerFiles::exists(const std::string& name) {
    return plain_.FileExists(name);
}

std::unique_ptr<InnerFile> ContainerInnerFiles::open(const std::string& name, bool writable) {
    TPlainFileSystem::OpenOptions options;
    // Asking for write access in a read-only container does not raise here; the file comes back
    // with writable() false.
    options.ReadOnly = !writable || container_->ReadOnly();
    return std::make_unique<ContainerInnerFile>(container_, plain_.OpenFile(name, options),
                                                !options.ReadOnly);
}

std::unique_ptr<InnerFile> ContainerInnerFiles::create(const std::string& name) {
    TPlainFileSystem::OpenOptions options;
    options.Create = true;
    return std::make_unique<ContainerInnerFile>(container_, plain_.OpenFile(name, options), true);
}

bool ContainerInnerFiles::remove(const std::string& name) {
    return plain_.DeleteFile(name);
}

bool ContainerInnerFiles::rename(const std::string& from, const std::string& to) {
    return plain_.RenameFile(from, to);
}

std::vector<std::string> ContainerInnerFiles::list(const std::string& extension) {
    return plain_.ListFiles(extension);
}

bool SingleFileContainerStore::exists(const std::string& fileName) {
    return fs_.exists(fileName);
}

OpenedContainer SingleFileContainerStore::open(const std::string& fileName,
                                               std::string_view password, bool inMemory) {
    if (inMemory) {
        return memory_.open(fileName, password, true);
    }
    std::shared_ptr<TSingleFileSystem> container;
    if (!fs_.exists(fileName)) {
        container = openSharedContainer(fileName, fmCreate, password, fs_);
    } else if (fs_.isReadOnly(fileName)) {
        container = openSharedContainer(fileName, fmOpenContainerReadOnly, password, fs_);
    } else {
        try {
            // A failure for a reason other than access, such as a wrong password, is tried again
            // read-only, and the second exception reaches the caller.
            container = openSharedContainer(fileName, fmOpenContainerReadWrite, password, fs_);
        } catch (const Exception&) {
            container = openSharedContainer(fileName, fmOpenContainerReadOnly, password, fs_);
        }
    }
    return {std::make_shared<ContainerInnerFiles>(container), container->Encrypted()};
}

} // namespace korvane::legacy
