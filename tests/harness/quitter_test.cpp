// A test exe whose case ends the process with a zero exit code on its way,
// for the harness test that such an exe fails.
#include <gtest/gtest.h>

#include <cstdlib>

TEST(Quitter, EndsTheProcessMidCase)
{
    std::exit(0);
}
