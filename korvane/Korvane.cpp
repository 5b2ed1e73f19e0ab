#include "korvane/Program.h"
#include "korvane/data/Connection.h"
#include "platform/os/Exception.h"
#include "platform/os/Files.h"
#include "platform/ui/Application.h"

namespace {

// This build has no database engine yet: the login screen works, connecting says so.
class EngineMissing : public korvane::Connection {
public:
    bool Connected() const override { return false; }
    std::string DatabaseFileName() const override { return fileName_; }
    void SetDatabaseFileName(const std::string& fileName) override { fileName_ = fileName; }
    bool Exists() const override { return korvane::fileExists(fileName_); }
    void SetPassword(const std::string&) override {}
    void CreateDatabase() override { missing(); }
    bool ChangePassword(const std::string&) override { missing(); }
    void Open() override { missing(); }
    void Close() override {}
    void SetUpSchema() override { missing(); }

private:
    [[noreturn]] static void missing() {
        throw korvane::Exception("This build of Korvane has no database engine.");
    }
    std::string fileName_;
};

} // namespace

int main(int argc, char** argv) {
    korvane::ui::TApplication application(argc, argv);
    EngineMissing database;
    return korvane::runKorvane(QString::fromStdString(korvane::programFolder()), database);
}
