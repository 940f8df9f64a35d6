// The test host: keys from a script at virtual times, a virtual clock that
// a delay advances at once, and getch on an exhausted script failing the run.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "host.h"
#include "machine.h"

namespace pc {

struct ScriptExhausted : std::runtime_error {
  ScriptExhausted() : std::runtime_error("getch with the key script exhausted") {}
};

class ScriptHost : public Host {
 public:
  // Installs itself as the host of a freshly reset machine; uninstalls on
  // destruction.
  ScriptHost();
  ~ScriptHost() override;
  ScriptHost(const ScriptHost&) = delete;
  ScriptHost& operator=(const ScriptHost&) = delete;

  // Keys become available at the current script time (0 unless at() moved it).
  ScriptHost& at(uint64_t ms);
  ScriptHost& key(uint8_t code);
  ScriptHost& ext(uint8_t scan);
  ScriptHost& text(std::string_view s);  // one plain key per byte
  bool exhausted() const { return next_ == pending_.size(); }
  size_t keys_left() const;  // bytes not yet delivered to the keyboard buffer

  uint64_t clock = 0;                   // virtual milliseconds
  std::vector<uint64_t> delays;         // every wait_until's length, in order
  int presents = 0;
  std::function<void(const Machine&)> on_present;  // e.g. to sample the DAC

  void present(const Machine& m) override;
  void poll_keys(Machine& m) override;
  void wait_key(Machine& m) override;
  void wait_until(Machine& m, uint64_t deadline_ns) override;
  uint64_t now_ns() override { return clock * NS_PER_MS; }

 private:
  static constexpr uint64_t NS_PER_MS = 1'000'000;
  void deliver_due(Machine& m);
  uint64_t script_time_ = 0;
  std::vector<std::pair<uint64_t, uint8_t>> pending_;  // (time, byte)
  size_t next_ = 0;
};

}  // namespace pc
