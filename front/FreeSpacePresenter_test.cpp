// The free-space dialog's logic, driven through a fake dialog.
#include "front/FreeSpacePresenter.h"

#include <sys/mount.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "sys/platform/FaultOs.h"
#include "tests/support/TestSupport.h"

namespace nirvok {
namespace {

// The mounts of a desktop machine, as mountinfo lists them: what is offered
// is each local volume mounted writable, wherever it is mounted, once.
TEST(volumesToOffer, EachWritableLocalVolumeOnceWhereverItIsMounted) {
    using K = Volume::Kind;
    using M = platform::MountEntry;
    const std::vector<M> mounts = {
        {"/", "/", "/dev/sda2", "ext4", 0x802, false},
        {"/proc", "/", "proc", "proc", 0x14, false},
        {"/sys/fs/cgroup", "/", "cgroup2", "cgroup2", 0x1a, false},
        {"/run", "/", "tmpfs", "tmpfs", 0x18, false},
        {"/run/user/1000/doc", "/", "portal", "fuse.portal", 0x30, false},
        {"/dev/shm", "/", "tmpfs", "tmpfs", 0x19, false},
        {"/tmp", "/", "tmpfs", "tmpfs", 0x1b, false},
        {"/home", "/", "/dev/sda3", "ext4", 0x803, false},
        {"/boot", "/", "/dev/sda1", "ext4", 0x801, false},  // root's alone
        {"/srv", "/", "/dev/sdb1", "xfs", 0x811, false},
        {"/srv/www", "/www", "/dev/sdb1", "xfs", 0x811, false},  // a part of /srv again
        {"/data", "/", "/dev/sdc1", "ext4", 0x821, false},
        {"/var", "/@var", "/dev/sdd1", "btrfs", 0x31, false},  // a subvolume: its own place
        {"/media/u/OLD", "/", "/dev/sde1", "ext4", 0x841, true},  // read-only
        {"/run/media/u/STICK", "/", "/dev/sdf1", "vfat", 0x851, false},
        {"/run/media/u/WIN", "/", "/dev/sdg1", "fuseblk", 0x32, false},
        {"/run/media/u/DVD", "/", "/dev/sr0", "udf", 0xb00, false},
        {"/mnt/share", "/", "nas:/export", "nfs4", 0x33, false},
        {"/mnt/ssh", "/", "u@host:", "fuse.sshfs", 0x34, false},
        {"/mnt/x", "/", "/dev/sdh1", "ext4", 0x871, false},
        {"/mnt/x", "/", "tmpfs", "tmpfs", 0x35, false},  // hides the ext4 below it
        {"/etc/hosts", "/hosts", "/dev/sdi1", "ext4", 0x881, false},  // a file bind mounted
    };
    // As an ordinary user: only /home/u, /srv, /data, /var and the media are
    // writable for them.
    const std::set<std::string> writable = {"/home/u", "/srv", "/srv/www", "/data", "/var", "/run/media/u/STICK",
                                            "/run/media/u/WIN", "/run/media/u/DVD"};
    const struct {
        std::string mountPoint, device, type, folder;
        K kind;
    } expected[] = {
        {"/data", "/dev/sdc1", "ext4", "/data", K::fixed},
        {"/home", "/dev/sda3", "ext4", "/home/u", K::fixed},  // its root is not theirs: their own folder on it
        {"/run/media/u/DVD", "/dev/sr0", "udf", "/run/media/u/DVD", K::optical},
        {"/run/media/u/STICK", "/dev/sdf1", "vfat", "/run/media/u/STICK", K::removable},
        {"/run/media/u/WIN", "/dev/sdg1", "fuseblk", "/run/media/u/WIN", K::removable},
        {"/srv", "/dev/sdb1", "xfs", "/srv", K::fixed},
        {"/var", "/dev/sdd1", "btrfs", "/var", K::fixed},
    };
    const std::vector<Volume> offered =
        volumesToOffer(mounts, "/home/u", [&](const std::string& folder) { return writable.contains(folder); });
    ASSERT_EQ(offered.size(), std::size(expected));
    for (std::size_t i = 0; i < offered.size(); ++i) {
        EXPECT_EQ(offered[i].mountPoint, expected[i].mountPoint);
        EXPECT_EQ(offered[i].device, expected[i].device) << expected[i].mountPoint;
        EXPECT_EQ(offered[i].fileSystem, expected[i].type) << expected[i].mountPoint;
        EXPECT_EQ(offered[i].folder, expected[i].folder) << expected[i].mountPoint;
        EXPECT_EQ(offered[i].kind, expected[i].kind) << expected[i].mountPoint;
    }

    // As root every mount point that is a folder is writable: / and /boot
    // come too; /home is wiped in its mount point.
    const std::vector<Volume> asRoot =
        volumesToOffer(mounts, "/root", [](const std::string& folder) { return folder != "/etc/hosts"; });
    std::vector<std::string> points;
    for (const Volume& v : asRoot) {
        points.push_back(v.mountPoint + " " + v.folder);
    }
    EXPECT_EQ(points, (std::vector<std::string>{"/ /", "/boot /boot", "/data /data", "/home /home",
                                                "/run/media/u/DVD /run/media/u/DVD",
                                                "/run/media/u/STICK /run/media/u/STICK",
                                                "/run/media/u/WIN /run/media/u/WIN", "/srv /srv", "/var /var"}));
    EXPECT_EQ(volumeHolding(asRoot, "/home/u/x"), std::optional<std::size_t>(3));
    EXPECT_EQ(volumeHolding(asRoot, "/homework"), std::optional<std::size_t>(0));  // on /, not /home
    EXPECT_EQ(volumeHolding({}, "/"), std::nullopt);
}

// The question names the volume, its device and the bytes to be written,
// counted as each language counts.
TEST(wipeQuestion, NamesTheVolumeAndTheBytes) {
    const Volume v{"/mnt/data", "/dev/sdb1", "ext4", "/mnt/data", 0, 0, false, Volume::Kind::fixed};
    const WipeQuestion ru = wipeQuestion(v, 89'456'640, Language::russian);
    EXPECT_EQ(ru.instruction, "Очистить свободное место тома /mnt/data (/dev/sdb1)?");
    EXPECT_EQ(ru.details,
              "Будет записано: 85,3 МиБ (89\u00a0456\u00a0640 байт) — всё свободное место файловой "
              "системы ext4 "
              "на /dev/sdb1. Файлы на томе не затрагиваются. Очистка может занять много времени.");
    const WipeQuestion en = wipeQuestion(v, 89'456'640, Language::english);
    EXPECT_EQ(en.instruction, "Wipe the free space of the volume /mnt/data (/dev/sdb1)?");
    EXPECT_EQ(en.details,
              "85.3 MiB (89,456,640 bytes) will be written: all the free space of the ext4 file system on "
              "/dev/sdb1. The files on the volume are not touched. The wipe can take a long time.");
    const struct {
        std::uint64_t bytes;
        const char* ru;
        const char* en;
    } counts[] = {
        {1, ": 1 байт (1 байт) —", "1 byte (1 byte) will"},
        {2, ": 2 байта (2 байта) —", "2 bytes (2 bytes) will"},
        {5, ": 5 байт (5 байт) —", "5 bytes (5 bytes) will"},
        {11, ": 11 байт (11 байт) —", "11 bytes (11 bytes) will"},
        {21, ": 21 байт (21 байт) —", "21 bytes (21 bytes) will"},
        {22, ": 22 байта (22 байта) —", "22 bytes (22 bytes) will"},
        {25, ": 25 байт (25 байт) —", "25 bytes (25 bytes) will"},
        {111, ": 111 байт (111 байт) —", "111 bytes (111 bytes) will"},
        {1000, ": 1000 байт (1\u00a0000 байт) —", "1000 bytes (1,000 bytes) will"},
        {1024, ": 1,0 КиБ (1\u00a0024 байта) —", "1.0 KiB (1,024 bytes) will"},
        {2'097'152, ": 2,0 МиБ (2\u00a0097\u00a0152 байта) —", "2.0 MiB (2,097,152 bytes) will"},
    };
    for (const auto& c : counts) {
        EXPECT_NE(wipeQuestion(v, c.bytes, Language::russian).details.find(c.ru), std::string::npos) << c.ru;
        EXPECT_NE(wipeQuestion(v, c.bytes, Language::english).details.find(c.en), std::string::npos) << c.en;
    }
}

struct FakeDialog : FreeSpaceView {
    std::vector<std::string> listed;  // mount points, the selected one marked with '*'
    std::vector<bool> enabled;
    std::vector<WipeEnding> outcomes;
    std::function<void()> atStart;
    bool active = true;
    // The notifications, each with how many outcomes had been shown before it.
    std::vector<std::pair<WipeEnding, std::size_t>> notified;
    std::vector<WipeQuestion> questions;
    bool answer = false;
    void showVolumes(const std::vector<Volume>& volumes, std::optional<std::size_t> selected) override {
        listed.clear();
        for (std::size_t i = 0; i < volumes.size(); ++i) {
            listed.push_back((selected == i ? "*" : "") + volumes[i].mountPoint);
        }
    }
    void setWipeEnabled(bool on) override { enabled.push_back(on); }
    bool confirmWipe(const WipeQuestion& question) override {
        questions.push_back(question);
        return answer;
    }
    void workStarted() override {
        if (atStart) {
            atStart();
        }
    }
    bool isActive() override { return active; }
    void notifyWipeOutcome(const WipeEnding& outcome) override { notified.emplace_back(outcome, outcomes.size()); }
    void showWipeOutcome(const WipeEnding& outcome) override { outcomes.push_back(outcome); }
    bool saveReportEnabled = false;
    std::optional<ReportTarget> reportTarget;
    std::vector<std::string> certificates;  // the reports drawn
    std::vector<std::string> errors;
    void setSaveReportEnabled(bool on) override { saveReportEnabled = on; }
    std::optional<ReportTarget> askReportFile() override { return reportTarget; }
    std::string writeCertificate(const std::string&, const std::string& report) override {
        certificates.push_back(report);
        return {};
    }
    void showErrorText(const std::string& text) override { errors.push_back(text); }
};

// NTFS, exFAT and FAT disks mounted through FUSE are local volumes, named by
// the file system they serve; other FUSE file systems are not, and network
// ones are not even asked about.
TEST(volumesToOffer, FuseMountsOfDiskFileSystemsGoByTheirFileSystem) {
    using M = platform::MountEntry;
    const std::vector<M> mounts = {
        {"/media/u/WIN", "/", "/dev/sdg1", "fuseblk", 0x32, false},
        {"/media/u/STICK", "/", "fusefat", "fuse.fusefat", 0x33, false},
        {"/media/u/CARD", "/", "/dev/sdh1", "fuseblk", 0x34, false},
        {"/mnt/ssh", "/", "u@host:", "fuse.sshfs", 0x35, false},
        {"/run/media/u/doc", "/", "portal", "fuse.portal", 0x36, false},
    };
    const std::map<std::string, std::string> served = {
        {"/media/u/WIN", "ntfs"}, {"/media/u/STICK", "vfat"}, {"/media/u/CARD", "exfat"}};
    std::vector<std::string> asked;
    const std::vector<Volume> offered =
        volumesToOffer(mounts, "/root", [](const std::string&) { return true; }, [&](const M& m) {
            asked.push_back(m.mountPoint);
            const auto it = served.find(m.mountPoint);
            return it == served.end() ? std::string() : it->second;
        });
    std::vector<std::string> got;
    for (const Volume& v : offered) {
        got.push_back(v.mountPoint + " " + v.fileSystem + " " + v.device);
    }
    EXPECT_EQ(got, (std::vector<std::string>{"/media/u/CARD exfat /dev/sdh1", "/media/u/STICK vfat fusefat",
                                             "/media/u/WIN ntfs /dev/sdg1"}));
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "/mnt/ssh"), 0);
}

