// Holds a file open without sharing it, as an editor or a backup program on
// Windows does, until told to let go: the other Windows process a test needs.
//
//   hold-open FILE RELEASE
//
// Opens FILE for reading and writing with no sharing at all, prints
// "holding" once it has it, and closes it once the file RELEASE exists (a
// test makes it when it has seen what it wanted). Exits 0 after a release,
// 1 when FILE cannot be opened, 3 when no release came within ten minutes
// (a test that died leaves no process behind for long).
#include <windows.h>

#include <cstdio>

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: hold-open FILE RELEASE\n");
        return 2;
    }
    const HANDLE h = CreateFileW(argv[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        std::printf("cannot open (error %lu)\n", static_cast<unsigned long>(GetLastError()));
        return 1;
    }
    std::printf("holding\n");
    std::fflush(stdout);
    for (int waited = 0; waited < 10 * 60 * 50; ++waited) {
        if (GetFileAttributesW(argv[2]) != INVALID_FILE_ATTRIBUTES) {
            CloseHandle(h);
            return 0;
        }
        Sleep(20);
    }
    CloseHandle(h);
    return 3;
}
