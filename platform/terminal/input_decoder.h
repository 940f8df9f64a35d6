// Bytes from the terminal to PC key codes. Pure: bytes and the time they
// arrived go in, key-buffer bytes come out (an ordinary key is one byte, an
// extended key is 0 and its scan code). The host does the reading.
//
// Terminal replies are dropped whole: CSI ones (cursor and device reports,
// focus, paste marks) and OSC, APC and PM strings up to BEL or ST, or until
// the wait runs out. ESC P and ESC X stay Alt+P and Alt+X: they are keys, and
// a DCS or SOS string only comes in answer to a query, which the host never
// makes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace pc::term {

class InputDecoder {
 public:
  // How long an Esc (or a sequence cut short) waits for the bytes that would
  // make it a sequence, counted from the last byte received.
  static constexpr uint64_t ESC_WAIT_MS = 50;
  // Bytes of one sequence kept for interpretation; a longer one is still
  // consumed to its final byte, then dropped.
  static constexpr size_t MAX_SEQUENCE = 32;

  // Decodes bytes that arrived at now_ms, appending keys to out. Held bytes
  // whose deadline has passed are decided first, as expire() would.
  void feed(std::string_view bytes, uint64_t now_ms, std::vector<uint8_t>& out);

  // Bytes are held, waiting for the rest of a sequence or character.
  bool pending() const { return state_ != State::ground; }
  // When the held bytes must be decided; meaningful while pending().
  uint64_t deadline() const { return last_ms_ + ESC_WAIT_MS; }

  // At or after deadline(): a lone Esc becomes 27 (Esc O becomes Alt+O),
  // anything else held is dropped. Does nothing before the deadline.
  void expire(uint64_t now_ms, std::vector<uint8_t>& out);

 private:
  enum class State { ground, utf8, esc, csi, ss3, linux_fn, string, string_esc };

  void byte(uint8_t b, std::vector<uint8_t>& out);
  void ground(uint8_t b, std::vector<uint8_t>& out);
  void escape(uint8_t b, std::vector<uint8_t>& out);
  void utf8(uint8_t b, std::vector<uint8_t>& out);
  void csi(uint8_t b, std::vector<uint8_t>& out);
  void ss3(uint8_t b, std::vector<uint8_t>& out);
  void control_string(uint8_t b);
  void finish_csi(uint8_t final_byte, std::vector<uint8_t>& out);
  void reset();

  State state_ = State::ground;
  uint64_t last_ms_ = 0;

  // UTF-8 in progress.
  char32_t cp_ = 0;
  int need_ = 0;
  uint8_t lo_ = 0x80, hi_ = 0xBF;  // range of the next continuation byte
  bool alt_ = false;               // the character followed an Esc: Alt+char, dropped

  // Parameter and intermediate bytes of the CSI or SS3 in progress.
  char seq_[MAX_SEQUENCE];
  size_t seq_len_ = 0;
  bool overflow_ = false;
};

}  // namespace pc::term
