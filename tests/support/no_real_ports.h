// The environment every test runs in. No test may reach a real serial
// device (on the build machines /dev/ttyS0 is the system console) or the
// user's remembered COM numbers, and windows stay offscreen.
#pragma once

// COM1 to COM9 name the virtual board, port discovery looks below an empty
// root and the config folder (COM number memory, Qt's settings) is a fresh
// one of the process's own, removed at its end; QT_QPA_PLATFORM is
// offscreen unless a display is asked for. Done before main in every test
// program and in korva_test_env; a test that changed a port name calls it
// again to put the names back.
void UseTestEnvironment();
