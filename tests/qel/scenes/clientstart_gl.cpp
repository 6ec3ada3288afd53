// The real client started as a player starts it, up to its title scene, in a
// temporary HOME under Xvfb: a settings file with one value the game cannot
// read or use still starts the game, with the default in that value's place,
// one line naming the file, the key and the value, and the player's other
// settings kept; a session whose relay server cannot be reached shows the
// player a message window at the title and leaves "(Online)" out of the
// window's title (a screenshot is saved for review).
#include <GL/gl.h>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "qel/scenes/client.h"
#include "qel/scenes/clientparts.h"
#include "qel/scenes/settings.h"
#include "qel/scenes/title.h"
#include "qel/starters/messagequeue.h"
#include "tests/support/mesa_pin.h"
#include "tests/support/png_writer.h"
#include "tests/wux/audio/recording_ovn.h"
#include "tests/wux/file/temp_layout.h"
#include "wux/system/gameloop.h"
#include "wux/system/scene.h"
#include "wux/video/glfw.h"

namespace {

namespace fs = std::filesystem;

// What the run saw at its title, FRAMES frames in; then it quits.
struct AtTitle {
  static constexpr int FRAMES = 90;
  bool reached = false;
  int frame = 0;
  int width = 0, height = 0;
  std::string title;
  size_t messages = 0;
  std::string screenshot;  // a file name: the frame is saved there
  std::vector<uint8_t> pixels;  // that frame, RGBA, bottom row first
  wux::system::Scene* scene = nullptr;
};
AtTitle seen;

void onFrame() {
  if (seen.scene == nullptr || ++seen.frame < AtTitle::FRAMES) return;
  wux::system::GameLoop& loop = wux::system::GameLoop::instance();
  if (loop.quitRequested) return;
  seen.width = loop.screen().width();
  seen.height = loop.screen().height();
  seen.title = wux::video::glfw::windowTitle();
  seen.messages = qel::MessageAnimators::opCall(*seen.scene)->queue.size();
  if (!seen.screenshot.empty()) {
    const auto w = uint32_t(seen.width), h = uint32_t(seen.height);
    seen.pixels.assign(size_t{w} * h * 4, 0);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, GLsizei(w), GLsizei(h), GL_RGBA, GL_UNSIGNED_BYTE, seen.pixels.data());
    qeltest::writeRgbaPng(seen.screenshot, w, h, seen.pixels);
  }
  loop.quit();
}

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

class ClientStart : public testing::Test {
 protected:
  void SetUp() override { prepare(); }
  void TearDown() override { finish(); }
  // A fresh HOME and the client's own parts, watched from its title on.
  void prepare() {
    // The client opens the one window itself.
    if (wux::video::glfw::isWindowOpen()) wux::video::glfw::closeWindow();
    layout.emplace();
    seen = AtTitle{};
    recording::reset();
    qel::installClientParts();
    auto assign = qel::clientParts().assignMenuInput;
    qel::clientParts().assignMenuInput = [assign](wux::system::Scene& scene, qel::Input* input) {
      if (!seen.reached) scene.gameLoop->addOnUpdate(&onFrame);
      seen.reached = true;
      seen.scene = &scene;
      if (assign) assign(scene, input);
    };
  }
  void finish() {
    qel::clientParts() = {};
    qel::coopChoice() = {};
    layout.reset();
  }
  fs::path config() const { return layout->home / ".qel" / "config.txt"; }
  void writeConfig(const std::string& text) {
    fs::create_directories(config().parent_path());
    std::ofstream(config()) << text;
  }
  std::string readConfig() const {
    std::ifstream in(config());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The gain the music (channel 0) or the effects (1) were set to last.
  static std::optional<float> volume(int32_t channel) {
    std::optional<float> gain;
    for (const auto& call : recording::calls)
      if (call.name == "setVolume" && call.channel == channel && !call.floats.empty())
        gain = call.floats.front();
    return gain;
  }
  // A whole run from the program's path; the error output it printed.
  std::string run(std::vector<std::string> args) {
    args.insert(args.begin(), std::string(QEL_PROGRAM_DIR) + "/qel");
    testing::internal::CaptureStderr();
    int status = -1;
    try {
      status = qel::mymain(args);
    } catch (const std::exception& e) {
      ADD_FAILURE() << "the run ended with: " << e.what();
    }
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 0) << errors;
    EXPECT_TRUE(seen.reached) << "the title was never reached\n" << errors;
    EXPECT_GE(seen.frame, AtTitle::FRAMES) << errors;
    return errors;
  }

  std::optional<qeltest::TempLayout> layout;
};

size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST_F(ClientStart, ABadSettingStartsTheGameWithItsDefaultAndOneLine) {
  (void)qeltest::MESA_DRIVER_PINNED;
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

// The rows of the top quarter (clear of the title's menu) where the message
// window's white spans at least a third of the width, and whether any of them
// reaches an edge of the window (a message cut off there).
struct MessageRows {
  int rows = 0;
  bool touchesAnEdge = false;
};
MessageRows messageRows(const std::vector<uint8_t>& pixels, int width, int height) {
  auto white = [&](int x, int y) {
    const uint8_t* p = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4];
    return p[0] > 235 && p[1] > 235 && p[2] > 235;
  };
  MessageRows found;
  for (int y = height - height / 4; y < height; ++y) {
    int whites = 0;
    for (int x = 0; x < width; ++x) whites += white(x, y) ? 1 : 0;
    if (whites * 3 < width) continue;
    ++found.rows;
    if (white(0, y) || white(width - 1, y)) found.touchesAnEdge = true;
  }
  return found;
}

TEST_F(ClientStart, AnUnreachableRelayServerIsShownAtTheTitleAndLeavesOnlineOutOfTheTitle) {
  (void)qeltest::MESA_DRIVER_PINNED;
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
    const MessageRows message = messageRows(seen.pixels, seen.width, seen.height);
    EXPECT_GT(message.rows, 0) << "no message window seen at the top";
    EXPECT_FALSE(message.touchesAnEdge) << "the message is cut off at the window's edge";
  }
}

}  // namespace
