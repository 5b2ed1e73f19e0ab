#include "korvane/dialogs/RandomSource.h"

#include <cryptopp/osrng.h>

namespace korvane {
namespace {

// Seeded from the operating system's generator; GenerateWord32 draws a range by rejection,
// so no value is favoured.
class SystemRandom : public RandomSource {
public:
    std::uint32_t Below(std::uint32_t n) override { return pool_.GenerateWord32(0, n - 1); }

private:
    CryptoPP::AutoSeededRandomPool pool_;
};

} // namespace

RandomSource& systemRandom() {
    static SystemRandom random;
    return random;
}

} // namespace korvane
