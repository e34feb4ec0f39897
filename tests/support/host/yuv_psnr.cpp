// Host tool: compares two raw yuv420p files frame by frame.
//   yuv_psnr WIDTH HEIGHT OURS REFERENCE MIN_Y_PSNR [MAX_DIFFERENCE]
// Prints the frame counts and the lowest Y PSNR, and with MAX_DIFFERENCE
// the largest difference of one sample on any plane of any frame; exit 0
// when the counts are equal, every frame's Y PSNR reaches MIN_Y_PSNR
// (identical frames count as 99 dB) and no sample differs by more than
// MAX_DIFFERENCE, 1 otherwise, 2 on bad arguments or unreadable files. A
// PSNR averages a few far-off samples away; the largest difference shows
// a wrong block or a drift.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <vector>

static bool ReadAll(const char* path, std::vector<unsigned char>& out)
{
    FILE* f = fopen(path, "rb");
    if (!f)
        return false;
    unsigned char buffer[1 << 16];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        out.insert(out.end(), buffer, buffer + n);
    fclose(f);
    return true;
}

int main(int argc, char** argv)
{
    if (argc != 6 && argc != 7) {
        fprintf(stderr, "usage: %s WIDTH HEIGHT OURS REFERENCE MIN_Y_PSNR [MAX_DIFFERENCE]\n", argv[0]);
        return 2;
    }
    const int maxDifference = argc == 7 ? atoi(argv[6]) : 255;
    const long w = atol(argv[1]), h = atol(argv[2]);
    const double bound = atof(argv[5]);
    std::vector<unsigned char> a, b;
    if (w <= 0 || h <= 0 || !ReadAll(argv[3], a) || !ReadAll(argv[4], b)) {
        fprintf(stderr, "cannot read the inputs\n");
        return 2;
    }
    const size_t frameSize = (size_t)(w * h + 2 * ((w + 1) / 2) * ((h + 1) / 2));
    const size_t framesA = a.size() / frameSize, framesB = b.size() / frameSize;
    double lowest = 99.0;
    size_t lowestFrame = 0;
    int largest = 0;
    size_t largestFrame = 0;
    const char* largestPlane = "Y";
    long overFrames = 0;
    for (size_t f = 0; f < framesA && f < framesB; ++f) {
        double sum = 0;
        const unsigned char* p = &a[f * frameSize];
        const unsigned char* q = &b[f * frameSize];
        for (long i = 0; i < w * h; ++i) {
            const double d = (double)p[i] - (double)q[i];
            sum += d * d;
        }
        int frameLargest = 0;
        for (size_t i = 0; i < frameSize; ++i) {
            const int d = abs((int)p[i] - (int)q[i]);
            if (d > frameLargest)
                frameLargest = d;
            if (d > largest) {
                largest = d;
                largestFrame = f;
                largestPlane = i < (size_t)(w * h) ? "Y" : i < (size_t)(w * h) + (frameSize - w * h) / 2 ? "U" : "V";
            }
        }
        if (frameLargest > maxDifference && overFrames++ < 8)
            printf("frame %zu: a sample differs by %d\n", f, frameLargest);
        const double mse = sum / (double)(w * h);
        const double psnr = mse == 0 ? 99.0 : 10.0 * log10(255.0 * 255.0 / mse);
        if (psnr < lowest) {
            lowest = psnr;
            lowestFrame = f;
        }
    }
    printf("frames %zu / %zu, lowest Y PSNR %.2f dB (frame %zu), bound %.2f", framesA, framesB, lowest, lowestFrame,
           bound);
    if (argc == 7)
        printf("; largest difference %d (%s, frame %zu), bound %d", largest, largestPlane, largestFrame, maxDifference);
    printf("\n");
    const bool sized = a.size() % frameSize == 0 && b.size() % frameSize == 0;
    return framesA == framesB && sized && framesA > 0 && lowest >= bound && largest <= maxDifference ? 0 : 1;
}
