/*
 * Implements the text tree. Reading places nodes by the count of their leading white space, and
 * writing walks children in key order and joins lines with CR LF. Copying duplicates every child
 * node. Keys live in a map with a transparent comparator, so lookups by view need no string, and
 * at() answers a missing key with one static empty tree.
 */
#include "wux/text/tree.h"

#include <charconv>
#include <cstdio>

#include "wux/text/ctype.h"

namespace wux::text {

namespace {

// Built on first use, so lookups from other files' static initialisers are safe.
const Tree& emptyTree() {
  static const Tree EMPTY;
  return EMPTY;
}

// A CR or LF inside a key or value would start a new line in the written text.
void appendOneLine(std::string& out, std::string_view text) {
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    // Each CR or LF becomes one blank, so "a\r\nb" is written as "a  b".
    out.append(text.data() + start, i - start).push_back(' ');
    start = i + 1;
  }
  out.append(text.data() + start, text.size() - start);
}

}  // namespace

Tree::Tree(const Tree& o) : value_(o.value_) {
  for (const auto& [key, child] : o.children_)
    children_.emplace(key, std::make_unique<Tree>(*child));
}

Tree& Tree::operator=(const Tree& o) {
  // The copy is built first, so a copy that throws leaves this tree as it was.
  if (this != &o) *this = Tree(o);
  return *this;
}

Tree::Tree(std::span<const std::string_view> lines) { read(lines); }

Tree Tree::fromText(std::string_view text) {
  Tree tree;
  tree.read(splitLines(text));
  return tree;
}

template <class Lines>
void Tree::read(const Lines& lines) {
  // Replaced nodes stay alive while reading: a slot may still name one, and
  // lines below it then land in the replaced node, not in freed memory.
  std::vector<std::unique_ptr<Tree>> replaced;
  // Only slot 0 starts filled; a line whose depth names an empty slot, such as an indented first
  // line, is skipped.
  Tree* parents[MAX_DEPTH] = {this};
  for (std::string_view line : lines) {
    ParseResult r = parse(line);
    // Blank lines and white-space-only lines have an empty key.
    if (r.key.empty()) continue;
    if (r.depth >= MAX_DEPTH || !parents[r.depth]) continue;
    auto node = std::make_unique<Tree>(std::string(r.value));
    Tree* raw = node.get();
    Children& siblings = parents[r.depth]->children_;
    auto it = siblings.find(r.key);
    if (it == siblings.end()) {
      siblings.emplace(std::string(r.key), std::move(node));
    } else {
      replaced.push_back(std::move(it->second));
      it->second = std::move(node);
    }
    // Only a node with an empty value becomes the parent for the next depth. Deeper slots keep
    // what they held, and a depth-15 node never becomes a parent.
    if (r.value.empty() && r.depth + 1 < MAX_DEPTH) parents[r.depth + 1] = raw;
  }
}

Tree::ParseResult Tree::parse(std::string_view line) {
  ParseResult r;
  // Worked: "\tkey  some value " gives depth 1, key "key" and value "some value ", with its
  // trailing blank kept; tabs and blanks count alike.
  std::string_view rest = countSpace(line, r.depth);
  rest = getKey(rest, r.key);
  uint32_t ignored;
  r.value = countSpace(rest, ignored);
  return r;
}

std::string_view Tree::countSpace(std::string_view text, uint32_t& count) {
  size_t i = 0;
  while (i < text.size() && isSpace(text[i])) ++i;
  count = i > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(i);
  return text.substr(i);
}

std::string_view Tree::getKey(std::string_view text, std::string_view& key) {
  size_t i = 0;
  while (i < text.size() && !isSpace(text[i])) ++i;
  key = text.substr(0, i);
  return text.substr(i);
}

const Tree* Tree::findConst(std::string_view key) const {
  auto it = children_.find(key);
  return it == children_.end() ? nullptr : it->second.get();
}

const Tree& Tree::at(std::string_view key) const {
  const Tree* child = findConst(key);
  return child ? *child : emptyTree();
}

// findConst searches this non-const tree's own children, so dropping const gives a node that can
// be changed.
Tree* Tree::find(std::string_view key) { return const_cast<Tree*>(findConst(key)); }

Tree& Tree::set(std::string_view key, Tree subtree) {
  auto node = std::make_unique<Tree>(std::move(subtree));
  auto it = children_.find(key);
  if (it == children_.end()) {
    children_.emplace(std::string(key), std::move(node));
  } else {
    // Replacing frees the old subtree at once.
    it->second = std::move(node);
  }
  return *this;
}

Tree& Tree::set(std::string_view key, std::string_view value) {
  return set(key, Tree(std::string(value)));
}

Tree& Tree::set(std::string_view key, float value) {
  char text[64];
  // Worked: 1234567.0f gives "1.23457e+06"; a failed snprintf gives an empty value.
  int n = std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  return set(key, std::string_view(text, n > 0 ? static_cast<size_t>(n) : 0));
}

Tree& Tree::set(std::string_view key, double value) {
  char text[64];
  auto result = std::to_chars(text, text + sizeof text, value);
  return set(key, std::string_view(text, static_cast<size_t>(result.ptr - text)));
}

void Tree::writeChildren(std::string& out, uint32_t depth, bool& first) const {
  for (const auto& [key, child] : children_) {
    // first is shared through the recursion, so CR LF goes only between lines and the text has no
    // final break.
    if (!first) out += "\r\n";
    first = false;
    out.append(depth, '\t');
    appendOneLine(out, key);
    if (!child->value_.empty()) {
      out.push_back(' ');
      appendOneLine(out, child->value_);
    }
    child->writeChildren(out, depth + 1, first);
  }
}

std::string Tree::toString() const {
  std::string out;
  bool first = true;
  writeChildren(out, 0, first);
  return out;
}

std::vector<std::string> Tree::toLines(uint32_t depth, std::string_view key) const {
  std::string line(depth, '\t');
  appendOneLine(line, key);
  if (!value_.empty()) {
    line.push_back(' ');
    appendOneLine(line, value_);
  }
  // The node's own line comes first, then its subtrees in key order, each one level deeper.
  std::vector<std::string> lines{std::move(line)};
  for (const auto& [childKey, child] : children_) {
    auto below = child->toLines(depth + 1, childKey);
    lines.insert(lines.end(), std::make_move_iterator(below.begin()),
                 std::make_move_iterator(below.end()));
  }
  return lines;
}

bool operator==(const Tree& a, const Tree& b) {
  // Equal sizes let both sorted maps be walked in step, key beside key.
  if (a.value_ != b.value_ || a.children_.size() != b.children_.size()) return false;
  auto i = a.children_.begin();
  auto j = b.children_.begin();
  for (; i != a.children_.end(); ++i, ++j)
    if (i->first != j->first || !(*i->second == *j->second)) return false;
  return true;
}

}  // namespace wux::text
