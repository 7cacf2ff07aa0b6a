// The front-most window through sway's IPC, against a stand-in sway that answers on a Unix
// socket in a thread of its own with a tree shaped as sway 1.7 writes it.
#include "Platform/FrontmostApp.h"

#include "TempHome.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace quorvane;

namespace {

// Answers each connection's first message with `reply` (a whole i3-ipc message), or with
// nothing at all.
class FakeSway {
public:
  explicit FakeSway(const QString &path) : path_(path.toLocal8Bit()) {
    server_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address starts zeroed and one byte less than the array is copied, so sun_path keeps its
    // terminating zero.
    std::strncpy(address.sun_path, path_.constData(), sizeof address.sun_path - 1);
    EXPECT_EQ(::bind(server_, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    // From here the kernel queues connections, so a provider can connect before the thread reaches
    // accept().
    EXPECT_EQ(::listen(server_, 4), 0);
    // Started in the body rather than the initialiser list: serve() uses mutex_, reply_ and
    // request_, which are declared after thread_ and would not be constructed yet.
    thread_ = std::thread([this] { serve(); });
  }
  // Shutting the listening socket down wakes an accept() that is blocked, and its error ends
  // serve(). The join must come before the members go, because the thread uses them and destroying
  // a joinable std::thread terminates the process. It can take up to 0.4 s while an empty reply is
  // being acted out.
  ~FakeSway() {
    stop_ = true;
    ::shutdown(server_, SHUT_RDWR);
    ::close(server_);
    thread_.join();
  }
  // Six bytes of magic without a terminator, then payload length and type as 32-bit numbers in the
  // machine's byte order, then the payload. An empty payload gives 6 + 4 + 4 = 14 bytes.
  static QByteArray message(quint32 type, const QByteArray &payload) {
    QByteArray out("i3-ipc");
    const quint32 header[2] = {quint32(payload.size()), type};
    out.append(reinterpret_cast<const char *>(header), sizeof header);
    return out + payload;
  }
  void answer(const QByteArray &reply) {
    std::lock_guard lock(mutex_);
    reply_ = reply;
  }
  std::atomic_int requests{0};
  // request_ is stored before the reply is written, so a test that already has its answer reads
  // the request that led to it.
  QByteArray lastRequest() {
    std::lock_guard lock(mutex_);
    return request_;
  }

private:
  // Serves one connection at a time and closes it after one message, so each question needs a new
  // connection.
  void serve() {
    while (!stop_) {
      const int client = ::accept(server_, nullptr, nullptr);
      if (client < 0)
        return;
      // Just the header: GET_TREE carries no payload, so its whole message fits in these 14 bytes.
      char buffer[14];
      qsizetype got = 0;
      // A stream socket may deliver the header in pieces. On end of file or an error, got keeps
      // the shorter count and only that part is recorded.
      while (got < qsizetype(sizeof buffer)) {
        const ssize_t n = ::read(client, buffer + got, sizeof buffer - got);
        if (n <= 0)
          break;
        got += n;
      }
      QByteArray reply;
      {
        // The lock covers the copies only, so answer() and lastRequest() do not wait while a reply
        // is written or the hang is slept through.
        std::lock_guard lock(mutex_);
        request_ = QByteArray(buffer, got);
        reply = reply_;
      }
      ++requests;
      if (!reply.isEmpty())
        (void)!::write(client, reply.constData(), size_t(reply.size()));
      else
        ::usleep(400 * 1000); // a sway that hangs
      ::close(client);
    }
  }
  QByteArray path_;
  int server_ = -1;
  std::atomic_bool stop_{false};
  std::thread thread_;
  std::mutex mutex_;
  QByteArray reply_;
  QByteArray request_;
};

// A tree as sway writes it: a root, an output, a workspace, tiled and floating windows; one of
// them focused.
QByteArray tree(const QByteArray &tiled, const QByteArray &floating = "") {
  // Both arguments are comma-separated window objects pasted into the workspace's arrays.
  // Everything around them is unfocused, so the focus comes from the caller's text.
  return R"({"id":1,"type":"root","name":"root","focused":false,"nodes":[
    {"id":2,"type":"output","name":"HEADLESS-1","focused":false,"nodes":[
      {"id":3,"type":"workspace","name":"1","focused":false,"nodes":[)" +
         tiled + R"(],"floating_nodes":[)" + floating + R"(]}],"floating_nodes":[]}],
    "floating_nodes":[]})";
}

class SwayFrontmostAppTest : public test::QuorvaneTest {
protected:
  void SetUp() override {
    apps = temp.path("applications");
    QDir().mkpath(apps);
    // The two entries cover two ways to match: this one by its file name, equal to the app_id, and
    // the next by StartupWMClass, since "Gimp-2.10" differs from "gimp".
    write("org.gnome.TextEditor.desktop", "[Desktop Entry]\nName=Text Editor\n");
    write("gimp.desktop", "[Desktop Entry]\nName=GNU Image Manipulation Program\n"
                          "StartupWMClass=Gimp-2.10\n");
  }
  void write(const QString &name, const QByteArray &text) {
    QFile file(QDir(apps).filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
  }
  QString apps;
};

TEST_F(SwayFrontmostAppTest, TheFocusedWindowOfTheTree) {
  const QString socket = temp.path("sway-ipc.sock");
  FakeSway sway(socket);
  SwayFrontmostApp provider(socket, DesktopEntryIndex({apps}));
  struct Case {
    const char *name;
    QByteArray tree;
    std::optional<FrontmostApplication> expected;
  };
  // An unfocused window with a usable app_id, placed ahead of the focused one: taking the first
  // window found would give "foot".
  const QByteArray terminal =
      R"({"id":4,"type":"con","name":"~","focused":false,"pid":7001,"app_id":"foot",
          "nodes":[],"floating_nodes":[]})";
  const Case cases[] = {
      {"a Wayland window by its app_id",
       tree(terminal + R"(,{"id":5,"type":"con","name":"notes.txt","focused":true,"pid":7002,
             "app_id":"org.gnome.TextEditor","nodes":[],"floating_nodes":[]})"),
       FrontmostApplication{QStringLiteral("Text Editor"), QStringLiteral("org.gnome.TextEditor")}},
      {"an XWayland window by its class, floating",
       tree(terminal, R"({"id":6,"type":"floating_con","name":"GIMP","focused":true,"pid":7003,
             "app_id":null,"shell":"xwayland",
             "window_properties":{"class":"Gimp-2.10","instance":"gimp-2.10","title":"GIMP"},
             "nodes":[],"floating_nodes":[]})"),
       FrontmostApplication{QStringLiteral("GNU Image Manipulation Program"),
                            QStringLiteral("gimp")}},
      {"an app without a desktop entry", tree(R"({"id":7,"type":"con","focused":true,"pid":7004,
             "app_id":"my-tool","nodes":[],"floating_nodes":[]})"),
       FrontmostApplication{QStringLiteral("my-tool"), std::nullopt}},
      {"a control character in an app_id is dropped",
       tree(R"({"id":8,"type":"con","focused":true,"pid":7005,"app_id":"bad\u0007tool",
             "nodes":[],"floating_nodes":[]})"),
       FrontmostApplication{QStringLiteral("badtool"), std::nullopt}},
      {"an empty workspace focused",
       tree(terminal).replace(R"("name":"1","focused":false)", R"("name":"1","focused":true)"),
       std::nullopt},
      {"not JSON", "i3-ipc garbage", std::nullopt},
  };
  for (const Case &c : cases) {
    sway.answer(FakeSway::message(4, c.tree));
    EXPECT_EQ(provider.frontmost(), c.expected) << c.name;
  }
  // GET_TREE is asked.
  EXPECT_EQ(sway.lastRequest(), FakeSway::message(4, {}));
}

