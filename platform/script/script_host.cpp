/*
 * Plays a timed key script against a virtual clock, so nothing really sleeps. Scripted keys queue
 * in time order, and each poll or wait moves those now due into the machine's keyboard buffer.
 * Waits push the clock forward, never back.
 */
#include "script_host.h"

#include <algorithm>

namespace pc {

ScriptHost::ScriptHost() {
  reset_machine();
  set_host(this);
}

ScriptHost::~ScriptHost() {
  // A host installed later is left in place.
  if (host() == this) set_host(nullptr);
}

ScriptHost& ScriptHost::at(uint64_t ms) {
  script_time_ = std::max(script_time_, ms);  // keys stay in order
  return *this;
}

ScriptHost& ScriptHost::key(uint8_t code) {
  pending_.emplace_back(script_time_, code);
  return *this;
}

// Both bytes share one script time, so they are delivered together.
ScriptHost& ScriptHost::ext(uint8_t scan) {
  key(0);
  return key(scan);
}

ScriptHost& ScriptHost::text(std::string_view s) {
  for (char c : s) key(static_cast<uint8_t>(c));
  return *this;
}

size_t ScriptHost::keys_left() const { return pending_.size() - next_; }

void ScriptHost::deliver_due(Machine& m) {
  while (next_ < pending_.size() && pending_[next_].first <= clock)
    m.keyboard.push_char(pending_[next_++].second);
}

void ScriptHost::present(const Machine& m) {
  ++presents;
  if (on_present) on_present(m);
}

void ScriptHost::poll_keys(Machine& m) { deliver_due(m); }

void ScriptHost::wait_key(Machine& m) {
  deliver_due(m);
  if (!m.keyboard.empty()) return;
  if (exhausted()) throw ScriptExhausted();
  // With the clock at 120 and the next key at 500, it jumps to 500.
  clock = std::max(clock, pending_[next_].first);  // time passes while waiting
  deliver_due(m);
}

void ScriptHost::wait_until(Machine& m, uint64_t deadline_ns) {
  // A deadline between two virtual milliseconds waits for the later one.
  uint64_t deadline_ms = (deadline_ns + NS_PER_MS - 1) / NS_PER_MS;
  // A deadline of 1500001 ns rounds up to 2 ms; one already past records a delay of 0.
  delays.push_back(deadline_ms > clock ? deadline_ms - clock : 0);
  clock = std::max(clock, deadline_ms);
  deliver_due(m);
}

}  // namespace pc