// A file system that does not count its blocks is listed with its space
// not known, and the question says the amount is not known instead of 0.
TEST(FreeSpacePresenter, AFatDiskThroughFuseIsListedAndAskedAboutWithoutAnAmount) {
    test::ScratchMount fat(test::ScratchMount::Kind::vfat, 48 << 20, "-F 32");
    if (!fat.ok()) {
        GTEST_SKIP() << fat.reason();
    }
    FakeDialog dialog;
    TShredder shredder;
    FreeSpacePresenter presenter(dialog, shredder);
    presenter.offer("/nonexistent", fat.mountPoint());
    const auto it = std::find_if(presenter.volumes().begin(), presenter.volumes().end(),
                                 [&](const Volume& v) { return v.mountPoint == fat.mountPoint(); });
    ASSERT_NE(it, presenter.volumes().end());
    EXPECT_EQ(it->fileSystem, "vfat");
    EXPECT_FALSE(it->spaceKnown);
    presenter.wipeClicked();  // answered no
    ASSERT_EQ(dialog.questions.size(), 1u);
    EXPECT_EQ(dialog.questions[0].details,
              "Будет записано всё свободное место файловой системы vfat на fusefat; сколько его, "
              "файловая система не сообщает. Файлы на томе не затрагиваются. Очистка может занять "
              "много времени.");
    const Volume v{"/mnt/stick", "/dev/sdb1", "vfat", "/mnt/stick", 0, 0, false, Volume::Kind::removable};
    EXPECT_EQ(wipeQuestion(v, std::nullopt, Language::english).details,
              "All the free space of the vfat file system on /dev/sdb1 will be written; the file system "
              "does not say how much there is. The files on the volume are not touched. The wipe can "
              "take a long time.");
}

