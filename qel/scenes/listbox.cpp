#include "qel/scenes/listbox.h"

#include <algorithm>
#include <utility>

#include "qel/core/combinators.h"
#include "qel/updaters/gui.h"
#include "wux/system/gameloop.h"
#include "wux/system/scene.h"

namespace qel {

namespace {

// What the callbacks of one list box share.
struct ListBox {
  ListCallback onSelect;
  ListCallback onFocus;
  uint32_t count = 0;
  RowText rowText;
  std::shared_ptr<PageButton> button;  // holds the pages built so far
  int32_t initial = 0;
  wux::audio::Sound click{"$LIB/se/click.wav"};
  wux::audio::Sound focus{"$LIB/se/focus.wav"};
  wux::audio::Sound cancel{"$LIB/se/closeframe.wav"};
};

void close(ListBox& box, Animator* listBox, int32_t index) {
  listBox->terminate();
  if (box.onFocus) box.onFocus(listBox, -1);
  box.onSelect(listBox, index);
}

// Page p's frame, built on its first showing.
std::shared_ptr<Frame> pageFrame(ListBox& box, uint32_t p, wux::system::Scene& scene) {
  if (std::shared_ptr<Frame> built = box.button->page(p)) return built;
  std::vector<FrameComponentPtr> rows;
  const uint32_t first = p * LIST_PAGE_SIZE;
  for (uint32_t k = first; k < std::min(box.count, first + LIST_PAGE_SIZE); ++k)
    rows.push_back(Frame::create(box.rowText(k), scene));
  auto frame = std::make_shared<Frame>(scene.gameLoop->graphicContext(), std::move(rows));
  box.button->setPage(p, frame, scene.gameLoop->graphicContext());
  return frame;
}

void openPage(std::shared_ptr<ListBox> box, int32_t page, Animator* listBox) {
  if (page < 0 || uint32_t(page) >= box->button->pageCount()) return;
  const int32_t first = page * int32_t(LIST_PAGE_SIZE);
  ListCallback rowClick = [box, first](Animator* lb, int32_t row) {
    playFrameSE(box->click, lb);
    close(*box, lb, first + row);
  };
  ListCallback rowFocus = [box, first](Animator* lb, int32_t row) {
    if (row >= 0) {
      playFrameSE(box->focus, lb);
      if (box->onFocus) box->onFocus(lb, first + row);
    } else if (box->onFocus) {
      box->onFocus(lb, -1);
    }
  };
  const int32_t initialRow =
      box->initial / int32_t(LIST_PAGE_SIZE) == page ? box->initial % int32_t(LIST_PAGE_SIZE) : 0;
  Animator* frame = createListFrame(listBox, pageFrame(*box, uint32_t(page), *listBox->scene),
                                    std::move(rowClick), std::move(rowFocus), initialRow);
  frame->position = listBox->position + Vector3(0.0f, 0.0f, 2.0f);
  frame->restart();
}

}  // namespace

void playFrameSE(wux::audio::Sound& sound, Animator* a) {
  sound.play(a->scene->camera()->position);
}

Animator* createListBox(wux::system::Scene& scene, Input* input, std::vector<std::string> items,
                        ListCallback onSelect, ListCallback onFocus, int32_t initial) {
  auto texts = std::make_shared<std::vector<std::string>>(std::move(items));
  const auto count = uint32_t(texts->size());
  return createListBox(
      scene, input, count, [texts](uint32_t k) { return (*texts)[k]; }, std::move(onSelect),
      std::move(onFocus), initial);
}

Animator* createListBox(wux::system::Scene& scene, Input* input, uint32_t count, RowText rowText,
                        ListCallback onSelect, ListCallback onFocus, int32_t initial) {
  if (count == 0) {
    ListCallback cancelled = [onSelect](Animator* lb, int32_t) { onSelect(lb, -1); };
    return createListBox(scene, input, {EMPTY_LIST_ITEM}, std::move(cancelled), nullptr, 0);
  }
  initial = std::clamp(initial, 0, int32_t(count - 1));
  auto box = std::make_shared<ListBox>();
  box->onSelect = std::move(onSelect);
  box->onFocus = std::move(onFocus);
  box->count = count;
  box->rowText = std::move(rowText);
  box->initial = initial;
  const uint32_t pages = (count + LIST_PAGE_SIZE - 1) / LIST_PAGE_SIZE;
  box->button = std::make_shared<PageButton>(pages, uint32_t(initial) / LIST_PAGE_SIZE,
                                             scene.gameLoop->graphicContext());

  Animator::Event cancel = [box](Animator* lb) {
    playFrameSE(box->cancel, lb);
    close(*box, lb, -1);
  };
  // The page shown is the list box's animation: each start of one opens its page.
  Animator::Event open = [box](Animator* lb) { openPage(box, lb->timer.position.index, lb); };

  const std::vector<Animator::UpdaterFactory> updaters = {pageButtonUpdater(box->button),
                                                          cancelEvent(std::move(cancel)),
                                                          focusEvent(pass(std::move(open)))};
  return Animator::create(scene, input, nullptr, std::to_string(initial / int32_t(LIST_PAGE_SIZE)),
                          pageButtonRenderer(box->button),
                          std::span<const Animator::UpdaterFactory>(updaters));
}

Animator* createListFrame(Animator* pageButton, std::shared_ptr<Frame> frame, ListCallback rowClick,
                          ListCallback rowFocus, int32_t initialRow) {
  const int32_t rows = int32_t(frame->rowCount());
  std::string start = "selectnone";
  if (pageButton->input != nullptr && pageButton->input->joystickDriven && rows > 0)
    start = "select" + std::to_string(std::clamp(initialRow, 0, rows - 1));
  Animator::Event click = [pageButton, rowClick, rows](Animator* a) {
    const int32_t i = a->timer.position.index;
    if (i >= 0 && i < rows) rowClick(pageButton, i);
  };
  Animator::Event focus = [pageButton, rowFocus, rows](Animator* a) {
    const int32_t i = a->timer.position.index;
    rowFocus(pageButton, i >= 0 && i < rows ? i : -1);
  };
  const std::vector<Animator::UpdaterFactory> updaters = {
      frameUpdater(frame), syncAnimation(pageButton, pageButton->timer.position.index),
      clickEvent(std::move(click)), focusEvent(pass(std::move(focus)))};
  Animator* page =
      Animator::create(*pageButton->scene, pageButton->input, nullptr, start, frameRenderer(frame),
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
  extra.push_back(frameUpdater(frame));
  return Animator::create(scene, nullptr, nullptr, "selectnone", frameRenderer(frame),
                          std::span<const Animator::UpdaterFactory>(extra));
}

Animator* createMessageFrame(wux::system::Scene& scene, std::string_view text) {
  return createLabel(scene, {std::string(text)}, {terminator(std::string("selectnone"))});
}

}  // namespace qel
