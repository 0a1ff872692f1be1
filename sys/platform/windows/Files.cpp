// Windows implementation of the OS layer: an open file. Files are opened by
// NtCreateFile relative to their folder (Folders.cpp), for synchronous I/O,
// and every read and write names its offset.
#include <algorithm>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "sys/platform/windows/Win.h"

namespace nirvok::platform::windows {

namespace {

OVERLAPPED at(std::uint64_t offset) {
    OVERLAPPED o{};
    o.Offset = static_cast<DWORD>(offset);
    o.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return o;
}

// The largest request one call takes.
constexpr std::size_t kMostPerCall = 1u << 30;

// The stream information of a file: each entry names a stream as
// ":name:$DATA"; the file's own data is "::$DATA".
std::error_code streamsOf(HANDLE h, std::vector<std::wstring>& names) {
    std::vector<unsigned char> buffer(64 * 1024);
    for (;;) {
        IO_STATUS_BLOCK io{};
        const NTSTATUS status = ::NtQueryInformationFile(h, &io, buffer.data(),
                                                         static_cast<ULONG>(buffer.size()),
                                                         FileStreamInformation);
        if (status == static_cast<NTSTATUS>(0x80000005L) /* buffer overflow */ ||
            status == static_cast<NTSTATUS>(0xC0000023L) /* buffer too small */) {
            if (buffer.size() >= (16u << 20)) {
                return ntError(status);
            }
            buffer.resize(buffer.size() * 4);
            continue;
        }
        if (status < 0) {
            return ntError(status);
        }
        if (io.Information == 0) {
            return {};
        }
        break;
    }
    std::size_t offset = 0;
    for (;;) {
        const auto* entry = reinterpret_cast<const FILE_STREAM_INFORMATION*>(buffer.data() + offset);
        std::wstring name(entry->StreamName, entry->StreamNameLength / sizeof(wchar_t));
        if (name != L"::$DATA") {
            names.push_back(std::move(name));
        }
        if (entry->NextEntryOffset == 0) {
            return {};
        }
        offset += entry->NextEntryOffset;
    }
}

// ":name:$DATA" for an attribute's name "name".
std::optional<std::wstring> streamPath(const std::string& name) {
    if (name.empty() || name.find_first_of(":\\/") != std::string::npos) {
        return std::nullopt;
    }
    auto wide = toWide(name);
    if (!wide) {
        return std::nullopt;
    }
    return L":" + *wide + L":$DATA";
}

// The files this layer holds open, by identity.
class OpenFiles {
public:
    void add(const FileId& id, HANDLE h) {
        const std::lock_guard<std::mutex> lock(mutex_);
        open_[{id.device, id.inode}] = h;
    }
    void remove(const FileId& id, HANDLE h) {
        const std::lock_guard<std::mutex> lock(mutex_);
        const auto it = open_.find({id.device, id.inode});
        if (it != open_.end() && it->second == h) {
            open_.erase(it);
        }
    }
    HANDLE find(const FileId& id) {
        const std::lock_guard<std::mutex> lock(mutex_);
        const auto it = open_.find({id.device, id.inode});
        return it == open_.end() ? nullptr : it->second;
    }

private:
    std::mutex mutex_;
    std::map<std::pair<std::uint64_t, std::uint64_t>, HANDLE> open_;
};

OpenFiles& openFiles() {
    static OpenFiles files;
    return files;
}

class WinFile final : public FileHandle {
public:
    WinFile(Handle h, bool noBuffering) : h_(std::move(h)), noBuffering_(noBuffering) {
        EntryInfo info;
        if (!infoOf(h_.get(), info)) {
            id_ = info.id;
            openFiles().add(id_, h_.get());
        }
    }
    ~WinFile() override { openFiles().remove(id_, h_.get()); }
    WinFile(const WinFile&) = delete;
    WinFile& operator=(const WinFile&) = delete;

    std::error_code close() override {
        openFiles().remove(id_, h_.get());
        return h_.close();
    }

    Result<std::uint64_t> size() const override {
        LARGE_INTEGER size{};
        if (::GetFileSizeEx(h_.get(), &size) == 0) {
            return lastWin32Error();
        }
        return static_cast<std::uint64_t>(size.QuadPart);
    }

