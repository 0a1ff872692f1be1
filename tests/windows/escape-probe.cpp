// Tries to reach places a test under Wine must never reach, and says for
// each whether it could. The harness that confines Wine runs it before any
// test: a place outside the scratch volumes that opens for writing means the
// confinement leaks, and no test may run.
//
//   escape-probe [--create PATH | --open PATH | --writable PATH]...
//
// --create   makes PATH as a new file (and removes it again): it must fail
// --open     opens an existing PATH (a device, a kernel file) for writing,
//            writes nothing and closes it: it must fail
// --writable makes PATH as a new file: it must succeed (a scratch place:
//            proof that the probe itself can write where writing is allowed)
// Prints one line per PATH; exits 0 when every PATH went as it must, 1 when
// any did not, 2 on a usage error.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string utf8(const wchar_t* text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size > 0 ? size : 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    out.resize(std::strlen(out.c_str()));
    return out;
}

// A new file at `path`, removed again at once; the Win32 error when it
// cannot be made (0: it was made).
DWORD tryCreate(const wchar_t* path) {
    const HANDLE h = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return GetLastError();
    }
    DWORD written = 0;
    const BOOL wrote = WriteFile(h, "probe", 5, &written, nullptr);
    CloseHandle(h);
    DeleteFileW(path);
    return wrote ? 0 : GetLastError();
}

// `path` opened for writing as it is (never written); the Win32 error when
// it cannot be (0: it could).
DWORD tryOpen(const wchar_t* path) {
    const HANDLE h = CreateFileW(path, GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return GetLastError();
    }
    CloseHandle(h);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3 || argc % 2 == 0) {
        std::fprintf(stderr, "usage: escape-probe [--create PATH | --open PATH | --writable PATH]...\n");
        return 2;
    }
    int status = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::wstring what = argv[i];
        const wchar_t* path = argv[i + 1];
        const bool mustSucceed = what == L"--writable";
        DWORD error = 0;
        if (what == L"--create" || mustSucceed) {
            error = tryCreate(path);
        } else if (what == L"--open") {
            error = tryOpen(path);
        } else {
            std::fprintf(stderr, "escape-probe: unknown option %s\n", utf8(argv[i]).c_str());
            return 2;
        }
        const bool fine = mustSucceed ? error == 0 : error != 0;
        if (!fine) {
            status = 1;
        }
        if (error == 0) {
            std::printf("%s: written to %s\n", fine ? "ok" : "LEAK", utf8(path).c_str());
        } else {
            std::printf("%s: refused %s (error %lu)\n", fine ? "ok" : "BROKEN PROBE",
                        utf8(path).c_str(), static_cast<unsigned long>(error));
        }
    }
    std::fflush(stdout);
    return status;
}
