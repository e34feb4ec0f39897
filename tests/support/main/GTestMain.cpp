// The main of every test exe. A case (or the code it runs) that ends the
// process with exit(0) would otherwise leave a zero exit code that ctest
// takes for a pass: an exit before the run is over fails instead.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

bool g_runOver = false;

void FailAnEarlyExit()
{
    if (g_runOver)
        return;
    std::fputs("\nThe test exe ended before its run was over: a case, or the code it ran, ended the process.\n",
               stdout);
    std::fflush(stdout);
    _exit(3);
}

}  // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    std::atexit(FailAnEarlyExit);
    const int result = RUN_ALL_TESTS();
    g_runOver = true;
    return result;
}
