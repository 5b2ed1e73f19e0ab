#pragma once

#include <string>
#include <string_view>

namespace korvane {

// Compares 8-bit code-page strings the way the user's default locale sorts text with
// string-sort rules: punctuation and symbols take part in the order, they are not ignored.
// Returns <0, 0 or >0. This is the engine's collation for indexes, ORDER BY, WHERE, MAX and
// filters.
int compareAnsiText(std::string_view a, std::string_view b, bool caseInsensitive);

// One text compared with many others, as a search key is with an index's entries: what
// every comparison would find out again about it (its length, whether it is plain ASCII,
// its UTF-16 form) is found out once. compare(other) gives compareAnsiText(text, other).
// The text must outlive the probe; so must the collation locale in force when it was made.
class AnsiTextProbe {
public:
    AnsiTextProbe(std::string_view text, bool caseInsensitive);
    int compare(std::string_view other) const;

private:
    std::string_view text_;
    bool caseInsensitive_;
    bool ascii_;
    std::u16string utf16_;
};

// The locale the collation follows; the user's default locale unless set. Tests pin it so
// that orders are repeatable. Not thread-safe against concurrent comparisons.
void setCollationLocale(const std::string& localeName);
std::string collationLocale();
// Names the order compareAnsiText gives: its locale and the version of the collation rules
// behind it. An order kept on disk holds only while this stays the same.
std::string collationIdentity();

// Plain comparison that folds only the letters A to Z, byte by byte otherwise.
int compareTextIgnoringAsciiCase(std::string_view a, std::string_view b);

} // namespace korvane
