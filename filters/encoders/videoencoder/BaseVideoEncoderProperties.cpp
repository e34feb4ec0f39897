/*
 * Maps frame rates to the page's classes and back, and averages quantisers.
 */
#include "BaseVideoEncoderProperties.h"

namespace {
const double kClassRates[] = {0, 15, 24, 25, 30, 50, 60};
}

// Takes the highest class not above the rate: 29.97 gives 3, the class of 25.
int FrameRateClass(double rate, int previous)
{
    if (rate < 0)
        return previous;
    int cls = 0;
    for (int i = 0; i < 7; ++i)
        if (kClassRates[i] <= rate)
            cls = i;
    return cls;
}

double FrameRateOfClass(int cls)
{
    return cls >= 0 && cls < 7 ? kClassRates[cls] : 0.0;
}

int AverageQuantiser(int a, int b, int c)
{
    return (a + b + c) / 3;
}
