#pragma once

#include "engine/errors/ABSException.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace korvane::engine {

// Native error codes raised by the storage layer.
namespace nativeError {
constexpr uint32_t TableNotFound = 10028;
constexpr uint32_t InvalidFileFormat = 10470;
constexpr uint32_t InvalidPageNo = 10471;
constexpr uint32_t PageUsedByOtherSession = 20090;
constexpr uint32_t NoFieldsSpecified = 20128;
constexpr uint32_t InvalidPageType = 20153;
constexpr uint32_t DataCorruption = 20154;
constexpr uint32_t CompressionError = 20187;
constexpr uint32_t DecompressionError = 20189;
constexpr uint32_t InvalidDatabaseFormat = 20237;
constexpr uint32_t DatabaseLocked = 20230;
constexpr uint32_t FreeSpaceLocked = 20231;
constexpr uint32_t TablesLocked = 20232;
constexpr uint32_t MixedUserModes = 20235;
constexpr uint32_t PageReadError = 20299;
constexpr uint32_t ChainEndsEarly = 20300;
constexpr uint32_t CannotCreateFile = 30361;
constexpr uint32_t CannotOpenFile = 30364;
constexpr uint32_t FileNotOpened = 30365;
constexpr uint32_t FileInUse = 30366;
constexpr uint32_t InterruptedCommitNeedsWrite = 30367;
constexpr uint32_t DatabaseReadOnly = 30368;
constexpr uint32_t BlankFileName = 30374;
constexpr uint32_t SystemDirectoryMisplaced = 30392;
constexpr uint32_t TableAlreadyExists = 30395;
constexpr uint32_t TableNotExists = 30397;
constexpr uint32_t ObjectIdLocked = 30401;
constexpr uint32_t PageAlreadyUsed = 30425;
constexpr uint32_t PageNotAddressable = 30426;
constexpr uint32_t PageAlreadyFree = 30427;
constexpr uint32_t InvalidPageOffset = 30428;
constexpr uint32_t CannotFreeSystemPage = 30434;
constexpr uint32_t IncorrectPassword = 30445;
constexpr uint32_t PageChecksumFailed = 30446;
constexpr uint32_t CommitFailed = 30447;
constexpr uint32_t UnsupportedConstraint = 30448;
constexpr uint32_t UncodableText = 30452;
constexpr uint32_t UncodablePassword = 30454;
constexpr uint32_t ForeignJournal = 30455;
constexpr uint32_t ChangedByOtherProcess = 30456;
constexpr uint32_t FileChangedOnDisk = 30457;
constexpr uint32_t CounterLimit = 30458;

// Whether an error says the file is not a sound database (no database at all, cut short, or
// failing its checks), as opposed to a wrong password, a lock or a failing disk.
inline bool isDamagedFileError(uint32_t code) {
    switch (code) {
    case InvalidFileFormat:
    case InvalidPageNo:
    case InvalidPageType:
    case CompressionError:
    case DecompressionError:
    case InvalidDatabaseFormat:
    case PageReadError:
    case ChainEndsEarly:
    case SystemDirectoryMisplaced:
    case PageNotAddressable:
    case InvalidPageOffset:
    case PageChecksumFailed:
        return true;
    default:
        return false;
    }
}
} // namespace nativeError

// printf-style text for an error message; the engine's texts carry %d and %s markers. With
// no arguments the pattern is the text as it stands: nothing in it is read as a marker.
template <typename... Args> std::string formatText(const char* pattern, Args... args) {
    if constexpr (sizeof...(Args) == 0) {
        return pattern;
    } else {
        int length = std::snprintf(nullptr, 0, pattern, args...);
        std::string text(static_cast<size_t>(length), '\0');
        std::snprintf(text.data(), text.size() + 1, pattern, args...);
        return text;
    }
}

template <typename... Args>
[[noreturn]] void raise(uint32_t code, const char* pattern, Args... args) {
    throw EABSException(code, formatText(pattern, args...));
}

// A value read from the file that cannot be right: the structure on that page is damaged
// and nothing is read from or changed in it.
[[noreturn]] inline void raiseCorruption(int32_t pageNo, const char* what) {
    raise(nativeError::DataCorruption, "Possible data corruption. Page No: %d (%s)", pageNo, what);
}

} // namespace korvane::engine