TEST(wipeMessage, EachNoteIsAParagraphBelowTheHeadline) {
    EXPECT_EQ(wipeMessage("Done.", {}), "Done.");
    EXPECT_EQ(wipeMessage("Done.", {"First.", "Second."}), "Done.\n\nFirst.\n\nSecond.");
}

// The volume chosen last stays chosen while it is listed; else the one the
// program was started in; else the first.
TEST(FreeSpacePresenter, SelectsTheVolumeChosenLastElseTheCurrentFolders) {
    FakeDialog dialog;
    TShredder shredder;
    FreeSpacePresenter presenter(dialog, shredder);
    const auto volume = [](const std::string& point) { return Volume{point, "/dev/x", "ext4", point}; };
    presenter.list({volume("/"), volume("/home"), volume("/srv")}, "/home/u");
    EXPECT_EQ(dialog.listed, (std::vector<std::string>{"/", "*/home", "/srv"}));
    presenter.volumeChosen(2);
    presenter.list({volume("/"), volume("/home"), volume("/srv")}, "/home/u");
    EXPECT_EQ(dialog.listed, (std::vector<std::string>{"/", "/home", "*/srv"}));
    presenter.list({volume("/data"), volume("/home")}, "/tmp");
    EXPECT_EQ(dialog.listed, (std::vector<std::string>{"*/data", "/home"}));
    presenter.list({}, "/");
    EXPECT_EQ(dialog.listed, std::vector<std::string>{});
    presenter.wipeClicked();  // nothing to wipe: nothing asked
    EXPECT_TRUE(dialog.questions.empty());
}