// A sway that answers with another message type, a length it never sends, or nothing at all,
// gives no answer, within the reply's time limit; a socket that is gone as well.
TEST_F(SwayFrontmostAppTest, NoAnswerFromABrokenSocket) {
  const QString socket = temp.path("sway-ipc.sock");
  FakeSway sway(socket);
  SwayFrontmostApp provider(socket, DesktopEntryIndex({apps}));
  // A valid tree with a focused window, so the refusals below come from the message's type or
  // length and not from its content.
  const QByteArray focused = tree(R"({"id":7,"type":"con","focused":true,"pid":1,
      "app_id":"foot","nodes":[],"floating_nodes":[]})");
  sway.answer(FakeSway::message(1, focused));
  EXPECT_EQ(provider.frontmost(), std::nullopt) << "another message type";
  QByteArray cut = FakeSway::message(4, focused);
  // The header still announces the full length, but the connection closes 10 bytes short of it.
  cut.chop(10);
  sway.answer(cut);
  EXPECT_EQ(provider.frontmost(), std::nullopt) << "a cut reply";
  sway.answer({});
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(provider.frontmost(), std::nullopt) << "no reply";
  EXPECT_LT(clock.elapsed(), 2000);
  EXPECT_EQ(SwayFrontmostApp(temp.path("gone.sock")).frontmost(), std::nullopt);
}

} // namespace
