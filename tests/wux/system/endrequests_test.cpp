// The system's requests to end, as a catcher counts them: from its making
// (before() is the count just before it) until the process ends. A signal
// that comes after the catcher's end, as the program ends after its run, is
// counted too and ends nothing; a signal the process was started to ignore
// (nohup) stays ignored. Each case runs in a child process of its own,
// whose status tells whether a signal ended it.
#include "wux/system/endrequests.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using wux::system::EndRequestCatcher;
using wux::system::endRequests;

// What a child's run found, as its exit code.
enum Found {
  AS_COUNTED = 0,
  BEFORE_WRONG = 10,
  NOT_COUNTED_IN_ITS_LIFE = 11,
  NOT_COUNTED_AFTER = 12
};

TEST(EndRequestCatcher, CountsSignalsFromItsMakingUntilTheProcessEnds) {
  const struct Case {
    const char* name;
    bool ignoringHangups;  // started under nohup
  } cases[] = {{"started plainly", false}, {"started ignoring SIGHUP (nohup)", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (c.ignoringHangups) ::signal(SIGHUP, SIG_IGN);
      const uint32_t start = endRequests();
      {
        EndRequestCatcher catcher;
        if (catcher.before() != start) ::_exit(BEFORE_WRONG);
        ::raise(SIGTERM);
        if (endRequests() - start != 1) ::_exit(NOT_COUNTED_IN_ITS_LIFE);
      }
      // The run is over; the program ends by itself.
      for (int number : {SIGTERM, SIGHUP, SIGINT}) ::raise(number);
      const uint32_t expected = c.ignoringHangups ? 3 : 4;
      ::_exit(endRequests() - start == expected ? AS_COUNTED : NOT_COUNTED_AFTER);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_FALSE(WIFSIGNALED(status)) << "a signal ended the process: " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), AS_COUNTED);
  }
}

}  // namespace
