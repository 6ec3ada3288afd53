/*
 * Builds the scene's menu and text windows as animators and lets ReuseWindows scopes recycle
 * closed ones. Every window goes through buildWindow. With no scope over its scene, it creates a
 * new animator. Inside a scope, it remakes the first closed window on the scene's shelf, or
 * creates one and adds it there. A list box keeps its shared state in a ListBox record that all
 * its callbacks capture. Each start of its page animation opens a list frame whose rows are built
 * when that page is first shown. The box restores its build-time shelf whenever it opens pages or
 * runs callbacks.
 */
#include "qel/scenes/listbox.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string_view>
#include <utility>

#include "qel/core/combinators.h"
#include "qel/core/scenekeys.h"
#include "qel/updaters/gui.h"
#include "wux/system/gameloop.h"
#include "wux/system/scene.h"

namespace qel {

namespace {

// The windows built under ReuseWindows in one scene.
struct WindowShelf {
  // Set by initialize. shelfOf compares it with the scene being built for, so a scope over one
  // scene never hands its windows to another.
  wux::system::Scene* scene = nullptr;
  // Every window built under a scope over this scene, open or closed, in build order. buildWindow
  // scans it front to back for one to reuse.
  std::vector<Animator*> windows;
  void initialize(wux::system::Scene& s) { scene = &s; }
};

// The innermost ReuseWindows scope's shelf, or null.
WindowShelf* reusing = nullptr;

// Puts a list box's shelf back in place for one block and restores the outer one on exit, so
// nested scopes unwind in order. A null shelf turns reuse off inside the block. Copies are deleted
// so each restore runs exactly once.
struct UsingShelf {
  WindowShelf* previous = reusing;
  explicit UsingShelf(WindowShelf* shelf) { reusing = shelf; }
  ~UsingShelf() { reusing = previous; }
  UsingShelf(const UsingShelf&) = delete;
  UsingShelf& operator=(const UsingShelf&) = delete;
};

// Gives the active shelf only when it belongs to this scene. A scope opened over a different scene
// yields null, so windows here are made fresh.
WindowShelf* shelfOf(wux::system::Scene& scene) {
  return reusing != nullptr && reusing->scene == &scene ? reusing : nullptr;
}

// A window that has been shown and has left: nothing runs it, and what
// opened it has entered it (a window just built is not entered yet).
bool closed(const Animator& w) { return w.useCount == 0 && !std::isnan(w.timer.position.time); }

// A window of the scene: one of its shelf's closed ones built over again,
// when a scope reuses the scene's windows, else a new one.
Animator* buildWindow(wux::system::Scene& scene, Input* input, std::string_view start,
                      Animator::UpdaterFactory renderer,
                      std::span<const Animator::UpdaterFactory> updaters) {
  // Without a matching shelf the window is a plain new animator, and no shelf keeps track of it.
  WindowShelf* shelf = shelfOf(scene);
  if (shelf == nullptr) return Animator::create(scene, input, nullptr, start, renderer, updaters);
  // The first closed window wins. With the shelf [open, closed A, closed B], A is remade and B
  // waits.
  for (Animator* w : shelf->windows) {
    if (!closed(*w)) continue;
    // What followed its last life follows it no more (its enter events go
    // with the remake; the windows synced to it come free).
    for (Animator* child : shelf->windows)
      if (child->parent == w) child->parent = nullptr;
    // The same animator pointer is reused, so anything still holding w now holds the new window.
    w->remake(input, nullptr, start, std::move(renderer), updaters);
    return w;
  }
  // Room is reserved before the animator is created. If reserving throws, nothing has been built,
  // and the push_back below never has to grow the vector.
  shelf->windows.reserve(shelf->windows.size() + 1);
  Animator* w = Animator::create(scene, input, nullptr, start, renderer, updaters);
  // Once on the shelf, this window becomes a candidate for reuse after it has closed.
  shelf->windows.push_back(w);
  return w;
}

// What the callbacks of one list box share.
struct ListBox {
  // Called once per close, with the absolute item index or −1.
  ListCallback onSelect;
  // May be empty. Gets absolute indexes, or −1 when the focus leaves the rows or the box closes.
  ListCallback onFocus;
  // Total number of rows. It bounds the last page, which may be short.
  uint32_t count = 0;
  // Called once per row, and only when that row's page is first built.
  RowText rowText;
  std::shared_ptr<PageButton> button;  // holds the pages built so far
  // The absolute index focused first, already clamped to 0..count−1.
  int32_t initial = 0;
  // One set of three sounds per list box, played at the camera through playFrameSE.
  wux::audio::Sound click{"$LIB/se/click.wav"};
  wux::audio::Sound focus{"$LIB/se/focus.wav"};
  wux::audio::Sound cancel{"$LIB/se/closeframe.wav"};
  WindowShelf* shelf = nullptr;  // built under ReuseWindows: so is what it opens
};

// The box is terminated first. Then onFocus hears −1, and onSelect gets the result last.
// Everything runs under the box's shelf, so a window that onSelect opens is built in the same
// reuse scope.
void close(ListBox& box, Animator* listBox, int32_t index) {
  UsingShelf using_(box.shelf);
  listBox->terminate();
  if (box.onFocus) box.onFocus(listBox, -1);
  box.onSelect(listBox, index);
}

// Page p's frame, built on its first showing.
std::shared_ptr<Frame> pageFrame(ListBox& box, uint32_t p, wux::system::Scene& scene) {
  // A page already in the PageButton is returned as is. Revisiting a page never calls rowText
  // again.
  if (std::shared_ptr<Frame> built = box.button->page(p)) return built;
  std::vector<FrameComponentPtr> rows;
  // With count 17 and 7 rows per page, page 2 covers k = 14..16. The min stops the loop at count,
  // so the last page is short.
  const uint32_t first = p * LIST_PAGE_SIZE;
  for (uint32_t k = first; k < std::min(box.count, first + LIST_PAGE_SIZE); ++k)
    rows.push_back(Frame::create(box.rowText(k), scene));
  auto frame = std::make_shared<Frame>(scene.gameLoop->graphicContext(), std::move(rows));
  // The shared PageButton is the page cache and also what the renderer draws from.
  box.button->setPage(p, frame, scene.gameLoop->graphicContext());
  return frame;
}

void openPage(std::shared_ptr<ListBox> box, int32_t page, Animator* listBox) {
  // An index outside the built page range opens nothing. With 3 pages, index −1 or 3 is ignored.
  if (page < 0 || uint32_t(page) >= box->button->pageCount()) return;
  UsingShelf using_(box->shelf);
  // The absolute index of this page's row 0. For page 2 it is 14, so row 3 reports 17.
  const int32_t first = page * int32_t(LIST_PAGE_SIZE);
  // Capturing the shared ListBox keeps the record alive as long as any page frame holds this
  // callback.
  ListCallback rowClick = [box, first](Animator* lb, int32_t row) {
    playFrameSE(box->click, lb);
    close(*box, lb, first + row);
  };
  ListCallback rowFocus = [box, first](Animator* lb, int32_t row) {
    // Focus callbacks run later from the frame, outside openPage's scope, so they restore the
    // shelf themselves. rowClick gets the same through close.
    UsingShelf using_(box->shelf);
    if (row >= 0) {
      playFrameSE(box->focus, lb);
      if (box->onFocus) box->onFocus(lb, first + row);
    } else if (box->onFocus) {
      box->onFocus(lb, -1);
    }
  };
  // Only the page holding initial starts on its row. With initial 17 that is page 2, row 3; every
  // other page starts at row 0.
  const int32_t initialRow =
      box->initial / int32_t(LIST_PAGE_SIZE) == page ? box->initial % int32_t(LIST_PAGE_SIZE) : 0;
  Animator* frame = createListFrame(listBox, pageFrame(*box, uint32_t(page), *listBox->scene),
                                    std::move(rowClick), std::move(rowFocus), initialRow);
  // The frame sits at the list box's position, offset by 2 along z.
  frame->position = listBox->position + Vector3(0.0f, 0.0f, 2.0f);
  frame->restart();
}

}  // namespace

void playFrameSE(wux::audio::Sound& sound, Animator* a) {
  sound.play(a->scene->camera()->position);
}

Animator* createListBox(wux::system::Scene& scene, Input* input, std::vector<std::string> items,
                        ListCallback onSelect, ListCallback onFocus, int32_t initial) {
  // The items move into a shared vector that the rowText lambda owns. Pages built later can still
  // read them after this call returns.
  auto texts = std::make_shared<std::vector<std::string>>(std::move(items));
  const auto count = uint32_t(texts->size());
  return createListBox(
      scene, input, count, [texts](uint32_t k) { return (*texts)[k]; }, std::move(onSelect),
      std::move(onFocus), initial);
}

Animator* createListBox(wux::system::Scene& scene, Input* input, uint32_t count, RowText rowText,
                        ListCallback onSelect, ListCallback onFocus, int32_t initial) {
  // An empty list shows one EMPTY_LIST_ITEM row, and onFocus is dropped. Choosing that row or
  // cancelling reports −1 to onSelect. The inner call has count 1, so this branch does not repeat.
  if (count == 0) {
    ListCallback cancelled = [onSelect](Animator* lb, int32_t) { onSelect(lb, -1); };
    return createListBox(scene, input, {EMPTY_LIST_ITEM}, std::move(cancelled), nullptr, 0);
  }
  // An initial of 50 with count 10 becomes 9, and a negative value becomes 0.
  initial = std::clamp(initial, 0, int32_t(count - 1));
  auto box = std::make_shared<ListBox>();
  box->onSelect = std::move(onSelect);
  box->onFocus = std::move(onFocus);
  box->count = count;
  box->rowText = std::move(rowText);
  box->initial = initial;
  box->shelf = shelfOf(scene);
  // Rounds up: 15 rows give (15 + 6) / 7 = 3 pages.
  const uint32_t pages = (count + LIST_PAGE_SIZE - 1) / LIST_PAGE_SIZE;
  box->button = std::make_shared<PageButton>(pages, uint32_t(initial) / LIST_PAGE_SIZE,
                                             scene.gameLoop->graphicContext());

  // A cancel plays the close sound and reports −1 through the same close path as a choice.
  Animator::Event cancel = [box](Animator* lb) {
    playFrameSE(box->cancel, lb);
    close(*box, lb, -1);
  };
  // The page shown is the list box's animation: each start of one opens its page.
  Animator::Event open = [box](Animator* lb) { openPage(box, lb->timer.position.index, lb); };

  const std::vector<Animator::UpdaterFactory> updaters = {pageButtonUpdater(box->button),
                                                          cancelEvent(std::move(cancel)),
                                                          focusEvent(pass(std::move(open)))};
  // The start name is the page index in decimal; initial 17 starts "2". That start fires the open
  // event, which shows page 2.
  return buildWindow(scene, input, std::to_string(initial / int32_t(LIST_PAGE_SIZE)),
                     pageButtonRenderer(box->button),
                     std::span<const Animator::UpdaterFactory>(updaters));
}

Animator* createListFrame(Animator* pageButton, std::shared_ptr<Frame> frame, ListCallback rowClick,
                          ListCallback rowFocus, int32_t initialRow) {
  const int32_t rows = int32_t(frame->rowCount());
  // Only joystick-driven input starts with a row focused, such as "select3". Other input, or none,
  // starts at "selectnone", and so does an empty frame.
  std::string start = "selectnone";
  if (pageButton->input != nullptr && pageButton->input->joystickDriven && rows > 0)
    start = "select" + std::to_string(std::clamp(initialRow, 0, rows - 1));
  // Click indexes outside 0..rows−1 are ignored.
  Animator::Event click = [pageButton, rowClick, rows](Animator* a) {
    const int32_t i = a->timer.position.index;
    if (i >= 0 && i < rows) rowClick(pageButton, i);
  };
  // Any focus index outside the rows is reported as −1, so moving off the rows signals a focus
  // loss.
  Animator::Event focus = [pageButton, rowFocus, rows](Animator* a) {
    const int32_t i = a->timer.position.index;
    rowFocus(pageButton, i >= 0 && i < rows ? i : -1);
  };
  // syncAnimation ties the frame to the list box at the page index that is current now.
  const std::vector<Animator::UpdaterFactory> updaters = {
      frameUpdater(frame), syncAnimation(pageButton, pageButton->timer.position.index),
      clickEvent(std::move(click)), focusEvent(pass(std::move(focus)))};
  Animator* page =
      buildWindow(*pageButton->scene, pageButton->input, start, frameRenderer(frame),
                  std::span<const Animator::UpdaterFactory>(updaters));
  // A list box that works while its scene is paused has pages that do too.
  page->secondList = pageButton->secondList;
  return page;
}

Animator* createLabel(wux::system::Scene& scene, const std::vector<std::string>& lines,
                      std::vector<Animator::UpdaterFactory> extra) {
  std::vector<FrameComponentPtr> rows;
  for (const std::string& line : lines) rows.push_back(Frame::create(line, scene));
  auto frame = std::make_shared<Frame>(scene.gameLoop->graphicContext(), std::move(rows));
  // The frame's updater goes after the caller's extras, so those run first.
  extra.push_back(frameUpdater(frame));
  return buildWindow(scene, nullptr, "selectnone", frameRenderer(frame),
                     std::span<const Animator::UpdaterFactory>(extra));
}

// Saves the current shelf and installs this scene's own shelf, which is kept per scene under
// scenekey::WINDOWS. Nested scopes chain through previous_.
ReuseWindows::ReuseWindows(wux::system::Scene& scene) : previous_(reusing) {
  reusing = wux::system::SceneUnique<WindowShelf, scenekey::WINDOWS>::get(scene);
}

// previous_ is a void* so the header need not name the private WindowShelf; it is cast back here.
ReuseWindows::~ReuseWindows() { reusing = static_cast<WindowShelf*>(previous_); }

Animator* createMessageFrame(wux::system::Scene& scene, std::string_view text) {
  return createLabel(scene, {std::string(text)}, {terminator(std::string("selectnone"))});
}

}  // namespace qel
