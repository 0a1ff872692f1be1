// What only Windows does, through the layer: sharing, the attribute word,
// short names, renames that never replace, paths as Windows writes them.
// Each test works in a fresh folder under the user's temporary folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sys/FileAttributes.h"
#include "sys/KVXGeneral.h"
#include "sys/platform/windows/Win.h"

namespace nirvok::platform {
namespace {

using windows::toUtf8;
using windows::toWide;

class WindowsOsTest : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH + 1] = {};
        ASSERT_NE(::GetTempPathW(MAX_PATH, temp), 0u);
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = toUtf8(temp) + "nirvok-" + info->name() + "-" + std::to_string(::GetCurrentProcessId());
        ASSERT_NE(::CreateDirectoryW(toWide(dir_)->c_str(), nullptr), 0) << dir_;
        ASSERT_FALSE(os_.openFolder(dir_, folder_));
    }
    void TearDown() override {
        folder_ = Folder();
        std::vector<DirEntry> entries;
        Folder again;
        if (!os_.openFolder(dir_, again) && !again.list(entries)) {
            for (const DirEntry& e : entries) {
                (void)again.setReadOnlyAt(e.name, false);
                (void)again.unlinkAt(e.name);
            }
        }
        again = Folder();
        ::RemoveDirectoryW(toWide(dir_)->c_str());
    }
    std::string path(std::string_view name) const { return joinPath(dir_, name); }
    void make(std::string_view name, std::string_view content) {
        File f;
        ASSERT_FALSE(folder_.createFileAt(name, f));
        ASSERT_EQ(f.writeAt(content.data(), content.size(), 0).value(), content.size());
        ASSERT_FALSE(f.close());
    }
    std::string content(std::string_view name) {
        std::string out;
        EXPECT_FALSE(folder_.readFileAt(name, 1 << 20, out));
        return out;
    }

    windows::WindowsOs os_;
    std::string dir_;
    Folder folder_;
};

TEST_F(WindowsOsTest, AFileOpenForTheOverwriteIsSharedWithNoOneAndOneHeldElsewhereIsBusy) {
    make("held.txt", "secret");
    const std::wstring wide = *toWide(path("held.txt"));
    {
        // Held by another handle without sharing, as a program holding a
        // document does: the overwrite's open fails and the file stays.
        const windows::Handle other(
            ::CreateFileW(wide.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(other.valid());
        File f;
        const std::error_code ec = folder_.openFileAt("held.txt", FileOpening{}, f);
        EXPECT_EQ(ec, std::errc::device_or_resource_busy) << ec.message();
        EXPECT_FALSE(f.isOpen());
    }
    File f;
    ASSERT_FALSE(folder_.openFileAt("held.txt", FileOpening{}, f));
    // While the overwrite holds it, nobody else may read it.
    const windows::Handle reader(
        ::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, 0, nullptr));
    EXPECT_FALSE(reader.valid());
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    ASSERT_FALSE(f.close());
    EXPECT_EQ(content("held.txt"), "secret");
}

TEST_F(WindowsOsTest, TheAttributeWordIsTheSystemsAndTheShredderClearsItsBarsFirst) {
    make("kept.txt", "x");
    const std::wstring wide = *toWide(path("kept.txt"));
    ASSERT_NE(::SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                                     FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE),
              0);
    const std::uint32_t word = getFileAttributes(path("kept.txt"), os_);
    EXPECT_EQ(word & (attr::kReadOnly | attr::kHidden | attr::kSystem | attr::kArchive),
              attr::kReadOnly | attr::kHidden | attr::kSystem | attr::kArchive);
    EXPECT_EQ(word & attr::kDirectory, 0u);

    // A read-only file can be neither opened for writing nor removed.
    File f;
    EXPECT_EQ(folder_.openFileAt("kept.txt", FileOpening{}, f), std::errc::permission_denied);
    EXPECT_EQ(folder_.unlinkAt("kept.txt"), std::errc::permission_denied);
    EXPECT_EQ(content("kept.txt"), "x");

    // What the shredder writes back: the bars cleared, the rest kept.
    ASSERT_FALSE(setFileAttributes(path("kept.txt"), word & ~(attr::kReadOnly | attr::kHidden | attr::kSystem), os_));
    EXPECT_EQ(::GetFileAttributesW(wide.c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_FALSE(folder_.openFileAt("kept.txt", FileOpening{}, f));
    ASSERT_FALSE(f.close());
    EXPECT_FALSE(folder_.unlinkAt("kept.txt"));

    // A path that names nothing answers every bit, the folder bit with them.
    EXPECT_EQ(getFileAttributes(path("gone.txt"), os_), attr::kInvalid);
    EXPECT_NE(getFileAttributes(dir_, os_) & attr::kDirectory, 0u);
}

TEST_F(WindowsOsTest, ShortPathsNameTheSameFileWithTheDriveLetterInUpperCase) {
    make("a rather long name.text", "x");
    std::string lower = path("a rather long name.text");
    ASSERT_EQ(lower[1], ':');
    lower[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(lower[0])));
    const std::string shortForm = ToShortPath(lower, os_);
    ASSERT_FALSE(shortForm.empty());
    EXPECT_TRUE(shortForm[0] >= 'A' && shortForm[0] <= 'Z') << shortForm;
    EXPECT_EQ(shortForm[1], ':');
    const auto a = os_.entryInfo(shortForm);
    const auto b = os_.entryInfo(lower);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->id, b->id);
    EXPECT_EQ(ToShortPath(path("missing.txt"), os_), "");
    EXPECT_EQ(ToShortPath("", os_), "");
}