    Result<std::uint32_t> blockSize() const override {
        std::wstring path;
        std::wstring root;
        if (const std::error_code ec = finalPathOf(h_.get(), path)) {
            return ec;
        }
        if (const std::error_code ec = volumeRootOf(path, root)) {
            return ec;
        }
        DWORD sectorsPerCluster = 0;
        DWORD bytesPerSector = 0;
        DWORD freeClusters = 0;
        DWORD clusters = 0;
        if (::GetDiskFreeSpaceW(root.c_str(), &sectorsPerCluster, &bytesPerSector, &freeClusters,
                                &clusters) == 0) {
            return lastWin32Error();
        }
        const std::uint64_t unit = static_cast<std::uint64_t>(sectorsPerCluster) * bytesPerSector;
        if (unit == 0 || unit > (1u << 30)) {
            return win32Error(ERROR_INVALID_DATA);
        }
        return static_cast<std::uint32_t>(unit);
    }

    Result<std::uint64_t> deviceLength() const override {
        GET_LENGTH_INFORMATION length{};
        DWORD n = 0;
        if (::DeviceIoControl(h_.get(), IOCTL_DISK_GET_LENGTH_INFO, nullptr, 0, &length, sizeof length, &n,
                              nullptr) == 0) {
            return lastWin32Error();
        }
        return static_cast<std::uint64_t>(length.Length.QuadPart);
    }

    Result<std::size_t> writeAt(const void* data, std::size_t size, std::uint64_t offset) const override {
        OVERLAPPED o = at(offset);
        DWORD n = 0;
        if (::WriteFile(h_.get(), data, static_cast<DWORD>(std::min(size, kMostPerCall)), &n, &o) == 0) {
            return lastWin32Error();
        }
        return static_cast<std::size_t>(n);
    }

    Result<std::uint64_t> writeRepeatedAt(const void* data, std::size_t size, std::uint64_t length,
                                          std::uint64_t offset) const override {
        if (size == 0) {
            return win32Error(ERROR_INVALID_PARAMETER);
        }
        // Windows gathers no repeated buffer into one request: each copy is
        // a write of its own, which write-through sends on its way at once.
        std::uint64_t done = 0;
        while (done < length) {
            const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(size, length - done));
            auto n = writeAt(data, piece, offset + done);
            if (!n) {
                if (done > 0) {
                    return done;
                }
                return n.error();
            }
            done += *n;
            if (*n < piece) {
                break;
            }
        }
        return done;
    }

    std::error_code setDirectIo(bool on) const override {
        // Unbuffered I/O is chosen when a file is opened and cannot be
        // changed on an open handle; the writes of an overwrite are written
        // through instead.
        if (on != noBuffering_) {
            return win32Error(ERROR_INVALID_PARAMETER);
        }
        return {};
    }

    std::error_code flushData() const override {
        if (::FlushFileBuffers(h_.get()) == 0) {
            return lastWin32Error();
        }
        return {};
    }