// The volumes are listed from the mount table with their size and free
// space; a table that cannot be read is said, not shown as no volumes.
TEST(FreeSpacePresenter, ListsTheMountedVolumesWithTheirSpace) {
    test::ScratchMount mnt(test::ScratchMount::Kind::ext4, 16 << 20);
    if (!mnt.ok()) {
        GTEST_SKIP() << mnt.reason();
    }
    FakeDialog dialog;
    TShredder shredder;
    FreeSpacePresenter presenter(dialog, shredder);
    presenter.offer("/nonexistent", mnt.mountPoint());
    const auto it = std::find_if(presenter.volumes().begin(), presenter.volumes().end(),
                                 [&](const Volume& v) { return v.mountPoint == mnt.mountPoint(); });
    ASSERT_NE(it, presenter.volumes().end());
    EXPECT_NE(std::find(dialog.listed.begin(), dialog.listed.end(), "*" + mnt.mountPoint()), dialog.listed.end());
    EXPECT_EQ(it->device, mnt.loopDevice());
    EXPECT_EQ(it->fileSystem, "ext4");
    EXPECT_TRUE(it->spaceKnown);
    const auto space = platform::Os::standard().volumeSpace(mnt.mountPoint());
    EXPECT_EQ(it->size, space->totalBytes);
    EXPECT_EQ(it->freeBytes, space->freeBytes);  // as root: every free block
    EXPECT_TRUE(dialog.errors.empty());

    ASSERT_EQ(::mount(nullptr, mnt.mountPoint().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    presenter.offer("/nonexistent", mnt.mountPoint());
    for (const Volume& v : presenter.volumes()) {
        EXPECT_NE(v.mountPoint, mnt.mountPoint());
    }

    platform::FaultOs faults(platform::FaultOs::failCall(platform::Call::mountedFileSystems, "", EACCES));
    TShredder faulty(faults);
    FreeSpacePresenter unread(dialog, faulty);
    unread.offer("/", "/");
    EXPECT_EQ(dialog.listed, std::vector<std::string>{});
    ASSERT_EQ(dialog.errors.size(), 1u);
    EXPECT_EQ(dialog.errors[0], "Не удалось прочитать список смонтированных томов: Permission denied");
}

// «Очистить» asks first, naming the bytes the wipe will write; the wipe runs
// only on a yes. A volume whose free space cannot be measured is not asked
// about: the user is told why.
TEST(FreeSpacePresenter, AsksBeforeAWipeAndWipesOnlyOnYes) {
    test::ScratchMount mnt(test::ScratchMount::Kind::tmpfs, 8 << 20);
    if (!mnt.ok()) {
        GTEST_SKIP() << mnt.reason();
    }
    FakeDialog dialog;
    TShredder shredder;
    FreeSpacePresenter presenter(dialog, shredder);
    presenter.list({Volume{mnt.mountPoint(), "tmpfs", "tmpfs", mnt.mountPoint()}}, mnt.mountPoint());
    test::writeFile(mnt.mountPoint() + "/kept", std::string(1 << 20, 'k'));
    presenter.wipeClicked();
    ASSERT_EQ(dialog.questions.size(), 1u);
    EXPECT_EQ(dialog.questions[0].instruction, "Очистить свободное место тома " + mnt.mountPoint() + " (tmpfs)?");
    EXPECT_NE(dialog.questions[0].details.find("(7\u00a0340\u00a0032 байта)"), std::string::npos)
        << dialog.questions[0].details;
    EXPECT_TRUE(dialog.outcomes.empty());
    EXPECT_EQ(presenter.lastReport(), std::nullopt);

    dialog.answer = true;
    presenter.wipeClicked();
    ASSERT_EQ(dialog.outcomes.size(), 1u);
    EXPECT_EQ(dialog.outcomes[0].result, ShredResult::success);
    EXPECT_EQ(test::listNames(mnt.mountPoint()), std::vector<std::string>{"kept"});
    EXPECT_EQ(test::readFile(mnt.mountPoint() + "/kept").size(), std::size_t{1} << 20);

    platform::FaultOs faults(platform::FaultOs::failCall(platform::Call::volumeSpace, mnt.mountPoint(), EIO));
    TShredder faulty(faults);
    FreeSpacePresenter unmeasured(dialog, faulty);
    unmeasured.list({Volume{mnt.mountPoint(), "tmpfs", "tmpfs", mnt.mountPoint()}}, mnt.mountPoint());
    unmeasured.wipeClicked();
    EXPECT_EQ(dialog.questions.size(), 2u);
    EXPECT_EQ(dialog.outcomes.size(), 1u);
    EXPECT_EQ(dialog.errors, std::vector<std::string>{"Не удалось узнать свободное место тома " + mnt.mountPoint() +
                                                      ": Input/output error"});
}

TEST(FreeSpacePresenter, AWipeSaysHowItEndedWithTheSameNotesAsTheCommandLine) {
    test::ScratchMount mnt(test::ScratchMount::Kind::tmpfs, 12 << 20);
    if (!mnt.ok()) {
        GTEST_SKIP() << mnt.reason();
    }
    FakeDialog dialog;
    TShredder shredder;
    FreeSpacePresenter presenter(dialog, shredder);

    // Nothing to save before a wipe.
    const test::TempDir dir;
    dialog.reportTarget = ReportTarget{dir / "early.json", ReportFormat::json};
    presenter.saveReportClicked();
    EXPECT_FALSE(dialog.saveReportEnabled);
    EXPECT_FALSE(platform::Os::standard().fileExists(dir / "early.json"));

    // A folder of the user's that only looks like a wipe's is left, and said.
    test::makeDir(mnt.mountPoint() + "/~QRWfree5.tmp");
    presenter.wipe(mnt.mountPoint());

    // The wipe's report: saved as JSON, telling the volume wiped and the
    // folder left, or handed to the window for the certificate.
    EXPECT_TRUE(dialog.saveReportEnabled);
    dialog.reportTarget = ReportTarget{dir / "wipe.json", ReportFormat::json};
    presenter.saveReportClicked();
    const std::vector<std::uint8_t> bytes = test::readFile(dir / "wipe.json");
    const std::string json(bytes.begin(), bytes.end());
    EXPECT_NE(json.find("\"free_space\""), std::string::npos);
    EXPECT_NE(json.find("\"volume\": \"" + mnt.mountPoint() + "\""), std::string::npos);
    EXPECT_NE(json.find("~QRWfree5.tmp"), std::string::npos);
    dialog.reportTarget = ReportTarget{dir / "wipe.pdf", ReportFormat::pdf};
    presenter.saveReportClicked();
    EXPECT_EQ(dialog.certificates, std::vector<std::string>{json});
    EXPECT_EQ(dialog.errors, std::vector<std::string>{});
    ASSERT_EQ(dialog.outcomes.size(), 1u);
    EXPECT_EQ(dialog.outcomes[0].result, ShredResult::success);
    EXPECT_EQ(dialog.outcomes[0].reason, "");
    EXPECT_EQ(dialog.outcomes[0].notes,
              std::vector<std::string>{"Папка " + mnt.mountPoint() +
                                       "/~QRWfree5.tmp оставлена нетронутой: её создала не очистка этой программы."});
    EXPECT_EQ(dialog.enabled, (std::vector<bool>{false, true}));
    EXPECT_EQ(test::listNames(mnt.mountPoint()), std::vector<std::string>{"~QRWfree5.tmp"});

    // Closing during the wipe cancels the wipe, not the dialog.
    dialog.atStart = [&] {
        EXPECT_TRUE(presenter.wiping());
        EXPECT_FALSE(presenter.closeRequested());
    };
    presenter.wipe(mnt.mountPoint());
    EXPECT_EQ(dialog.outcomes.back().result, ShredResult::cancelled);
    EXPECT_FALSE(presenter.wiping());
    EXPECT_TRUE(presenter.closeRequested());
    EXPECT_EQ(test::listNames(mnt.mountPoint()), std::vector<std::string>{"~QRWfree5.tmp"});

    dialog.atStart = nullptr;
    ASSERT_EQ(::mount(nullptr, mnt.mountPoint().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    presenter.wipe(mnt.mountPoint());
    // A failed wipe says why, in the engine's and the system's words.
    EXPECT_EQ(dialog.outcomes.back().result, ShredResult::failure);
    const std::string& reason = dialog.outcomes.back().reason;
    EXPECT_TRUE(reason.starts_with(mnt.mountPoint() + "/")) << reason;
    EXPECT_NE(reason.find(": cannot create the temporary folder: Read-only file system"), std::string::npos)
        << reason;
}

// A wipe that took ten seconds or more and ended while the user looked at
// another window is told to the desktop, before the dialog shows how it
// ended.
TEST(FreeSpacePresenter, ALongWipeThatEndsUnseenIsToldToTheDesktop) {
    test::ScratchMount mnt(test::ScratchMount::Kind::tmpfs, 4 << 20);
    if (!mnt.ok()) {
        GTEST_SKIP() << mnt.reason();
    }
    FakeDialog dialog;
    TShredder shredder;
    std::chrono::steady_clock::time_point now;
    FreeSpacePresenter presenter(dialog, shredder, [&now] { return now; });
    test::makeDir(mnt.mountPoint() + "/~QRWfree5.tmp");  // a note to tell
    dialog.active = false;
    dialog.atStart = [&now] { now += std::chrono::seconds(10); };
    presenter.wipe(mnt.mountPoint());
    ASSERT_EQ(dialog.notified.size(), 1u);
    ASSERT_EQ(dialog.outcomes.size(), 1u);
    EXPECT_EQ(dialog.notified[0].first, dialog.outcomes[0]);
    EXPECT_EQ(dialog.notified[0].second, 0u);  // before the outcome is shown

    dialog.active = true;  // the user watched it end
    presenter.wipe(mnt.mountPoint());
    dialog.active = false;
    dialog.atStart = [&now] { now += std::chrono::milliseconds(9'999); };
    presenter.wipe(mnt.mountPoint());
    EXPECT_EQ(dialog.outcomes.size(), 3u);
    EXPECT_EQ(dialog.notified.size(), 1u);
}

}  // namespace
}  // namespace nirvok
