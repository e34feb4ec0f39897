/*
 * Gives the byte size of packed pixels and turns frame rates into fractions, from which frame
 * durations follow.
 */
#include "UmcTypes.h"

#include <cmath>
#include <cstdlib>
#include <initializer_list>

namespace UMC {

int PackedBytesPerPixel(ColorFormat format)
{
    switch (format) {
    case RGB32:
        return 4;
    case RGB24:
        return 3;
    case RGB565:
    case YUY2:
        return 2;
    default:
        return 0;
    }
}

bool FrameRateRatio(double rate, int* num, int* den)
{
    // Written as a negation so that NaN is refused too.
    if (!(rate > 0) || rate > 1000)
        return false;
    for (int n : {24, 30, 48, 60, 120}) {
        if (std::fabs(rate - n * 1000.0 / 1001.0) < 0.01) {
            *num = n * 1000;
            *den = 1001;
            return true;
        }
    }
    const double whole = std::floor(rate + 0.5);
    if (std::fabs(rate - whole) < 1e-6) {
        *num = int(whole);
        *den = 1;
        return true;
    }
    // Thousandths, reduced by the prime factors of 1000: 12.5 starts as 12500/1000 and ends as
    // 25/2.
    int n = int(std::floor(rate * 1000 + 0.5)), d = 1000;
    for (int p : {2, 5})
        while (n % p == 0 && d % p == 0) {
            n /= p;
            d /= p;
        }
    *num = n;
    *den = d;
    return true;
}

long long FrameDuration100ns(double rate)
{
    int num = 0, den = 0;
    if (!FrameRateRatio(rate, &num, &den))
        return 0;
    // Adding half the divisor rounds to nearest: 30000/1001 gives 333667.
    return (10000000LL * den + num / 2) / num;
}

}  // namespace UMC
