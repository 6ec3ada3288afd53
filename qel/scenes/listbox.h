// qel.animators (windows): the entity builders of every menu and text window.
// A list box is a page-button animator (the list box itself: it carries the
// player's Input, its animation index is the page shown, every callback gets
// it) and one list-frame animator for the page shown (its index is the
// focused row). Labels are frames of text lines without input; a message
// window is a label that ends after one second. None of the builders enters
// what it builds: the caller places it. The scene owns every animator built
// here; callbacks run inside the frame and may open the next window.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "qel/core/animator.h"
#include "qel/core/input.h"
#include "qel/renderers/frame.h"
#include "wux/audio/sound.h"

namespace wux::system {
class Scene;
}

namespace qel {

// (list box, item index); −1 for a cancel or when the focus leaves the rows.
using ListCallback = wux::base::Delegate<void(Animator* listBox, int32_t index)>;

constexpr uint32_t LIST_PAGE_SIZE = 7;
// The one row of a list without items; choosing it reports −1.
inline constexpr const char* EMPTY_LIST_ITEM = "（空）";

// The frame markup of row k of a list box.
using RowText = wux::base::Delegate<std::string(uint32_t k)>;

// While one lives, the builders below (list boxes, their pages, labels,
// and so captions and description windows) build a window of the scene
// over again from one built under such a scope that has closed and left,
// instead of making a new animator; a list box built under one builds its
// pages and runs its callbacks under one too, so the windows they open do
// the same. A menu opened and closed again and again thus keeps the
// animators of the most windows it showed at once. A window that its
// maker keeps to enter again later (a message window of an enemy) must not
// be built under one: once it has left, it may become another window.
// Scopes nest.
class ReuseWindows {
 public:
  explicit ReuseWindows(wux::system::Scene& scene);
  ~ReuseWindows();
  ReuseWindows(const ReuseWindows&) = delete;
  ReuseWindows& operator=(const ReuseWindows&) = delete;

 private:
  void* previous_;
};

// A list box over items with item initial focused first (pass 0 for the
// first); onSelect is called once when it closes, onFocus (may be null)
// whenever the focus moves.
Animator* createListBox(wux::system::Scene& scene, Input* input, std::vector<std::string> items,
                        ListCallback onSelect, ListCallback onFocus, int32_t initial);
// The same over count rows whose texts rowText gives when their page is
// first shown: a page is built when the player first turns to it, so a list
// opens as fast with a hundred thousand rows as with seven.
Animator* createListBox(wux::system::Scene& scene, Input* input, uint32_t count, RowText rowText,
                        ListCallback onSelect, ListCallback onFocus, int32_t initial);

// The list frame of one page of a list box (rowClick and rowFocus get the row).
Animator* createListFrame(Animator* pageButton, std::shared_ptr<Frame> frame, ListCallback rowClick,
                          ListCallback rowFocus, int32_t initialRow);

// A text window: one row per line, each line frame markup; the extra
// updaters run before the frame's own.
Animator* createLabel(wux::system::Scene& scene, const std::vector<std::string>& lines,
                      std::vector<Animator::UpdaterFactory> extra = {});

// A label of one text that ends one second after it enters.
Animator* createMessageFrame(wux::system::Scene& scene, std::string_view text);

// Plays sound at the position of the camera of a's scene.
void playFrameSE(wux::audio::Sound& sound, Animator* a);

}  // namespace qel
