// Under ./test.sh every drawing test gets an X server of its own for its
// run: the script starts several servers and ctest hands them out as
// resources, telling the test which one in CTEST_RESOURCE_GROUP_0_DISPLAYS
// ("id:NUMBER,slots:1", the id being the display number). The test points
// DISPLAY at it before anything opens the display, so drawing tests run side
// by side without meeting each other's windows, pointer or keyboard focus.
// Run outside that (ctest under xvfb-run alone, or the program by hand), the
// test draws on the DISPLAY it was given.
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

bool takeGivenDisplay() {
  const char* given = std::getenv("CTEST_RESOURCE_GROUP_0_DISPLAYS");
  if (given == nullptr) return false;
  const std::string_view text(given);
  constexpr std::string_view ID = "id:";
  if (!text.starts_with(ID)) return false;
  const std::string_view number = text.substr(ID.size(), text.find(',') - ID.size());
  if (number.empty() || number.find_first_not_of("0123456789") != std::string_view::npos)
    return false;
  ::setenv("DISPLAY", (":" + std::string(number)).c_str(), 1);
  return true;
}

const bool displayTaken = takeGivenDisplay();

}  // namespace
