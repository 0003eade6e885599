/* The modem lines of the pty the Windows port test maps as its COM port,
 * shared between the preload library (modem_lines_preload.c) and the
 * test's driver (com_port_driver.cpp) through one mapped file. */
#pragma once

struct ModemLines {
    int dtr;      /* set by the program under test */
    int rts;
    int brk;
    int cts;      /* set by the driver */
    int changes;  /* DTR/RTS/break requests taken */
    int calls;    /* every request answered here */
};
