/*
 * Fills the reverb's prime table at compile time and checks three entries before the static member
 * copies it.
 */
#include "dsp/GaloisReverb.h"

namespace KV::DSP {

namespace {

// The first primes in ascending order, found by trial division at compile time.
constexpr std::array<int, GaloisReverb::PrimeNums::kCount> makePrimes()
{
    std::array<int, GaloisReverb::PrimeNums::kCount> primes{};
    int count = 0;
    for (int n = 2; count < GaloisReverb::PrimeNums::kCount; ++n) {
        bool prime = true;
        // A composite n has a divisor no larger than its root: 91 fails at d = 7, while 97 passes
        // after d = 9.
        for (int d = 2; d * d <= n; ++d) {
            if (n % d == 0) {
                prime = false;
                break;
            }
        }
        if (prime) primes[static_cast<std::size_t>(count++)] = n;
    }
    return primes;
}

constexpr std::array<int, GaloisReverb::PrimeNums::kCount> kPrimes = makePrimes();
static_assert(kPrimes[0] == 2 && kPrimes[94] == 499 && kPrimes[GaloisReverb::PrimeNums::kCount - 1] == 27847);

} // namespace

// Constant initialisation: the table is ready before any static constructor runs.
const std::array<int, GaloisReverb::PrimeNums::kCount> GaloisReverb::PrimeNums::prime_nums = kPrimes;

} // namespace KV::DSP
