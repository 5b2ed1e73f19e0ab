// A crash at any write, sync or rename while a vault is copied over another leaves one of
// the two vaults whole.
#include "engine/api/DatabaseCheck.h"
#include "korvane/data/DataModules.h"
#include "platform/os/Exception.h"
#include "platform/os/FileReplace.h"
#include "tests/support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <map>

namespace korvane {
namespace {

struct Crash : std::runtime_error {
    Crash() : std::runtime_error("crash") {}
};

// One folder in memory that keeps, apart from what programs see, what a power cut would
// leave: the contents synced last and the names as they were at the last folder sync.
// The first crashAt-th operation (create, write, sync, rename, folder sync, remove) does
// not happen: the machine stops there, and everything after it fails.
class CrashingFolder : public FileReplaceOps {
public:
    explicit CrashingFolder(int crashAt) : crashAt_(crashAt) {}

    void putDurable(const std::string& path, const std::string& bytes) {
        auto node = std::make_shared<Node>(Node{bytes, bytes});
        names_[path] = durableNames_[path] = node;
    }
    // The power comes back: the folder as the disk holds it.
    void recover() {
        names_ = durableNames_;
        for (auto& [name, node] : names_)
            node->data = node->synced;
    }
    std::string contents(const std::string& path) const { return names_.at(path)->data; }
    bool crashed() const { return crashed_; }

    std::string readAll(const std::string& path) override {
        if (crashed_)
            throw Crash();
        return names_.at(path)->data;
    }
    std::unique_ptr<Writer> create(const std::string& path, unsigned) override {
        step();
        auto node = std::make_shared<Node>();
        names_[path] = node;
        return std::make_unique<NodeWriter>(*this, node);
    }
    void rename(const std::string& from, const std::string& to) override {
        step();
        names_[to] = names_.at(from);
        names_.erase(from);
    }
    void syncFolder(const std::string&) override {
        step();
        durableNames_ = names_;
    }
    void remove(const std::string& path) override {
        step();
        names_.erase(path);
    }
    bool isReadOnly(const std::string&) override { return false; }

private:
    struct Node {
        std::string data, synced;
    };
    class NodeWriter : public Writer {
    public:
        NodeWriter(CrashingFolder& folder, std::shared_ptr<Node> node)
            : folder_(folder), node_(std::move(node)) {}
        void write(std::string_view bytes) override {
            folder_.step();
            node_->data.append(bytes);
        }
        void sync() override {
            folder_.step();
            node_->synced = node_->data;
        }

    private:
        CrashingFolder& folder_;
        std::shared_ptr<Node> node_;
    };

    void step() {
        if (crashed_ || ++calls_ == crashAt_) {
            crashed_ = true;
            throw Crash();
        }
    }

    int crashAt_;
    int calls_ = 0;
    bool crashed_ = false;
    std::map<std::string, std::shared_ptr<Node>> names_, durableNames_;
};

class VaultCopyCrashTest : public testing::Test {
protected:
    // A real vault under password holding sites; its bytes.
    std::string makeVault(const std::vector<std::string>& sites) {
        const std::string path = folder.file("made.abs");
        std::remove(path.c_str());
        modules.DataMod.SetDatabaseFileName(path);
        modules.DataMod.CreateDatabase();
        EXPECT_TRUE(modules.DataMod.ChangePassword(password));
        modules.DataMod.SetPassword(password);
        modules.DataMod.Open();
        modules.SetUpSchema();
        for (const std::string& site : sites) {
            modules.PasswordMod.Insert();
            modules.PasswordMod.SetSite(site);
            modules.PasswordMod.SetPassword("secret of " + site);
            modules.PasswordMod.Post();
        }
        modules.DataMod.Close();
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The sites of the vault with these bytes, after it passed the integrity check.
    std::vector<std::string> sitesOfSoundVault(const std::string& bytes) {
        const std::string path = folder.file("recovered.abs");
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        EXPECT_EQ(engine::CheckDatabaseFile(path, password), std::vector<std::string>{});
        modules.DataMod.SetDatabaseFileName(path);
        modules.DataMod.SetPassword(password);
        modules.DataMod.Open();
        std::vector<std::string> sites;
        modules.AllSitesMod.Open();
        for (modules.AllSitesMod.First(); !modules.AllSitesMod.DataSet().Eof();
             modules.AllSitesMod.DataSet().Next())
            sites.push_back(modules.AllSitesMod.Site());
        modules.AllSitesMod.Close();
        modules.DataMod.Close();
        return sites;
    }

    test::TempDir folder;
    TDataModules modules;
    const std::string password = "master";
};

TEST_F(VaultCopyCrashTest, EveryCrashPointLeavesTheOldOrTheNewVaultWhole) {
    const std::vector<std::string> oldSites = {"Bank", "Mail", "Shop"};
    const std::vector<std::string> newSites = {"Forum", "Library"};
    const std::string oldVault = makeVault(oldSites);
    const std::string newVault = makeVault(newSites);
    ASSERT_NE(oldVault, newVault);

    int crashes = 0;
    bool sawOld = false;
    for (int crashAt = 1;; ++crashAt) {
        SCOPED_TRACE(crashAt);
        CrashingFolder disk(crashAt);
        disk.putDurable("backup/Data.abs", newVault);
        disk.putDurable("program/Data.abs", oldVault);
        try {
            replaceFileWithCopy("backup/Data.abs", "program/Data.abs", disk);
        } catch (const Crash&) {
        }
        if (!disk.crashed())
            break;
        ++crashes;
        disk.recover();
        const std::string left = disk.contents("program/Data.abs");
        ASSERT_TRUE(left == oldVault || left == newVault);
        sawOld = sawOld || left == oldVault;
        EXPECT_EQ(sitesOfSoundVault(left), left == oldVault ? oldSites : newSites);
    }
    // create, write, sync, rename and folder sync each crashed once at least.
    EXPECT_GE(crashes, 5);
    EXPECT_TRUE(sawOld);

    // Without a crash the new vault is in place, and it is durable.
    CrashingFolder disk(0);
    disk.putDurable("backup/Data.abs", newVault);
    disk.putDurable("program/Data.abs", oldVault);
    replaceFileWithCopy("backup/Data.abs", "program/Data.abs", disk);
    disk.recover();
    EXPECT_EQ(disk.contents("program/Data.abs"), newVault);
}

} // namespace
} // namespace korvane
