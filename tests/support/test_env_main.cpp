// korva_test_env PROGRAM [ARGS...]: runs a test that is a script (or a
// program of the tools) in the test environment of no_real_ports.cpp.
#include "tests/support/no_real_ports.h"

#include <cstdio>

#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: korva_test_env PROGRAM [ARGS...]\n");
        return 2;
    }
    UseTestEnvironment();
    execvp(argv[1], argv + 1);
    std::perror(argv[1]);
    return 127;
}
