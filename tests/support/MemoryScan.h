#pragma once

#include <string>
#include <vector>

namespace korvane::test {

// How often each needle's bytes occur in the readable memory of this process, read in one
// pass through /proc/self/mem so that freed memory is read as the system has it. The
// sanitizers' shadow maps are left out, and so is the scan's own buffer; the needles
// themselves, wherever the caller holds them, are counted. A copy counts even when its
// first 8 bytes are gone, as they are from a freed block whose first bytes the sanitizer
// overwrote (a std::string's own heap text), for each needle whose bytes past the first 8
// hold 8 characters or more. With KORVANE_SCAN_DESCRIBE set in the environment each copy
// found is described on stderr (under AddressSanitizer: the heap block, and where it was
// made and freed).
std::vector<int> occurrencesInMemory(const std::vector<std::string>& needles);

// A password made at run time from parts ("zq", length characters from first on in steps
// of step, "-canary"), so that the test's own code holds no copy of it. Written in place:
// a short string moved or copied from leaves its bytes behind.
void makeCanary(std::string& into, char first, int length, int step);

// The needles to scan for the secrets, which are wiped: each secret as it is (UTF-8), and
// with utf16 also as Qt holds text (UTF-16, little-endian; ASCII secrets only), in that
// order. Each needle is then the one copy of its secret that the test itself holds.
std::vector<std::string> takeAsNeedles(std::vector<std::string>& secrets, bool utf16);

} // namespace korvane::test
