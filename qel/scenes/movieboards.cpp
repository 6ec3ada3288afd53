// The board tables of the four movies. Times are in seconds; the times
// that are not whole are frames at 30 per second (at(f) = f / 30 s).
#include <vector>

#include "qel/scenes/movies.h"

namespace qel {

namespace {

using Board = MovieBoardSource;

// Frames at 30 per second: at(272) = 272 / 30 ≈ 9.067 s.
constexpr float at(int frames) { return float(frames) / 30.0f; }

// Every board of the four tables starts from this. The times in a board's position, rotation,
// scale, sound and music lists stay within its length here, for example spin's last rotation at
// 4.0 in a 4-second board.
Board board(const char* picture, float start, float length, bool opaque, float depth = 0.0f) {
  Board b;
  b.picture = picture;
  b.start = start;
  b.length = length;
  b.opaque = opaque;
  b.depth = depth;
  return b;
}

// The last board of each table: opaque, 4 seconds long, with an empty picture name. It starts
// where the others end: 40 + 4 = 44 in the opening, 60 + 8 = 68 in the boss movie, 87 + 5 = 92 in
// the ending, 16 + 4 = 20 in the gembrol ending.
Board endBoard(float start) { return board("", start, 4.0f, true); }

// These helpers take the board by value and return the changed copy, so they nest:
// withMusic(withSound(moved(board(...)))) in bossBoards.
Board moved(Board b, std::vector<Board::PositionItem> positions) {
  b.positions = std::move(positions);
  return b;
}

// Appends, so one board can carry several timed sounds.
Board withSound(Board b, float time, const char* sound) {
  b.sounds.push_back({time, sound});
  return b;
}

// Appends one timed track change; Bgm::none is a track value like any other here.
Board withMusic(Board b, float time, Bgm track) {
  b.bgms.push_back({time, track});
  return b;
}

std::vector<Board> openingBoards() {
  const char* op = "$LIB/demo/op/";
  auto pic = [op](const char* name) { return std::string(op) + name; };
  std::vector<Board> b;
  // Captures b by reference, so each add appends to the vector returned below.
  auto add = [&](const std::string& p, float s, float l, bool o) {
    b.push_back(board(p.c_str(), s, l, o));
  };
  // An opaque 20-second board under five 4-second overlays at 0, 4, 8, 12 and 16, which end
  // together at 20.
  add(pic("洞窟.png"), 0, 20, true);
  add(pic("01.png"), 0, 4, false);
  add(pic("02.png"), 4, 4, false);
  add(pic("03.png"), 8, 4, false);
  add(pic("04.png"), 12, 4, false);
  add(pic("05.png"), 16, 4, false);
  add(pic("ダルヴェク.png"), 20, 4, true);
  add(pic("ペンブリク.png"), 24, 4, true);
  add(pic("フォルヴィ.png"), 28, 4, true);
  add(pic("ダルヴェク.png"), 32, 2, true);
  add(pic("ザムロイ背景.png"), 34, 4, true);
  // From 34 to 38, one opaque board lies under five moved boards and one still board, all starting
  // together. Each moved board holds an offset of 512 or 256 on one axis and reaches (0, 0) at
  // 1.0.
  b.push_back(
      moved(board(pic("グンデス.png").c_str(), 34, 4, false), {{0.3f, 0, -512}, {1.0f, 0, 0}}));
  b.push_back(moved(board(pic("おペルム.png").c_str(), 34, 4, false),
                    {{0.0f, -512, 0}, {0.3f, -512, 0}, {1.0f, 0, 0}}));
  b.push_back(moved(board(pic("おウェンロ.png").c_str(), 34, 4, false),
                    {{0.0f, 512, 0}, {0.3f, 512, 0}, {1.0f, 0, 0}}));
  b.push_back(moved(board(pic("ブラッケル.png").c_str(), 34, 4, false),
                    {{0.0f, 0, -256}, {0.3f, 0, -256}, {1.0f, 0, 0}}));
  add(pic("遊びとか.png"), 34, 4, false);
  add(pic("ダルヴェク.png"), 38, 2, true);
  add(pic("06.png"), 40, 4, false);
  b.push_back(endBoard(44));
  return b;
}

std::vector<Board> bossBoards() {
  auto pic = [](const char* name) { return std::string("$LIB/demo/tyuukan/") + name; };
  std::vector<Board> b;
  auto add = [&](const std::string& p, float s, float l, bool o) {
    b.push_back(board(p.c_str(), s, l, o));
  };
  // Same layout as the opening's start: an opaque 20-second board with five 4-second text boards
  // over it.
  add(pic("middle_demo0.png"), 0, 20, true);
  add(pic("middle_text00.png"), 0, 4, false);
  add(pic("middle_text01.png"), 4, 4, false);
  add(pic("middle_text02.png"), 8, 4, false);
  add(pic("middle_text03.png"), 12, 4, false);
  add(pic("middle_text04.png"), 16, 4, false);
  // From 20 to 44 this opaque board carries two position entries, at 18 and 22. A sound and a
  // change to Bgm::none are both set at 18.
  b.push_back(withMusic(withSound(moved(board(pic("middle_demo1.png").c_str(), 20, 24, true),
                                        {{18.0f, 256, 0}, {22.0f, -256, 0}}),
                                  18.0f, "$LIB/demo/se/horror.wav"),
                        18.0f, Bgm::none));
  add(pic("middle_text05.png"), 20, 4, false);
  add(pic("middle_text06.png"), 24, 4, false);
  add(pic("middle_text07.png"), 28, 4, false);
  add(pic("middle_text08.png"), 32, 4, false);
  add(pic("middle_text09.png"), 36, 4, false);
  add(pic("middle_demo2.png"), 44, 20, true);
  // Sets Bgm::bossdemo at the board's start, 44. The text boards run in 4-second steps from 44 to
  // 60.
  b.push_back(withMusic(moved(board(pic("middle_demo_nollo.png").c_str(), 44, 20, false),
                              {{0.0f, 512, 0}, {1.0f, 0, 0}}),
                        0.0f, Bgm::bossdemo));
  add(pic("middle_text10.png"), 44, 4, false);
  add(pic("middle_text11.png"), 48, 4, false);
  add(pic("middle_text12.png"), 52, 4, false);
  add(pic("middle_text13.png"), 56, 4, false);
  // Sets Bgm::none at 60 on the last, 8-second text board, which ends at 68 where endBoard starts.
  b.push_back(withMusic(board(pic("middle_text14.png").c_str(), 60, 8, false), 0.0f, Bgm::none));
  b.push_back(endBoard(68));
  return b;
}

std::vector<Board> endingBoards() {
  auto pic = [](const char* name) { return std::string("$LIB/demo/end/") + name; };
  std::vector<Board> b;
  auto add = [&](const std::string& p, float s, float l, bool o, float depth = 0.0f) {
    b.push_back(board(p.c_str(), s, l, o, depth));
  };
  b.push_back(
      withSound(board(pic("end00.png").c_str(), 0, 4, true), 0.0f, "$LIB/demo/se/gayaon.wav"));
  add(pic("end01.png"), 4, 4, true);
  b.push_back(withMusic(board(pic("end02.png").c_str(), 8, 1, true), 0.0f, Bgm::none));
  // A chain of 2-frame boards. end03 starts at 9 s = frame 270 and lasts 2 frames. end04..end08
  // follow at frames 272..280, each 2 frames, then end09 at frame 282 (9.4 s) lasts 1 s. That ends
  // at 10.4 s = frame 312, where end10 starts.
  b.push_back(
      withSound(board(pic("end03.png").c_str(), 9, at(2), true), 0.0f, "$LIB/demo/se/gan.wav"));
  add(pic("end04.png"), at(272), at(2), true);
  add(pic("end05.png"), at(274), at(2), true);
  add(pic("end06.png"), at(276), at(2), true);
  add(pic("end07.png"), at(278), at(2), true);
  add(pic("end08.png"), at(280), at(2), true);
  add(pic("end09.png"), at(282), 1, true);
  {
    Board spin = withSound(board(pic("end10.png").c_str(), at(312), 4, true), 0.0f,
                           "$LIB/demo/se/horror.wav");
    // Over its 4 seconds, end10's rotation goes from 0 to 12.5664 while its scale falls from 4 to
    // 1.
    spin.rotations = {{0.0f, 0.0f}, {4.0f, 12.5664f}};
    spin.scales = {{0.0f, 4.0f}, {4.0f, 1.0f}};
    b.push_back(spin);
  }
  add(pic("end_text00.png"), at(312), 4, false);
  // Four boards start together at 16, with depths of −0.5, 0.5, 0 and 0.8. Bgm::ending is set at
  // 16 on the opaque one.
  b.push_back(withMusic(board(pic("end11_1.png").c_str(), 16, 8, true, -0.5f), 0.0f, Bgm::ending));
  add(pic("end11_4.png"), 16, 8, false, 0.5f);
  add(pic("end11_2.png"), 16, 4, false);
  add(pic("end_text01.png"), 16, 4, false, 0.8f);
  b.push_back(withSound(
      moved(board(pic("end11_3.png").c_str(), 20, 4, false), {{0.0f, 0, 0}, {4.0f, 512, -256}}),
      0.0f, "$LIB/demo/se/hasiru.wav"));
  add(pic("end_text02.png"), 20, 4, false, 0.8f);
  {
    // Three position entries and three rotation entries at 0, 1 and 2 s. The rotation returns to 0
    // at 2.
    Board flag = moved(board(pic("end11_sankakukin0.png").c_str(), 20, 4, false, 0.7f),
                       {{0.0f, 0, 200}, {1.0f, 20, 100}, {2.0f, 0, 0}});
    flag.rotations = {{0.0f, 0.0f}, {1.0f, 0.3927f}, {2.0f, 0.0f}};
    b.push_back(flag);
  }
  // Starts at 23.5 and ends at 25 with the other boards of this group.
  add(pic("end11_sankakukin1.png"), 23.5f, 1.5f, false);
  // Opaque from 25 for 48 seconds, to 73, under the text boards that follow at 4-second steps.
  add(pic("end_syosai.png"), 25, 48, true, -0.5f);
  // Nineteen position entries over 44 seconds; from at(610) ≈ 20.33 s they alternate between y 0
  // and −100 every 10 frames. The sound is set at 20.
  b.push_back(
      withSound(moved(board(pic("end_hand.png").c_str(), 25, 44, false), {{0.0f, 0, 0},
                                                                          {1.0f, 100, -100},
                                                                          {8.0f, 100, -100},
                                                                          {9.0f, 0, -300},
                                                                          {20.0f, 0, -300},
                                                                          {at(610), 0, 0},
                                                                          {at(620), 0, -100},
                                                                          {21.0f, 0, 0},
                                                                          {at(640), 0, -100},
                                                                          {at(650), 0, 0},
                                                                          {22.0f, 0, -100},
                                                                          {at(670), 0, 0},
                                                                          {at(680), 0, -100},
                                                                          {23.0f, 0, 0},
                                                                          {at(700), 0, -100},
                                                                          {at(710), 0, 0},
                                                                          {24.0f, 0, -100},
                                                                          {at(965), 0, -100},
                                                                          {at(995), 0, -300}}),
                20.0f, "$LIB/demo/se/pusyu.wav"));
  add(pic("end_text03.png"), 25, 4, false, 0.8f);
  add(pic("end_text04.png"), 29, 4, false, 0.8f);
  add(pic("end_text05.png"), 33, 4, false, 0.8f);
  add(pic("end_text06.png"), 37, 4, false, 0.8f);
  add(pic("end_text07.png"), 41, 4, false, 0.8f);
  add(pic("end_text08.png"), 45, 4, false, 0.8f);
  // Starts at frame 1360 ≈ 45.33 s. Its entries come in pairs sharing a time at 1, 2 and 3 s: (60,
  // 100) then (0, 0).
  b.push_back(moved(board(pic("end_smoke.png").c_str(), at(1360), 4, false), {{0.0f, 0, 0},
                                                                              {1.0f, 60, 100},
                                                                              {1.0f, 0, 0},
                                                                              {2.0f, 60, 100},
                                                                              {2.0f, 0, 0},
                                                                              {3.0f, 60, 100},
                                                                              {3.0f, 0, 0},
                                                                              {4.0f, 60, 100}}));
  add(pic("end_text09.png"), 49, 4, false, 0.8f);
  add(pic("end_text10.png"), 53, 4, false, 0.8f);
  add(pic("end_text11.png"), 57, 4, false, 0.8f);
  add(pic("end_text12.png"), 61, 4, false, 0.8f);
  add(pic("end_text13.png"), 65, 4, false, 0.8f);
  // Moves from an x of 512 to (0, 0) over 2 seconds, starting at 69.
  b.push_back(
      moved(board(pic("end_forvi.png").c_str(), 69, 4, false), {{0.0f, 512, 0}, {2.0f, 0, 0}}));
  {
    // Lasts 20 frames from 71. Its scale goes 0 → 1 by frame 10 and back to 0 by frame 20, with
    // one fixed position entry.
    Board kira =
        withSound(moved(board(pic("end_kira.png").c_str(), 71, at(20), false), {{0.0f, -128, 0}}),
                  0.0f, "$LIB/demo/se/sousai.wav");
    kira.scales = {{0.0f, 0.0f}, {at(10), 1.0f}, {at(20), 0.0f}};
    b.push_back(kira);
  }
  // The last group overlaps: 73–85, 75–80, 80–85, 85–92 and 87–92, then endBoard at 92.
  add(pic("end_thessel.png"), 73, 12, true, -0.5f);
  add(pic("staffroll.png"), 75, 5, false);
  add(pic("seisaku.png"), 80, 5, false);
  add(pic("endillust.png"), 85, 7, true, -0.5f);
  add(pic("osimai.png"), 87, 5, false);
  b.push_back(endBoard(92));
  return b;
}

std::vector<Board> gembrolEndBoards() {
  auto pic = [](const char* name) { return std::string("$LIB/demo/gembrol_ed/") + name; };
  std::vector<Board> b;
  // The plain case: one opaque 20-second board, five 4-second texts, and a sound on the last text.
  b.push_back(board(pic("gembrolend_bg.png").c_str(), 0, 20, true));
  b.push_back(board(pic("gembrolend_text00.png").c_str(), 0, 4, false));
  b.push_back(board(pic("gembrolend_text01.png").c_str(), 4, 4, false));
  b.push_back(board(pic("gembrolend_text02.png").c_str(), 8, 4, false));
  b.push_back(board(pic("gembrolend_text03.png").c_str(), 12, 4, false));
  b.push_back(withSound(board(pic("gembrolend_text04.png").c_str(), 16, 4, false), 0.0f,
                        "$LIB/se/hit1.wav"));
  b.push_back(endBoard(20));
  return b;
}

}  // namespace

std::span<const MovieBoardSource> openingMovieBoards() {
  // Built once on the first call; C++ guarantees that a function-local static is initialized once,
  // even with concurrent first calls. The span points into the static vector, which lives until
  // the program exits. The other three accessors work the same way.
  static const std::vector<Board> BOARDS = openingBoards();
  return BOARDS;
}

std::span<const MovieBoardSource> bossMovieBoards() {
  static const std::vector<Board> BOARDS = bossBoards();
  return BOARDS;
}

std::span<const MovieBoardSource> endingMovieBoards() {
  static const std::vector<Board> BOARDS = endingBoards();
  return BOARDS;
}

std::span<const MovieBoardSource> gembrolEndMovieBoards() {
  static const std::vector<Board> BOARDS = gembrolEndBoards();
  return BOARDS;
}

}  // namespace qel
