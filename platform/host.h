// What a host does for the machine: show it, feed it keys, keep time.
#pragma once

#include <cstdint>

namespace pc {

struct Machine;

class Host {
 public:
  virtual ~Host() = default;
  // Show the machine's visible state; called before every wait and at the end.
  virtual void present(const Machine& m) = 0;
  // Move any keys that have arrived into the keyboard buffer, without waiting.
  virtual void poll_keys(Machine& m) = 0;
  // A key has arrived that poll_keys left with the host (a live terminal
  // leaves typed bytes unread until getch needs them, so a key still waiting
  // when the program ends stays for the shell).
  virtual bool key_pending() { return false; }
  // Block until the keyboard buffer holds a key.
  virtual void wait_key(Machine& m) = 0;
  // Return at deadline_ns (on now_ns()'s clock), collecting keys meanwhile.
  virtual void wait_until(Machine& m, uint64_t deadline_ns) = 0;
  // Nanoseconds on a monotonic clock. Finer than the milliseconds a delay
  // asks for, so a wait counted from it is never short by a clock tick.
  virtual uint64_t now_ns() = 0;
};

}  // namespace pc
