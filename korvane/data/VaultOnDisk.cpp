/*
 * Turns a check of the vault file into a message for the user, empty when nothing is wrong: the
 * file must exist, and a private copy of it must open under the password and pass CheckFile.
 */
#include "korvane/data/VaultOnDisk.h"

#include "engine/errors/NativeErrors.h"
#include "korvane/data/Data.h"
#include "platform/os/FileSystem.h"
#include "platform/os/PrivateCopy.h"

#include <exception>

namespace korvane {

std::string problemOfVault(const std::string& path, std::string_view password) {
    if (!osFileSystem().exists(path))
        return "Your vault file " + path +
               " is no longer there: another program removed or renamed it.";
    const std::string damaged =
        "Your vault file was changed by another program, and the new file is damaged or only "
        "partly written (a sync may still be copying it): ";
    try {
        PrivateCopy copy(path);
        const std::vector<std::string> problems = TDataMod::CheckFile(copy.path(), password);
        return problems.empty() ? std::string() : damaged + problems.front();
    } catch (const engine::EABSException& e) {
        // This one engine error points to another password and not to damage, so it gets its own
        // message; the engine's other errors go on to the damage message.
        if (e.NativeError() == engine::nativeError::IncorrectPassword)
            return "Your vault file was replaced by another program with a vault under another "
                   "master password.";
        return damaged + e.Text();
    } catch (const std::exception& e) {
        return damaged + e.what();
    }
}

} // namespace korvane
