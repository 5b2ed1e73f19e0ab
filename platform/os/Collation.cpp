/*
 * Orders code-page text with a pair of ICU collators, one minding case and one not, both built for
 * the same locale. The pair is one shared object made on first use, and both compareAnsiText and
 * AnsiTextProbe reach it through collate, which compares in UTF-8 or UTF-16 as the texts allow.
 * Replacing the pair and naming it take the mutex, but comparisons read it without one, so the
 * locale has to be set while no comparison runs. compareTextIgnoringAsciiCase stands apart and
 * uses no collator.
 */
#include "Collation.h"

#include "CodePage.h"
#include "Exception.h"

#include <memory>
#include <mutex>
#include <unicode/coll.h>
#include <unicode/locid.h>

namespace korvane {
namespace {

struct Collators {
    std::string localeName;
    std::unique_ptr<icu::Collator> caseSensitive;
    std::unique_ptr<icu::Collator> caseInsensitive;
};

std::unique_ptr<icu::Collator> makeCollator(const icu::Locale& locale,
                                            icu::Collator::ECollationStrength strength) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(locale, status));
    if (U_FAILURE(status))
        throw Exception(std::string("Cannot create collator: ") + u_errorName(status));
    // Non-ignorable handling gives punctuation a weight of its own, so "co-op" and "coop" differ.
    // A failure stays in status past setStrength, so one check below is enough.
    c->setAttribute(UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, status);
    c->setStrength(strength);
    if (U_FAILURE(status))
        throw Exception(std::string("Cannot set up collator: ") + u_errorName(status));
    return c;
}

// Without a real locale (C, POSIX) ICU offers en_US_POSIX, a byte-like order that puts every
// capital letter before every small one; the root collation is the neutral order instead.
icu::Locale collationLocaleFor(const std::string& localeName) {
    icu::Locale locale = localeName.empty() ? icu::Locale::getDefault()
                                            : icu::Locale::createFromName(localeName.c_str());
    const std::string language = locale.getLanguage();
    // The root locale has an empty language and falls in here too; "en_US_POSIX" is caught by its
    // variant, since its language is plain "en".
    if (language.empty() || language == "c" || language == "posix" ||
        std::string(locale.getVariant()) == "POSIX")
        return icu::Locale::getRoot();
    return locale;
}

Collators makeCollators(const std::string& localeName) {
    icu::Locale locale = collationLocaleFor(localeName);
    const std::string name = locale.getName();
    // Tertiary strength tells "a" from "A"; secondary ignores case but still tells "a" from "á".
    // ICU's name for the root locale is empty, hence the word put in its place.
    return {name.empty() ? "root" : name, makeCollator(locale, icu::Collator::TERTIARY),
            makeCollator(locale, icu::Collator::SECONDARY)};
}

std::mutex& collatorMutex() {
    static std::mutex m;
    return m;
}

Collators& collators() {
    static Collators c = makeCollators({});
    return c;
}

// The UTF-16 form of a code-page text, on the stack for the sizes the engine stores (a field
// holds at most 255 bytes): indexes compare texts on every step of a search.
class Utf16Text {
public:
    // One UTF-16 unit is counted for each byte, so the byte count serves as the length.
    explicit Utf16Text(std::string_view ansi) : size_(static_cast<int32_t>(ansi.size())) {
        // The heap string must be sized before data() is called, because its being empty is what
        // selects the stack: 256 bytes stay on the stack, 257 go to the heap.
        if (ansi.size() > kOnStack)
            heap_.resize(ansi.size());
        ansiToUtf16(ansi, data());
    }
    char16_t* data() { return heap_.empty() ? stack_ : heap_.data(); }
    int32_t size() const { return size_; }

private:
    static constexpr size_t kOnStack = 256;
    char16_t stack_[kOnStack];
    std::u16string heap_;
    int32_t size_;
};

// The collator's verdict as -1, 0 or 1. Plain ASCII is the same text in UTF-8, which the
// collator reads as it stands; anything else goes through UTF-16.
int collate(bool caseInsensitive, std::string_view a, bool aAscii, const char16_t* aUtf16,
            std::string_view b) {
    const icu::Collator& c =
        caseInsensitive ? *collators().caseInsensitive : *collators().caseSensitive;
    UErrorCode status = U_ZERO_ERROR;
    UCollationResult r;
    // Both texts must be ASCII for the UTF-8 route. When the first is not, the second is not even
    // scanned.
    if (aAscii && isAsciiText(b)) {
        r = c.compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                          icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
    } else {
        Utf16Text ub(b);
        if (aUtf16) {
            // The caller's converted form has as many units as a has bytes, so a.size() is its
            // length.
            r = c.compare(aUtf16, static_cast<int32_t>(a.size()), ub.data(), ub.size(), status);
        } else {
            Utf16Text ua(a);
            r = c.compare(ua.data(), ua.size(), ub.data(), ub.size(), status);
        }
    }
    if (U_FAILURE(status))
        throw Exception(std::string("Text comparison failed: ") + u_errorName(status));
    return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}

} // namespace

int compareAnsiText(std::string_view a, std::string_view b, bool caseInsensitive) {
    // The same bytes are the same text at every strength.
    if (a == b)
        return 0;
    return collate(caseInsensitive, a, isAsciiText(a), nullptr, b);
}

AnsiTextProbe::AnsiTextProbe(std::string_view text, bool caseInsensitive)
    : text_(text), caseInsensitive_(caseInsensitive), ascii_(isAsciiText(text)) {
    if (!ascii_) {
        utf16_.resize(text.size());
        ansiToUtf16(text, utf16_.data());
    }
}

int AnsiTextProbe::compare(std::string_view other) const {
    if (text_ == other)
        return 0;
    return collate(caseInsensitive_, text_, ascii_, ascii_ ? nullptr : utf16_.data(), other);
}

void setCollationLocale(const std::string& localeName) {
    std::lock_guard lock(collatorMutex());
    // The new pair is complete before it is assigned, so a failure to build it leaves the old one
    // in force. References to the old collators die here.
    collators() = makeCollators(localeName);
}

std::string collationLocale() {
    return collators().localeName;
}

std::string collationIdentity() {
    std::lock_guard lock(collatorMutex());
    const Collators& c = collators();
    std::string identity = c.localeName;
    // Each collator adds a space and its four version numbers joined by dots, so a change in
    // either one's rules changes the identity.
    for (const icu::Collator* collator : {c.caseSensitive.get(), c.caseInsensitive.get()}) {
        UVersionInfo version;
        collator->getVersion(version);
        identity += ' ';
        for (size_t i = 0; i < U_MAX_VERSION_LENGTH; ++i)
            identity += (i ? "." : "") + std::to_string(version[i]);
    }
    return identity;
}

int compareTextIgnoringAsciiCase(std::string_view a, std::string_view b) {
    // Folding goes to capitals: 'b' (98) becomes 98 - 97 + 65 = 66. So '_' (95) sorts after every
    // letter, and bytes above 127, read as unsigned, after all ASCII.
    auto fold = [](unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; };
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        int d = fold(static_cast<unsigned char>(a[i])) - fold(static_cast<unsigned char>(b[i]));
        if (d != 0)
            return d < 0 ? -1 : 1;
    }
    // With the common length equal the shorter text comes first: "ab" against "ABC" gives -1.
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

} // namespace korvane
