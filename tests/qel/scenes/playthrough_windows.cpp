// The whole Windows client under Wine (Mesa through Wine's opengl32, OpenAL
// Soft's null output), run by mymain as qel.exe runs it, with its log, on the
// scripted joystick of playthrough_bot.h. This program lies beside the
// programs, their DLLs and the data folder, and is started from another
// working folder: the data must be found in the executable's folder, the
// settings, the save and the log in ".qel" beside it (or, when that folder
// cannot be written, in the local application data folder, which the log
// says), none in the working folder. Sound effects and music must be heard
// (opened and played on the null output). The title's first frames are saved
// for review (playthrough_windows_title.png) and must not be blank.
// scripts/windows-check.sh also runs it from folders whose names hold
// Latin-1 and Japanese characters and blanks, under other ANSI code pages
// and from a read-only folder (tests/qel/scenes/folders_windows.sh), saying
// so through the environment:
//   QEL_START_FOLDER        the working folder to start from
//   QEL_EXPECT_CODEPAGE     the ANSI code page the run must have
//   QEL_EXPECT_READ_ONLY    1: the program's folder cannot be written
//   QEL_SHOT_TAG            put into the names of the screens saved
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <typeindex>
#include <vector>

#include "qel/startup/startup.h"
#include "qel/state/player.h"
#include "ovn/ovn.h"
#include "qel_version.h"
#include "tests/qel/scenes/playthrough_bot.h"
#include "wux/audio/sound.h"
#include "wux/file/cache.h"
#include "wux/system/gameloop.h"
#include "wuxsys/wide.h"

// Last: windows.h defines near and far, names the engine's headers use.
#include <windows.h>

namespace {

namespace fs = std::filesystem;
using qeltest::playthrough::Bot;

// Read wide: a narrow value would hold only what the ANSI code page can.
std::string environment(const wchar_t* name) {
  wchar_t value[1024];
  DWORD length = ::GetEnvironmentVariableW(name, value, 1024);
  return length > 0 && length < 1024 ? wuxsys::utf8({value, length}) : "";
}

fs::path pathOf(const std::string& utf8) {
  return fs::path(wuxsys::wide(utf8).value_or(L""));
}

std::string readAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The WAV files of the data folder, as the game names them.
std::vector<std::string> soundNames() {
  std::vector<std::string> names;
  std::ifstream manifest(fs::path(QEL_SOURCE_DIR) / "tools/datagen/manifest.txt");
  for (std::string line; std::getline(manifest, line);)
    if (line.starts_with("wav ")) names.push_back("$LIB/" + line.substr(4, line.find(' ', 4) - 4));
  return names;
}

// What was heard during the run: checked each frame, since the cache and the
// music end with the run.
struct Heard {
  std::vector<std::string> sounds = soundNames();
  std::set<std::string> loaded;
  bool music = false;
  void look() {
    OVN_MusicStatus status{};
    OVN_getMusicStatus(&status);
    if (status.playing && status.framesStreamed > 0) music = true;
    const wux::file::Cache& cache = wux::file::Cache::instance();
    for (const std::string& name : sounds) {
      const auto* entry = cache.find(name);
      if (entry == nullptr || !entry->object ||
          entry->object.type != std::type_index(typeid(wux::audio::Sound::Buffer)))
        continue;
      if (std::static_pointer_cast<wux::audio::Sound::Buffer>(entry->object.pointer)->isValid())
        loaded.insert(name);
    }
  }
};
Heard* heard = nullptr;

// Ends the program with a line saying where a run stopped advancing, when no
// frame passed for three minutes (from the start to the title's first frame,
// or later between two frames, which take a fraction of a second even on a
// crowded machine): a hang fails with where it hung.
class Watchdog {
 public:
  explicit Watchdog(const qeltest::playthrough::Bot& bot) : bot(bot), thread([this] { watch(); }) {}
  ~Watchdog() {
    done = true;
    thread.join();
  }
  // Called each frame by the game loop's thread.
  void frame() {
    frames = bot.total;
    std::lock_guard<std::mutex> lock(mutex);
    if (bot.location != location) location = bot.location;
  }

