// Presses and releases Escape once on the X display of DISPLAY, with the
// pointer moved into the top left corner where a lone window opens: the
// install check ends the installed game at its title this way. Status 0
// when the key went out, 2 with the reason when there is no display or no
// XTest extension.
#include <cstdio>

#include "tests/support/xtest.h"

int main() {
  qeltest::XTest x;
  if (!x.ready()) {
    std::fprintf(stderr, "press_escape: %s\n", x.error().c_str());
    return 2;
  }
  constexpr unsigned long ESCAPE = 0xff1b;
  x.moveTo(40, 40);
  x.key(ESCAPE, true);
  x.key(ESCAPE, false);
  return 0;
}
