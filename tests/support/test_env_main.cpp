// korva_test_env PROGRAM [ARGS...]: runs a test that is a script (or a
// program of the tools) in the test environment of no_real_ports.cpp, and
// returns its exit status once it has ended (then the environment's
// folders go).
#include "tests/support/no_real_ports.h"

#include <cerrno>
#include <cstdio>

#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: korva_test_env PROGRAM [ARGS...]\n");
        return 2;
    }
    UseTestEnvironment();
    const pid_t child = fork();
    if (child < 0) {
        std::perror("korva_test_env: fork");
        return 127;
    }
    if (child == 0) {
        execvp(argv[1], argv + 1);
        std::perror(argv[1]);
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            std::perror("korva_test_env: waitpid");
            return 127;
        }
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}
