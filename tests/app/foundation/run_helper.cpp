// The program that RunProgramAndWait starts in the tests: writes the count
// of its arguments and then each argument on a line into the file its first
// argument names, and exits with the number after "exit=" when its last
// argument is one.
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 100;
    FILE* out = std::fopen(argv[1], "wb");
    if (!out)
        return 101;
    std::fprintf(out, "%d\n", argc - 1);
    for (int i = 1; i < argc; ++i)
        std::fprintf(out, "%s\n", argv[i]);
    std::fclose(out);
    const char* last = argv[argc - 1];
    if (std::strncmp(last, "exit=", 5) == 0)
        return std::atoi(last + 5);
    return 0;
}
