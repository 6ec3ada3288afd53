// The socket layer's portable half, without sockets.
#include "yab/platform.h"

#include <gtest/gtest.h>

namespace {

// The addresses, as digits, that count as this machine's loopback, in the
// forms the system writes them.
TEST(IsLoopbackHost, TheLoopbackRangeAndItsIpv6Forms) {
  struct Case {
    const char* host;
    bool loopback;
  };
  const Case cases[] = {
      {"127.0.0.1", true},        {"127.255.3.4", true},      {"::1", true},
      {"::ffff:127.0.0.1", true}, {"::FFFF:127.0.0.2", true}, {"128.0.0.1", false},
      {"10.0.0.1", false},        {"198.18.0.2", false},      {"::2", false},
      {"::ffff:10.0.0.1", false}, {"fe80::1", false},         {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(yab::isLoopbackHost(c.host), c.loopback) << c.host;
}

}  // namespace
