#include "qel/scenes/client.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

#include "qel/core/notices.h"
#include "qel/core/pool.h"
#include "qel/core/random.h"
#include "qel/core/wiring.h"
#include "qel/online/remote.h"
#include "qel/players/effects.h"
#include "qel/players/fighter.h"
#include "qel/renderers/digit.h"
#include "qel/scenes/actionscene.h"
#include "qel/scenes/appparts.h"
#include "qel/scenes/cameras.h"
#include "qel/scenes/campmenu.h"
#include "qel/scenes/clientparts.h"
#include "qel/scenes/hud.h"
#include "qel/scenes/itemdrops.h"
#include "qel/scenes/listbox.h"
#include "qel/scenes/movies.h"
#include "qel/scenes/notices.h"
#include "qel/scenes/sceneobjects.h"
#include "qel/scenes/settings.h"
#include "qel/scenes/settingsmenu.h"
#include "qel/scenes/talkwindow.h"
#include "qel/scenes/title.h"
#include "qel/updaters/partnerai.h"
#include "wux/audio/music.h"
#include "wux/audio/sound.h"
#include "wux/file/cache.h"
#include "wux/file/path.h"
#include "wux/system/config.h"
#include "wux/system/endrequests.h"
#include "wux/system/gameloop.h"
#include "wux/text/convert.h"

