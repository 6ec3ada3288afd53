#include "wux/system/endrequests.h"

#include <atomic>

namespace wux::system {

namespace {
// Lock-free, so a signal handler or the system's own thread may count.
std::atomic<uint32_t> requests{0};
static_assert(std::atomic<uint32_t>::is_always_lock_free);
}  // namespace

uint32_t endRequests() { return requests.load(); }
void requestEnd() { requests.fetch_add(1); }

}  // namespace wux::system