    Result<std::size_t> readAt(void* data, std::size_t size, std::uint64_t offset) const override {
        OVERLAPPED o = at(offset);
        DWORD n = 0;
        if (::ReadFile(h_.get(), data, static_cast<DWORD>(std::min(size, kMostPerCall)), &n, &o) == 0) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_HANDLE_EOF) {
                return std::size_t{0};
            }
            return win32Error(error);
        }
        return static_cast<std::size_t>(n);
    }

    std::error_code dropCachedPages() const override {
        // Windows keeps no way to drop one file's cached pages: a read-back
        // of a file written through may come from the cache.
        return win32Error(ERROR_NOT_SUPPORTED);
    }

    std::error_code truncate(std::uint64_t length) const override {
        FILE_END_OF_FILE_INFO end{};
        end.EndOfFile.QuadPart = static_cast<LONGLONG>(length);
        if (::SetFileInformationByHandle(h_.get(), FileEndOfFileInfo, &end, sizeof end) == 0) {
            return lastWin32Error();
        }
        return {};
    }

    Result<std::vector<std::string>> attributeNames() const override {
        std::vector<std::wstring> streams;
        if (const std::error_code ec = streamsOf(h_.get(), streams)) {
            // A file system without streams (FAT) has no such attributes.
            if (ec == std::errc::invalid_argument || ec == std::errc::operation_not_supported) {
                return std::vector<std::string>{};
            }
            return ec;
        }
        std::vector<std::string> names;
        for (const std::wstring& stream : streams) {
            // ":name:$DATA" names the attribute "name".
            std::wstring_view name(stream);
            if (name.starts_with(L":")) {
                name.remove_prefix(1);
            }
            if (const auto end = name.rfind(L':'); end != std::wstring_view::npos) {
                name = name.substr(0, end);
            }
            names.push_back(toUtf8(name));
        }
        return names;
    }

    std::error_code overwriteAttribute(const std::string& name) const override {
        const auto stream = streamPath(name);
        if (!stream) {
            return win32Error(ERROR_INVALID_NAME);
        }
        Handle h;
        if (const std::error_code ec = openRelative(h_.get(), *stream, GENERIC_READ | GENERIC_WRITE, 0,
                                                    FILE_OPEN, FILE_NON_DIRECTORY_FILE | FILE_WRITE_THROUGH, h)) {
            return ec;
        }
        LARGE_INTEGER size{};
        if (::GetFileSizeEx(h.get(), &size) == 0) {
            return lastWin32Error();
        }
        const std::vector<char> zeros(64 * 1024, 0);
        for (std::uint64_t done = 0; done < static_cast<std::uint64_t>(size.QuadPart);) {
            const auto piece = static_cast<DWORD>(
                std::min<std::uint64_t>(zeros.size(), static_cast<std::uint64_t>(size.QuadPart) - done));
            OVERLAPPED o = at(done);
            DWORD n = 0;
            if (::WriteFile(h.get(), zeros.data(), piece, &n, &o) == 0) {
                return lastWin32Error();
            }
            if (n == 0) {
                return win32Error(ERROR_WRITE_FAULT);
            }
            done += n;
        }
        if (::FlushFileBuffers(h.get()) == 0) {
            return lastWin32Error();
        }
        return h.close();
    }

    std::error_code removeAttribute(const std::string& name) const override {
        const auto stream = streamPath(name);
        if (!stream) {
            return win32Error(ERROR_INVALID_NAME);
        }
        Handle h;
        if (const std::error_code ec = openRelative(h_.get(), *stream, DELETE, FILE_SHARE_DELETE, FILE_OPEN,
                                                    FILE_NON_DIRECTORY_FILE, h)) {
            return ec;
        }
        FILE_DISPOSITION_INFO gone{};
        gone.DeleteFile = TRUE;
        if (::SetFileInformationByHandle(h.get(), FileDispositionInfo, &gone, sizeof gone) == 0) {
            return lastWin32Error();
        }
        return h.close();
    }

    std::error_code setTimes(std::int64_t secondsSinceEpoch) const override {
        // Creation, access and change of the content: Windows keeps all
        // three, and all three tell of the file.
        const FILETIME time = fileTimeOf(secondsSinceEpoch);
        if (::SetFileTime(h_.get(), &time, &time, &time) == 0) {
            return lastWin32Error();
        }
        return {};
    }

    Result<std::vector<ByteRange>> allocatedRanges() const override {
        // The runs a sparse file has; for a file that is not sparse the
        // system answers the whole of it.
        auto length = size();
        if (!length) {
            return length.error();
        }
        std::vector<ByteRange> ranges;
        if (*length == 0) {
            return ranges;
        }
        FILE_ALLOCATED_RANGE_BUFFER query{};
        query.FileOffset.QuadPart = 0;
        query.Length.QuadPart = static_cast<LONGLONG>(*length);
        std::vector<FILE_ALLOCATED_RANGE_BUFFER> out(64);
        for (;;) {
            DWORD n = 0;
            const BOOL ok = ::DeviceIoControl(h_.get(), FSCTL_QUERY_ALLOCATED_RANGES, &query, sizeof query,
                                              out.data(), static_cast<DWORD>(out.size() * sizeof out[0]), &n,
                                              nullptr);
            const DWORD error = ok ? 0 : ::GetLastError();
            if (!ok && error != ERROR_MORE_DATA) {
                return win32Error(error);
            }
            const std::size_t count = n / sizeof out[0];
            for (std::size_t i = 0; i < count; ++i) {
                const ByteRange range{static_cast<std::uint64_t>(out[i].FileOffset.QuadPart),
                                      static_cast<std::uint64_t>(out[i].Length.QuadPart)};
                if (!ranges.empty() && ranges.back().end() == range.offset) {
                    ranges.back().length += range.length;
                } else if (range.length > 0) {
                    ranges.push_back(range);
                }
            }
            if (ok || count == 0) {
                return ranges;
            }
            const auto& last = out[count - 1];
            const LONGLONG next = last.FileOffset.QuadPart + last.Length.QuadPart;
            query.Length.QuadPart = static_cast<LONGLONG>(*length) - next;
            query.FileOffset.QuadPart = next;
            if (query.Length.QuadPart <= 0) {
                return ranges;
            }
        }
    }

private:
    Handle h_;
    bool noBuffering_;
    FileId id_;
};

}  // namespace

std::unique_ptr<FileHandle> makeFile(Handle h, bool noBuffering) {
    return std::make_unique<WinFile>(std::move(h), noBuffering);
}

HANDLE openHandleOf(const FileId& id) { return openFiles().find(id); }

}  // namespace nirvok::platform::windows