namespace qel {

namespace {

constexpr float SOUND_MIN_DISTANCE = 10.0f;

// The end of every run that got a window: drops the cached resources and the
// unreferenced memory, shuts the audio library down and closes the online
// session (no quit mail: the relay server makes it when the connection
// closes). Runs on the way out of an error too, so it never throws.
struct Shutdown {
  std::unique_ptr<Remote>& remote;
  ~Shutdown() {
    try {
      wux::file::Cache::instance().clear();
    } catch (...) {}
    releaseMemory();
    wux::audio::Music::quit();
    try {
      if (remote) remote->stop();
      wire({});  // the collision rule forgets the session
    } catch (...) {}
  }
};

}  // namespace

ClientParts& clientParts() {
  static ClientParts parts;
  return parts;
}

uint16_t sessionPort(const std::vector<std::string>& args) {
  try {
    return uint16_t(wux::text::toInteger(args.at(2)));
  } catch (const std::exception&) {
    throw std::runtime_error("the port \"" + args.at(2) + "\" is not a number");
  }
}

Remote* createRemote(const std::vector<std::string>& args) {
  if (args.size() < 4) return nullptr;
  const uint16_t port = sessionPort(args);
  auto remote = std::make_unique<Remote>();
  // The session's notices (players joining, leaving, moving on) are message windows.
  remote->hooks.createMessageFrame = [](wux::system::Scene& scene, std::string_view text) {
    return createMessageFrame(scene, text);
  };
  // A flag an enemy may carry from the host: the flag items (besides the bosses' flags).
  remote->hooks.isFlagItem = [](std::string_view name) { return FLAG_NAMES.contains(name); };
  // A session that ends mid-game leaves the player alone: no "(Online)" any more.
  remote->hooks.sessionEnded = []() { wux::system::GameLoop::instance().setTitle(WINDOW_TITLE); };
  remote->start(args[1], port, args[3]);
  return remote.release();
}

void installClientParts() {
  ClientParts& parts = clientParts();
  parts = ClientParts{};
  parts.createTerrain = [](wux::system::Scene& scene, std::string mesh, std::string armature) {
    return armature.empty() ? createTerrain(scene, std::move(mesh))
                            : createTerrain(scene, std::move(mesh), std::move(armature));
  };
  parts.createLogo = [](wux::system::Scene& scene, std::string path) {
    return createLogo(scene, std::move(path));
  };
  parts.setTitleCamera = [](wux::system::Scene& scene) { setTitleCamera(scene); };
  parts.setCameraAndMenu = [](SceneFighters& fighters, const Location& location) {
    MenuButtonListener::enter(*fighters.players->scene, &fighters, setCamera(fighters.players),
                              location);
  };
  installApplicationParts(parts);
  installEnemyParts();
  parts.fighterParts.createPlayer = playerBuilder();
  parts.fighterParts.partnerAI = [](Animator* fighter, int32_t weaponType, FighterGetter leader,
                                    FighterParts::NearestEnemy nearest) -> Animator::Updater {
    auto ai =
        std::make_shared<AI>(Equipment::Type(weaponType), std::move(leader), std::move(nearest));
    ai->initialize(fighter);
    return
        [ai](int32_t state, Animator* a, Animator::Context* c) { return ai->execute(state, a, c); };
  };
  parts.fighterParts.createCursor = [](Animator* fighter) { createCursor(fighter); };
  parts.fighterParts.potionEffect = [](Animator* fighter) {
    return boundPool(*fighter, [fighter]() { return createPotionEffect(fighter); });
  };
  parts.fighterParts.createTalker = [](Animator* fighter) { createTalker(fighter); };
  parts.fighterParts.createLifeBar = [](std::string_view name, int32_t index, Animator* fighter) {
    createLifeBar(name, index, fighter);
  };
  // Input devices, volumes, the settings menus and the movies.
  parts.assignMenuInput = [](wux::system::Scene& scene, Input* input) {
    assign1PInput(scene, input);
  };
  parts.playerJoystick = [](uint32_t player) -> std::optional<uint32_t> {
    if (player >= LOCAL_PLAYERS || !playerInputs()[player].isJoystick) return std::nullopt;
    return playerInputs()[player].index;
  };
  parts.syncPlayerInputs = [](wux::system::Config& config, bool save) {
    syncPlayerInputsToConfig(config, save);
  };
  parts.applyVolumes = [](wux::system::Config& config) {
    setInitialVolume(AudioChannel::bgm, config);
    setInitialVolume(AudioChannel::se, config);
  };
  parts.settingsMenu = [](wux::system::Scene& scene, Input* input) {
    return titleConfigMenu(scene, input, MenuOpener(&titleTopMenu));
  };
  parts.openingMovie = &startOpeningMovie;
  parts.bossMovie = &startBossMovie;
  parts.endingMovie = &startEndingMovie;
  parts.gembrolEndMovie = &startGembrolEndMovie;
}

ClientScenes clientScenes(wux::system::GameLoop& loop, Pauser& pauser, Remote* remote) {
  ClientScenes scenes;
  scenes.title = [&loop, remote]() { return startTitleScene(loop, remote); };
  scenes.movie = [&loop, remote](Movie movie) {
    const ClientParts& parts = clientParts();
    const ClientParts::Movie* play = nullptr;
    switch (movie) {
      case Movie::opening: play = &parts.openingMovie; break;
      case Movie::boss: play = &parts.bossMovie; break;
      case Movie::ending: play = &parts.endingMovie; break;
      case Movie::gembrolEnd: play = &parts.gembrolEndMovie; break;
      case Movie::none: break;
    }
    if (play == nullptr || !*play) return false;
    MovieSession session;
    if (remote != nullptr) session = [remote](wux::system::Scene& scene) { remote->enter(scene); };
    (*play)(loop, std::move(session));
    return true;
  };
  scenes.actionScene = [&loop, &pauser, remote](const ClientScenes::Saves& saves,
                                                const ActionSceneResult& result) {
    return startActionScene(loop, saves, result, &pauser, remote);
  };
  scenes.quitRequested = [&loop]() { return loop.quitRequested; };
  scenes.clearCache = []() { wux::file::Cache::instance().clear(); };
  scenes.lastNotices = [&loop]() { showLastNotices(loop); };
  return scenes;
}

int mymain(const std::vector<std::string>& args) { return mymain(args, &clientScenes); }

int mymain(const std::vector<std::string>& args, ScenesMaker makeScenes) {
  if (args.empty()) throw std::invalid_argument("mymain: no program path");
  // A log-out, the terminal closed or Ctrl+C end the game as ESC does,
  // saving first; once the run is over they are caught for nothing until
  // the program has ended.
  wux::system::EndRequestCatcher endRequests;
  wux::file::Path::initialize(args[0]);
  // Drops, dice and effects differ from run to run (a scripted source that a
  // test installed still decides).
  seedRandomly();
  // The session connects once the window is open: a client that cannot
  // open one never joins (and never becomes the host by accident).
  const bool online = args.size() >= 4;
  if (online) sessionPort(args);
  // Without a home folder the game plays but keeps nothing: said once here
  // (and at the title), and neither the settings nor the saves try to write.
  if (const std::string& problem = wux::file::Path::homeProblem(); !problem.empty()) {
    std::fprintf(stderr,
                 "qel: the game cannot save: the home folder cannot be used (%s); neither the "
                 "games nor the settings are kept\n",
                 wux::text::printable(problem).c_str());
    postNotice(NO_HOME_NOTICE);
  }
  wux::system::ConfigFile config("qel");
  std::unique_ptr<Remote> session;
  std::unique_ptr<wux::system::GameLoop> loop;
  try {
    loop = std::make_unique<wux::system::GameLoop>(online ? ONLINE_WINDOW_TITLE : WINDOW_TITLE,
                                                   &config);
  } catch (...) {
    wux::audio::Music::quit();  // started before the window failed
    throw;
  }
  // A request that came before the loop was there to count it (as the game
  // started) ends the game at its first scene, as a later one does.
  if (wux::system::endRequests() != endRequests.before()) loop->quit();
  Shutdown shutdown{session};
  session.reset(createRemote(args));
  Remote* remote = session.get();
  // No "(Online)" for a session that never reached its server: the player
  // plays alone, and the title scene says so.
  if (remote != nullptr && !remote->startFailure.empty()) loop->setTitle(WINDOW_TITLE);
  setLight(loop->graphicContext());
  wux::audio::Sound::setMinDistance(SOUND_MIN_DISTANCE);
  if (clientParts().applyVolumes) clientParts().applyVolumes(config);

  Wiring wiring;
  wiring.session = collisionSession(remote);
  wiring.digitRenderer = &digitRenderer;
  wiring.talkFrameMaker = &createTalkFrame;
  const ClientParts& parts = clientParts();
  wiring.joystickDevice = parts.joystickDevice;
  wire(std::move(wiring));
  if (parts.syncPlayerInputs) parts.syncPlayerInputs(loop->config(), false);

  Pauser pauser;
  loop->addOnKeyEvent([&pauser](int key, bool pressed) { pauser.onKey(key, pressed); });
  const ClientScenes scenes = makeScenes(*loop, pauser, remote);
  runGame(scenes);

  if (parts.syncPlayerInputs) parts.syncPlayerInputs(loop->config(), true);
  config.save();
  if (scenes.lastNotices) scenes.lastNotices();
  return 0;
}

}  // namespace qel
