// pc::delay: how long it waits, counted from its call.
#include <gtest/gtest.h>

#include <vector>

#include "host.h"
#include "machine.h"
#include "pc.h"
#include "script_host.h"

namespace {

// A host whose clock stands wherever the test puts it, between two
// milliseconds if need be, and that records the deadlines it is given.
class FixedClockHost : public pc::Host {
 public:
  explicit FixedClockHost(uint64_t now) : now_(now) { pc::set_host(this); }
  ~FixedClockHost() override { pc::set_host(nullptr); }

  void present(const pc::Machine&) override {}
  void poll_keys(pc::Machine&) override {}
  void wait_key(pc::Machine&) override {}
  void wait_until(pc::Machine&, uint64_t deadline_ns) override { deadlines.push_back(deadline_ns); }
  uint64_t now_ns() override { return now_; }

  std::vector<uint64_t> deadlines;

 private:
  uint64_t now_;
};

TEST(Delay, WaitsTheWholeTimeFromAnyPointWithinAMillisecond) {
  // 0.9999 ms past a tick: a clock read in whole milliseconds would end
  // the wait almost a millisecond early.
  FixedClockHost host(1'999'900);
  pc::delay(9);
  EXPECT_EQ(host.deadlines, (std::vector<uint64_t>{10'999'900}));
}

TEST(Delay, OnTheScriptHostEveryMillisecondIsExact) {
  pc::ScriptHost host;
  host.at(3).key('x');
  pc::delay(2);
  EXPECT_EQ(host.clock, 2u);
  EXPECT_EQ(host.keys_left(), 1u);  // not due yet
  pc::delay(1);
  EXPECT_EQ(host.clock, 3u);
  EXPECT_EQ(host.keys_left(), 0u);
  pc::delay(0);
  EXPECT_EQ(host.delays, (std::vector<uint64_t>{2, 1, 0}));
  EXPECT_EQ(host.clock, 3u);
}

}  // namespace
