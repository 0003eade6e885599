// The compiler on Linux: Debian's gcc-avr and binutils-avr on PATH.
#include "isp/c_program.h"

#include "files/run_process.h"

AvrToolchain FindAvrToolchain()
{
    return {FindOnPath("avr-gcc"), FindOnPath("avr-objcopy")};
}

const char* NoToolchainMessage()
{
    return "avr-gcc is not installed, so C files cannot be built (sudo apt install gcc-avr avr-libc)";
}
