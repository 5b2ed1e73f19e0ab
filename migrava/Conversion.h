#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace korvane::migrava {

// Outcome of the last conversion.
enum TDataModState { dmsNormal, dmsBadPassword, dmsAlreadyConverted, dmsSysError };

// What the window asks of the conversion module: the file, the password and the force flag
// before Convert, the state after it. Convert never lets an error escape.
class TConversion {
public:
    virtual ~TConversion() = default;

    // The legacy file's path (UTF-8); the new file lies beside it with the extension ".abs".
    virtual void SetDatabaseName(const std::string& path) = 0;
    // UTF-8 text.
    virtual void SetPassword(std::string_view password) = 0;
    virtual void SetForceConversion(bool force) = 0;
    // Korvane's settings file, kept with the vault in the backup taken before converting
    // over it; empty for none.
    virtual void SetSettingsFileName(const std::string& path) = 0;
    virtual void Convert() = 0;
    virtual TDataModState State() const = 0;

    // Called with 0 to 100 while the rows are copied, so that the window can show progress.
    std::function<void(int percent)> OnProgress;
};

} // namespace korvane::migrava