 private:
  void watch() {
    using namespace std::chrono;
    int seen = -1;
    auto since = steady_clock::now();
    while (!done) {
      std::this_thread::sleep_for(milliseconds(200));
      if (frames != seen) {
        seen = frames;
        since = steady_clock::now();
      } else if (steady_clock::now() - since > STALL) {
        std::string where;
        {
          std::lock_guard<std::mutex> lock(mutex);
          where = location.empty() ? "before the first scene" : "in the scene " + location;
        }
        std::fprintf(stderr, "playthrough: no frame for %d s after frame %d, %s: stopped\n",
                     int(duration_cast<seconds>(STALL).count()), seen, where.c_str());
        std::fflush(stderr);
        ::TerminateProcess(::GetCurrentProcess(), 3);
      }
    }
  }
  static constexpr std::chrono::seconds STALL{180};
  const qeltest::playthrough::Bot& bot;
  std::atomic<bool> done{false};
  std::atomic<int> frames{0};
  std::mutex mutex;
  std::string location;
  std::thread thread;
};
Watchdog* watchdog = nullptr;

void lookEachFrame() {
  if (heard) heard->look();
  if (watchdog) watchdog->frame();
}

class WindowsPlaythrough : public testing::Test {
 protected:
  void SetUp() override {
    program = pathOf(qel::startup::executableFolder());
    auto user = wuxsys::userFolder();
    ASSERT_TRUE(user.has_value());
    readOnly = environment(L"QEL_EXPECT_READ_ONLY") == "1";
    EXPECT_EQ(user->besideProgram, !readOnly);
    settings = fs::path(user->folder) / ".qel";
    fs::remove_all(settings);
    // Started from another folder: the test's build folder below this one.
    start = environment(L"QEL_START_FOLDER").empty()
                ? fs::path(QEL_TEST_BINARY_DIR) / "playthrough_start"
                : pathOf(environment(L"QEL_START_FOLDER"));
    // Emptied, not removed: it may be the folder this program was started
    // in, which Windows does not let a process remove.
    fs::create_directories(start);
    for (const auto& entry : fs::directory_iterator(start)) fs::remove_all(entry.path());
    saved = fs::current_path();
    fs::current_path(start);
    // The runs from other folders save their screens under their own names.
    tag = environment(L"QEL_SHOT_TAG").empty() ? "" : environment(L"QEL_SHOT_TAG") + "_";
    theBot.shotPrefix = "playthrough_windows_" + tag;
  }
  void TearDown() override {
    qeltest::playthrough::uninstall();
    std::error_code ignored;
    if (!saved.empty()) fs::current_path(saved, ignored);
    fs::remove_all(settings, ignored);
  }
  // Player 1 plays on joystick 0 in every scene, the movies too; a setting
  // the game cannot use is replaced, which the log must tell. The run is
  // logged as qel.exe logs it.
  int run() {
    fs::create_directories(settings);
    std::ofstream(settings / "config.txt")
        << "player.input0.index 0\nplayer.input0.isJoystick true\nfsaa lots\n";
    qeltest::playthrough::install(theBot);
    Watchdog watching(theBot);
    watchdog = &watching;
    lookRegistered = false;  // each run has a game loop of its own
    heard = &theHeard;
    // Looked at each frame from the title on.
    qel::clientParts().assignMenuInput = [next = qel::clientParts().assignMenuInput](
                                             wux::system::Scene& scene, qel::Input* input) {
      next(scene, input);
      if (!lookRegistered) scene.gameLoop->addOnUpdate(&lookEachFrame);
      lookRegistered = true;
    };
    qel::startup::startLog("qel", QEL_VERSION);
    int status = qel::mymain(qel::startup::arguments(0, nullptr));
    qel::startup::stopLog();
    heard = nullptr;
    watchdog = nullptr;
    return status;
  }

  fs::path program, settings, start, saved;
  std::string tag;
  bool readOnly = false;
  Bot theBot;
  Heard theHeard;
  inline static bool lookRegistered = false;  // in this run's game loop
};

TEST_F(WindowsPlaythrough, TitleCampFirstFloorFightAndSaveBesideTheExecutable) {
  if (!environment(L"QEL_EXPECT_CODEPAGE").empty()) {
    EXPECT_EQ(::GetACP(), std::stoul(environment(L"QEL_EXPECT_CODEPAGE")));
  }
  ASSERT_EQ(run(), 0);
  EXPECT_LT(theBot.total, theBot.limit) << "the run did not end by itself";
  ASSERT_GE(theBot.visited.size(), 2u);
  EXPECT_EQ(theBot.visited[0], "title");
  EXPECT_EQ(theBot.visited[1], "base");
  // The title drew its menu: a screen of many colours, not one cleared colour.
  ASSERT_TRUE(theBot.shotColours.contains("title")) << "no frame of the title was read back";
  EXPECT_GT(theBot.shotColours["title"], 64u) << "the title screen is blank";
  EXPECT_GT(theBot.shotColours["base"], 64u) << "the camp is blank";
  ASSERT_GE(theBot.visited.size(), 3u) << "the fighter did not reach the first floor";
  EXPECT_EQ(theBot.visited[2], "f1");
  EXPECT_TRUE(theBot.sawEnemy);
  EXPECT_TRUE(theBot.sawDrop) << "no enemy was defeated with a drop";
  EXPECT_TRUE(theHeard.music) << "no music was streamed";
  EXPECT_GE(theHeard.loaded.size(), 3u) << "sound effects opened: " << theHeard.loaded.size();

  // The log names the settings file in the system's form; it says where the
  // files went when the program's folder could not take them.
  const std::string log = readAll(settings / "qel.log");
  const std::string config = wuxsys::utf8((settings / "config.txt").wstring());
  EXPECT_NE(log.find(config + ": fsaa \"lots\" cannot be used"), std::string::npos) << log;
  EXPECT_EQ(log.find("$HOME"), std::string::npos) << log;
  EXPECT_EQ(log.find("cannot be written") != std::string::npos, readOnly) << log;
  if (readOnly) {
    EXPECT_NE(log.find(wuxsys::utf8(settings.wstring())), std::string::npos) << log;
  }

  // The save lies in ".qel" beside the executable (or in the local application
  // data folder), nothing in the working folder.
  EXPECT_TRUE(fs::exists(settings / "save0.txt"));
  EXPECT_FALSE(fs::exists(start / ".qel"));
  auto save = qel::SaveData::open(0);
  ASSERT_NE(save, nullptr);
  EXPECT_GT(save->playtime, 0);

  // A second run continues that save into the camp.
  theBot = Bot{};
  theBot.shotPrefix = "playthrough_windows_" + tag + "continued_";
  theBot.plan = Bot::Plan::continueGame;
  ASSERT_EQ(run(), 0);
  ASSERT_GE(theBot.visited.size(), 2u);
  EXPECT_EQ(theBot.visited[1], "base");
}

}  // namespace
