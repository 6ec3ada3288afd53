// Two network hosts on one machine for the online tests: two network
// namespaces of this test's own, "qel-<pid>-host" and "qel-<pid>-guest",
// joined by a veth pair and addressed from the benchmarking range
// 198.18.0.0/15 (HOST_ADDRESS and GUEST_ADDRESS), each with its loopback up.
// Made with iproute2's ip as root; the namespaces go away with the object
// (however the test ends), and those left by an earlier test process that
// was killed are removed before new ones are made. Test code only.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace qeltest {

class TestNetwork {
 public:
  static constexpr const char* HOST_ADDRESS = "198.18.0.1";
  static constexpr const char* GUEST_ADDRESS = "198.18.0.2";

  // Makes both namespaces; on failure, removes what it made and leaves the
  // reason, one line, in error().
  TestNetwork();
  ~TestNetwork();
  TestNetwork(const TestNetwork&) = delete;
  TestNetwork& operator=(const TestNetwork&) = delete;

  bool ready() const { return error_.empty(); }
  const std::string& error() const { return error_; }

  const std::string& hostName() const { return host_; }
  const std::string& guestName() const { return guest_; }
  // The command that runs a program inside a namespace: "ip netns exec NAME".
  std::vector<std::string> runInside(const std::string& name) const;
  // The namespace's file, for setns(2).
  static std::string namespaceFile(const std::string& name);

 private:
  // Runs ip with these arguments; false with error_ set when it fails.
  bool ip(const std::vector<std::string>& args);
  void remove();

  std::string ip_;
  std::string host_;
  std::string guest_;
  std::vector<std::string> made_;
  std::string error_;
};

}  // namespace qeltest
