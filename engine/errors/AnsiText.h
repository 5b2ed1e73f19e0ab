#pragma once

#include "engine/errors/NativeErrors.h"
#include "platform/os/CodePage.h"

#include <string>
#include <string_view>

namespace korvane::engine {

// Text on its way into the file, converted to the code page. A character the code page cannot
// hold is native error 30452 naming it (and the field, when there is one): storing a
// replacement byte would lose the text for good.
inline std::string toStoredText(std::string_view utf8, const std::string& fieldName = {}) {
    try {
        return utf8ToAnsi(utf8);
    } catch (const EUncodableText& e) {
        if (fieldName.empty())
            raise<nativeError::UncodableText>(e.Character().c_str());
        raise(nativeError::UncodableText,
              "Cannot store the character %s in field '%s': the database holds only Western "
              "European (Windows-1252) text",
              e.Character().c_str(), fieldName.c_str());
    }
}

// A password on its way to the key derivation. One the code page cannot hold is refused by
// native error 30454 naming the character: a replaced character would let other passwords
// match it.
inline void requireCodablePassword(std::string_view utf8) {
    if (auto character = uncodableCharacter(utf8))
        raise<nativeError::UncodablePassword>(character->c_str());
}

inline std::string toPasswordText(std::string_view utf8) {
    requireCodablePassword(utf8);
    return utf8ToAnsi(utf8);
}

} // namespace korvane::engine