TEST_F(WindowsOsTest, RenamesNeverReplaceAndNamesAreUnicode) {
    make("Отчёт.txt", "first");
    make("b.txt", "second");
    EXPECT_EQ(folder_.renameAtNoReplace("Отчёт.txt", "b.txt"), std::errc::file_exists);
    // Names differ in case only: the same entry to Windows.
    EXPECT_EQ(folder_.renameAtNoReplace("Отчёт.txt", "B.TXT"), std::errc::file_exists);
    EXPECT_EQ(content("Отчёт.txt"), "first");
    EXPECT_EQ(content("b.txt"), "second");
    ASSERT_FALSE(folder_.renameAtNoReplace("Отчёт.txt", "ёж"));
    std::vector<DirEntry> entries;
    ASSERT_FALSE(folder_.list(entries));
    std::vector<std::string> names;
    for (const DirEntry& e : entries) {
        names.push_back(e.name);
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"b.txt", "ёж"}));
    ASSERT_FALSE(folder_.renameAtReplacing("ёж", "b.txt"));
    EXPECT_EQ(content("b.txt"), "first");
    // A name Windows would quietly change, or that leads elsewhere, is refused.
    for (const char* bad : {"a/b", "a\\b", "c:x", "..", "x*", ""}) {
        EXPECT_EQ(folder_.renameAtNoReplace("b.txt", bad), std::errc::invalid_argument) << bad;
    }
}

TEST_F(WindowsOsTest, PathsAreResolvedAsWindowsWritesThem) {
    make("f.txt", "x");
    std::string drive = dir_.substr(0, 2);
    drive[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(drive[0])));
    const std::string upperDrive = std::string(1, static_cast<char>(std::toupper(drive[0]))) + ":";
    std::string slashed = path("f.txt");
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    const auto resolved = os_.resolveItemPath(slashed);
    ASSERT_TRUE(resolved) << resolved.error().message();
    EXPECT_EQ(resolved->find('/'), std::string::npos) << *resolved;
    EXPECT_EQ(os_.entryInfo(*resolved)->id, os_.entryInfo(path("f.txt"))->id);
    // The root of a drive, however it is written.
    for (const std::string& root : {drive, drive + "\\", drive + "/", upperDrive + "\\.", upperDrive + "\\x\\.."}) {
        EXPECT_EQ(os_.resolveItemPath(root).value_or("?"), upperDrive + "\\") << root;
    }
    // A trailing separator asks for a folder.
    EXPECT_EQ(os_.resolveItemPath(path("f.txt") + "\\").error(), std::errc::not_a_directory);
    EXPECT_TRUE(os_.entryInfo(upperDrive + "\\")->mountRoot);
    EXPECT_EQ(DriveDevicePath("c"), "\\\\.\\C:");
}

TEST_F(WindowsOsTest, TheFixedDateIsStampedOnAllThreeTimes) {
    make("t.txt", "x");
    File f;
    ASSERT_FALSE(folder_.openFileAt("t.txt", FileOpening{}, f));
    // 1 January 1980, 00:00:00 local time, as the removal stamps it.
    ASSERT_EQ(SetFileDosDate(f, 0x00210000u, os_), 0);
    ASSERT_FALSE(f.close());
    const windows::Handle h(::CreateFileW(toWide(path("t.txt"))->c_str(), FILE_READ_ATTRIBUTES,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(h.valid());
    FILETIME created{};
    FILETIME accessed{};
    FILETIME written{};
    ASSERT_NE(::GetFileTime(h.get(), &created, &accessed, &written), 0);
    const auto expected = os_.localTimeToEpoch(1980, 1, 1, 0, 0, 0);
    ASSERT_TRUE(expected);
    for (const FILETIME& t : {created, accessed, written}) {
        EXPECT_EQ(windows::epochOf(t), *expected);
    }
}

TEST(WindowsRelease, IsAnNtReleaseFromTheSystemItself) {
    windows::WindowsOs os;
    const SystemRelease release = os.systemRelease();
    EXPECT_TRUE(release.ntPlatform);
    EXPECT_GE(release.major, 6u);
    EXPECT_TRUE(osVersionInfo().ntPlatform);
}

TEST(WindowsErrors, ComparesWithPortableConditionsAndSpeaksTheSystemsText) {
    const std::error_code busy = windows::win32Error(ERROR_SHARING_VIOLATION);
    EXPECT_EQ(busy, std::errc::device_or_resource_busy);
    EXPECT_FALSE(busy.message().empty());
    EXPECT_EQ(windows::win32Error(ERROR_DISK_FULL), std::errc::no_space_on_device);
    EXPECT_EQ(systemError(std::errc::is_a_directory), std::errc::is_a_directory);
    EXPECT_EQ(systemError(std::errc::file_exists), std::errc::file_exists);
    EXPECT_NE(staleEntryError(), std::errc::no_such_file_or_directory);
    EXPECT_FALSE(staleEntryError().message().empty());
    // Text with a lone surrogate survives the way there and back.
    const std::wstring odd = {L'a', static_cast<wchar_t>(0xD800), L'b'};
    EXPECT_EQ(*toWide(toUtf8(odd)), odd);
    EXPECT_FALSE(toWide(std::string("\xC0\x80", 2)));
}

}  // namespace
}  // namespace nirvok::platform
