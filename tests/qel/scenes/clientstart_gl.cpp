// The real client started as a player starts it, up to its title scene, in a
// temporary HOME under Xvfb: a settings file with one value the game cannot
// read or use still starts the game, with the default in that value's place,
// one line naming the file, the key and the value, and the player's other
// settings kept; a session whose relay server cannot be reached shows the
// player a message window at the title and leaves "(Online)" out of the
// window's title (a screenshot is saved for review).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "qel/scenes/settings.h"
#include "tests/qel/scenes/client_run.h"

namespace {

namespace fs = std::filesystem;
using clientrun::AtTitle;
using clientrun::seen;

// A loopback port nobody listens on: bound by the system, then let go.
uint16_t closedPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  uint16_t port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  ::close(fd);
  return port;
}

class ClientStart : public clientrun::ClientRun {
 protected:
  // The gain the music (channel 0) or the effects (1) were set to last.
  static std::optional<float> volume(int32_t channel) {
    std::optional<float> gain;
    for (const auto& call : recording::calls)
      if (call.name == "setVolume" && call.channel == channel && !call.floats.empty())
        gain = call.floats.front();
    return gain;
  }
};

size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST_F(ClientStart, ABadSettingStartsTheGameWithItsDefaultAndOneLine) {
  const float defaultGain = qel::toVolume(uint32_t(qel::DEFAULT_VOLUME_LEVEL));
  struct Case {
    std::string line;
    std::string defaultText;
    int width, height;  // the window the game opened
  } cases[] = {
      {"window.size.x 0", "640", 640, 480},
      {"window.size.x -800", "640", 640, 480},
      {"window.size.x 99999", "640", 640, 480},  // larger than any video mode of the display
      {"window.size.y abc", "480", 640, 480},
      {"window.size.x 12345678901", "640", 640, 480},
      {"volume.bgm loud", "2", 640, 480},
      {"volume.se 9", "2", 640, 480},
      {"refreshrate -30", "60", 640, 480},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    finish();
    prepare();
    const std::string key = c.line.substr(0, c.line.find(' '));
    const std::string value = c.line.substr(c.line.find(' ') + 1);
    // The player's other settings around the bad one.
    writeConfig("fullscreen false\n" + c.line + "\nzz.other kept\n");
    const std::string errors = run({});
    const std::string expected = "$HOME/.qel/config.txt: " + key + " \"" + value +
                                 "\" cannot be used; the default " + c.defaultText +
                                 " takes its place\n";
    EXPECT_EQ(count(errors, expected), 1u) << errors;
    EXPECT_EQ(count(errors, "cannot be used"), 1u) << errors;
    EXPECT_EQ(count(errors, "Error"), 0u) << errors;
    EXPECT_EQ(seen.width, c.width);
    EXPECT_EQ(seen.height, c.height);
    EXPECT_EQ(seen.title, "QEL");
    EXPECT_EQ(seen.messages, 0u);
    EXPECT_EQ(volume(0), defaultGain);
    EXPECT_EQ(volume(1), defaultGain);
    // The file now holds the default there and the player's other settings.
    const std::string text = readConfig();
    EXPECT_NE(text.find("\n" + key + " " + c.defaultText + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("fullscreen false\n"), std::string::npos) << text;
    EXPECT_NE(text.find("zz.other kept\n"), std::string::npos) << text;
    EXPECT_EQ(text.find(key + " " + value + "\n"), std::string::npos) << text;
  }
}

TEST_F(ClientStart, AnUnreachableRelayServerIsShownAtTheTitleAndLeavesOnlineOutOfTheTitle) {
  const uint16_t port = closedPort();
  ASSERT_NE(port, 0);
  struct Case {
    std::string host;
    std::string screenshot;
  } cases[] = {
      // The host's own address: this client would have been the host.
      {"127.0.0.1", "client_unreachable_server.png"},
      // A guest's address as long as the notice shows one (written out in
      // full, the loopback address of IPv6).
      {"0000:0000:0000:0000:0000:0000:0000:0001", "client_unreachable_server_long.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    finish();
    prepare();
    seen.screenshot = std::string(QEL_TEST_BINARY_DIR) + "/" + c.screenshot;
    fs::remove(seen.screenshot);
    const std::string errors = run({"Mr.X", std::to_string(port), c.host});
    EXPECT_NE(errors.find("qel: couldn't connect to " + c.host + ":" + std::to_string(port)),
              std::string::npos)
        << errors;
    EXPECT_EQ(seen.title, qel::WINDOW_TITLE);
    EXPECT_EQ(seen.messages, 1u) << "no message window at the title";
    EXPECT_TRUE(fs::exists(seen.screenshot));
    const clientrun::MessageRows message =
        clientrun::messageRows(seen.pixels, seen.width, seen.height);
    EXPECT_GT(message.rows, 0) << "no message window seen at the top";
    EXPECT_FALSE(message.touchesAnEdge) << "the message is cut off at the window's edge";
  }
}

// A relay server that goes away while the game runs: the player is told in a
// message window and the window's title drops "(Online)".
TEST_F(ClientStart, ARelayServerThatGoesAwayIsShownAndLeavesOnlineOutOfTheTitle) {
  const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  ASSERT_GE(server, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(server, 1), 0);
  ASSERT_EQ(::getsockname(server, reinterpret_cast<sockaddr*>(&address), &length), 0);
  std::string titleWhileConnected;
  // Some frames in, the server takes the connection and closes it at once.
  seen.before = [server, &titleWhileConnected](int frame) {
    if (frame != AtTitle::FRAMES / 3) return;
    titleWhileConnected = wux::video::glfw::windowTitle();
    const int client = ::accept(server, nullptr, nullptr);
    if (client >= 0) ::close(client);
  };
  seen.screenshot = std::string(QEL_TEST_BINARY_DIR) + "/client_server_went_away.png";
  fs::remove(seen.screenshot);
  const std::string errors = run({"Mr.X", std::to_string(ntohs(address.sin_port)), "127.0.0.1"});
  ::close(server);
  EXPECT_EQ(titleWhileConnected, qel::ONLINE_WINDOW_TITLE);
  EXPECT_NE(errors.find("qel: online session ended: "), std::string::npos) << errors;
  EXPECT_EQ(seen.title, qel::WINDOW_TITLE);
  EXPECT_EQ(seen.messages, 1u) << "no message window at the title";
  const clientrun::MessageRows message =
      clientrun::messageRows(seen.pixels, seen.width, seen.height);
  EXPECT_GT(message.rows, 0) << "no message window seen at the top";
  EXPECT_FALSE(message.touchesAnEdge) << "the message is cut off at the window's edge";
}

}  // namespace
