// The hand-over channel between a start and the window that is open, over
// real local sockets in a folder of the test's own.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <cstring>
#include <future>

#include <gtest/gtest.h>

#include "app/HandOver.h"
#include "tests/support/TestSupport.h"

namespace nirvok {
namespace {

using Sent = HandOver::Sent::Outcome;
using Listening = HandOver::Listening::Outcome;

// A socket bound at `path` that listens (or, with `listening` false, is
// closed at once, as a killed window leaves it); it never accepts.
class RawSocket {
public:
    RawSocket(const std::string& path, bool listening) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        const bool bound = ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        EXPECT_TRUE(bound && (!listening || ::listen(fd_, 4) == 0)) << std::strerror(errno);
        if (!listening) {
            ::close(std::exchange(fd_, -1));
        }
    }
    ~RawSocket() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    RawSocket(const RawSocket&) = delete;
    RawSocket& operator=(const RawSocket&) = delete;

private:
    int fd_ = -1;
};

// Sends from another thread, as another start would, while this one runs
// the open window's event loop.
HandOver::Sent sendWhileListening(const QStringList& paths, const QString& socket) {
    auto sending = std::async(std::launch::async, [&] { return HandOver::sendToRunningWindow(paths, socket); });
    while (sending.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
        QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    return sending.get();
}

TEST(HandOver, TheFirstWindowKeepsTheSocketAndTakesEveryHandOver) {
    test::TempDir dir;
    const QString socket = QString::fromStdString(dir / "nirvok.socket");
    std::vector<QStringList> first;
    std::vector<QStringList> second;
    HandOver a;
    ASSERT_EQ(a.listen([&](const QStringList& p) { first.push_back(p); }, socket).outcome, Listening::listening);
    {
        // A second window (not started with paths alone) finds it answered.
        HandOver b;
        const auto listened = b.listen([&](const QStringList& p) { second.push_back(p); }, socket);
        EXPECT_EQ(listened.outcome, Listening::otherWindow) << listened.reason.toStdString();
    }  // closed: it must not take the socket away with it
    ASSERT_TRUE(QFileInfo::exists(socket));
    const QStringList paths{"/with space", QString::fromUtf8("/путь/файл")};
    EXPECT_EQ(sendWhileListening(paths, socket).outcome, Sent::taken);
    EXPECT_EQ(sendWhileListening({}, socket).outcome, Sent::taken);
    // The second window's look at the socket listed nothing, not even a
    // bare "come forward".
    EXPECT_EQ(first, (std::vector<QStringList>{paths, {}}));
    EXPECT_TRUE(second.empty());
}

TEST(HandOver, OnlyASocketNobodyAnswersOnIsTakenOver) {
    test::TempDir dir;
    const std::string path = dir / "nirvok.socket";
    const QString socket = QString::fromStdString(path);
    {
        // Left by a window that was killed.
        RawSocket dead(path, false);
        EXPECT_EQ(HandOver::sendToRunningWindow({"/a"}, socket).outcome, Sent::noWindow);
        std::vector<QStringList> got;
        HandOver taker;
        ASSERT_EQ(taker.listen([&](const QStringList& p) { got.push_back(p); }, socket).outcome, Listening::listening);
        EXPECT_EQ(sendWhileListening({"/a"}, socket).outcome, Sent::taken);
        EXPECT_EQ(got, std::vector<QStringList>{{"/a"}});
    }
    {
        // A window that hangs: it is there, it only does not answer.
        ASSERT_FALSE(QFileInfo::exists(socket));
        RawSocket hung(path, true);
        const auto sent = HandOver::sendToRunningWindow({"/a"}, socket, 200);
        EXPECT_EQ(sent.outcome, Sent::noAnswer);
        EXPECT_FALSE(sent.reason.isEmpty());
        HandOver other;
        EXPECT_EQ(other.listen([](const QStringList&) {}, socket).outcome, Listening::otherWindow);
        EXPECT_TRUE(QFileInfo::exists(socket));
    }
    ::unlink(path.c_str());
    // Something that is no socket is never removed: both ends say why.
    test::writeFile(path, "keep");
    const auto sent = HandOver::sendToRunningWindow({"/a"}, socket);
    EXPECT_EQ(sent.outcome, Sent::unusable);
    EXPECT_TRUE(sent.reason.contains(socket)) << sent.reason.toStdString();
    HandOver listener;
    const auto listened = listener.listen([](const QStringList&) {}, socket);
    EXPECT_EQ(listened.outcome, Listening::unusable);
    EXPECT_TRUE(listened.reason.contains(socket)) << listened.reason.toStdString();
    EXPECT_EQ(test::readFile(path), (std::vector<std::uint8_t>{'k', 'e', 'e', 'p'}));
}

TEST(HandOver, WithoutARuntimeFolderBothEndsSayWhy) {
    const auto sent = HandOver::sendToRunningWindow({"/a"}, QString());
    EXPECT_EQ(sent.outcome, Sent::unusable);
    EXPECT_TRUE(sent.reason.contains("XDG_RUNTIME_DIR"));
    HandOver listener;
    EXPECT_EQ(listener.listen([](const QStringList&) {}, QString()).outcome, Listening::unusable);
}

}  // namespace
}  // namespace nirvok
