// Windows test programs: the limits live in posix_only_win32.h.
