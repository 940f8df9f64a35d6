#include "input_decoder.h"

#include "cp437.h"
#include "keyboard.h"

namespace pc::term {
namespace {

constexpr uint8_t ESC = 27;

// Scan codes of Alt+letter, a..z.
constexpr uint8_t alt_letter_scan[26] = {
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // a..m
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // n..z
};

// Scan codes of Alt+digit, 0..9 (the BIOS puts 0 after 9).
constexpr uint8_t alt_digit_scan[10] = {129, 120, 121, 122, 123, 124, 125, 126, 127, 128};
constexpr uint8_t ALT_MINUS = 130, ALT_EQUALS = 131;
constexpr uint8_t SHIFT_TAB = 15;
constexpr uint8_t CTRL_AT = 3;  // Ctrl+@ sends NUL; the BIOS gives it as 0, 3

struct FinalKey {
  char final_byte;  // the sequence's last byte
  uint8_t scan;     // the PC scan code it stands for
};

// Cursor keys by final byte, the same after CSI and SS3 (xterm, VTE, tmux,
// the Linux console; rxvt sends a..d with Shift after CSI, with Ctrl after SS3).
constexpr FinalKey cursor_finals[] = {
    {'A', scan::UP},   {'B', scan::DOWN}, {'C', scan::RIGHT}, {'D', scan::LEFT},
    {'H', scan::HOME}, {'F', scan::END},  {'a', scan::UP},    {'b', scan::DOWN},
    {'c', scan::RIGHT}, {'d', scan::LEFT},
};

// F1..F4 as SS3 P..S (xterm, VTE, tmux) and as CSI 1;m P..S with modifiers.
constexpr FinalKey pf_finals[] = {
    {'P', scan::F1}, {'Q', scan::F1 + 1}, {'R', scan::F1 + 2}, {'S', scan::F1 + 3},
};

// The numeric keypad in application mode (left on by an earlier program):
// SS3 final byte and the character the PC keypad types for it.
struct KeypadKey {
  char final_byte;
  uint8_t ch;
};
constexpr KeypadKey keypad_finals[] = {
    {'p', '0'}, {'q', '1'}, {'r', '2'}, {'s', '3'}, {'t', '4'}, {'u', '5'}, {'v', '6'},
    {'w', '7'}, {'x', '8'}, {'y', '9'}, {'M', 13},  {'j', '*'}, {'k', '+'}, {'l', ','},
    {'m', '-'}, {'n', '.'}, {'o', '/'}, {'X', '='},
};

int find_keypad(uint8_t b) {
  for (const KeypadKey& k : keypad_finals)
    if (static_cast<uint8_t>(k.final_byte) == b) return k.ch;
  return -1;
}

// Linux console F1..F5: CSI [ A..E.
constexpr FinalKey linux_fn_finals[] = {
    {'A', scan::F1},     {'B', scan::F1 + 1}, {'C', scan::F1 + 2},
    {'D', scan::F1 + 3}, {'E', scan::F1 + 4},
};

struct TildeKey {
  int number;    // the first parameter of CSI n ~ (or rxvt's n $, n ^, n @)
  uint8_t scan;  // the PC scan code it stands for
};

// 1 and 4 are Home and End on the Linux console and in tmux, 7 and 8 in rxvt.
constexpr TildeKey tilde_keys[] = {
    {1, scan::HOME},       {2, scan::INS},        {3, scan::DEL},        {4, scan::END},
    {5, scan::PGUP},       {6, scan::PGDN},       {7, scan::HOME},       {8, scan::END},
    {11, scan::F1},        {12, scan::F1 + 1},    {13, scan::F1 + 2},    {14, scan::F1 + 3},
    {15, scan::F1 + 4},    {17, scan::F1 + 5},    {18, scan::F1 + 6},    {19, scan::F1 + 7},
    {20, scan::F1 + 8},    {21, scan::F10},       {23, scan::F11},       {24, scan::F12},
};

int find_final(const FinalKey* table, size_t n, uint8_t b) {
  for (size_t i = 0; i < n; ++i)
    if (static_cast<uint8_t>(table[i].final_byte) == b) return table[i].scan;
  return -1;
}

template <size_t N>
int find_final(const FinalKey (&table)[N], uint8_t b) {
  return find_final(table, N, b);
}

void push_ext(std::vector<uint8_t>& out, int scan_code) {
  out.push_back(0);
  out.push_back(static_cast<uint8_t>(scan_code));
}

bool is_control(uint8_t b) { return b < 0x20 || b == 0x7F; }

bool digits_only(const char* s, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (!((s[i] >= '0' && s[i] <= '9') || s[i] == ';')) return false;
  return true;
}

// The numeric parameters of a CSI: "1;5" gives {1, 5}. False when the
// parameter bytes are not plain digits and semicolons.
struct Params {
  int value[4] = {-1, -1, -1, -1};  // -1: absent
  int count = 0;
};

bool parse_params(const char* s, size_t n, Params& p) {
  if (n == 0) return true;
  p.count = 1;
  for (size_t i = 0; i < n; ++i) {
    char c = s[i];
    if (c == ';') {
      if (p.count == 4) return false;
      ++p.count;
    } else if (c >= '0' && c <= '9') {
      int& v = p.value[p.count - 1];
      if (v < 0) v = 0;
      if (v < 100000) v = v * 10 + (c - '0');
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

void InputDecoder::reset() {
  state_ = State::ground;
  need_ = 0;
  alt_ = false;
  seq_len_ = 0;
  overflow_ = false;
}

void InputDecoder::feed(std::string_view bytes, uint64_t now_ms, std::vector<uint8_t>& out) {
  if (bytes.empty()) return;
  expire(now_ms, out);
  for (char c : bytes) byte(static_cast<uint8_t>(c), out);
  last_ms_ = now_ms;
}

void InputDecoder::expire(uint64_t now_ms, std::vector<uint8_t>& out) {
  if (!pending() || now_ms < deadline()) return;
  if (state_ == State::esc) {
    out.push_back(ESC);
  } else if (state_ == State::ss3 && seq_len_ == 0 && !overflow_) {
    push_ext(out, alt_letter_scan['o' - 'a']);  // Esc, then Shift+O, typed as Alt+O
  } else if (state_ == State::string_esc) {
    out.push_back(ESC);  // no backslash came to make it ST: the Esc was a key
  }
  reset();
}

void InputDecoder::byte(uint8_t b, std::vector<uint8_t>& out) {
  switch (state_) {
    case State::ground: ground(b, out); break;
    case State::utf8: utf8(b, out); break;
    case State::esc: escape(b, out); break;
    case State::csi: csi(b, out); break;
    case State::ss3: ss3(b, out); break;
    case State::string: control_string(b); break;
    case State::string_esc:
      reset();
      if (b != '\\') escape(b, out);  // ESC and backslash is ST; another ESC ends it and starts anew
      break;
    case State::linux_fn: {
      reset();
      int s = find_final(linux_fn_finals, b);
      if (s >= 0) {
        push_ext(out, s);
      } else if (is_control(b) || b >= 0x80) {
        ground(b, out);  // the sequence was cut short; the byte is a key of its own
      }
      break;
    }
  }
}

void InputDecoder::ground(uint8_t b, std::vector<uint8_t>& out) {
  if (b == ESC) {
    state_ = State::esc;
  } else if (b == 0x7F || b == 8) {
    out.push_back(8);  // Backspace, whichever byte the terminal sends for it
  } else if (b == '\r' || b == '\n') {
    out.push_back(13);  // Enter; some terminals send LF for it, and Ctrl+J is LF too
  } else if (b == 0) {
    push_ext(out, CTRL_AT);
  } else if (b < 0x80) {
    out.push_back(b);  // printable ASCII, and Ctrl+letter as its control byte
  } else if (b >= 0xC2 && b <= 0xF4) {
    state_ = State::utf8;
    lo_ = 0x80;
    hi_ = 0xBF;
    if (b < 0xE0) {
      need_ = 1;
      cp_ = b & 0x1F;
    } else if (b < 0xF0) {
      need_ = 2;
      cp_ = b & 0x0F;
      if (b == 0xE0) lo_ = 0xA0;  // overlong
      if (b == 0xED) hi_ = 0x9F;  // surrogates
    } else {
      need_ = 3;
      cp_ = b & 0x07;
      if (b == 0xF0) lo_ = 0x90;  // overlong
      if (b == 0xF4) hi_ = 0x8F;  // beyond U+10FFFF
    }
  }
  // Anything else is a stray continuation byte or an impossible lead: dropped.
}

void InputDecoder::utf8(uint8_t b, std::vector<uint8_t>& out) {
  if (b < lo_ || b > hi_) {
    reset();  // broken character: dropped, and b starts afresh
    ground(b, out);
    return;
  }
  cp_ = (cp_ << 6) | (b & 0x3F);
  lo_ = 0x80;
  hi_ = 0xBF;
  if (--need_ > 0) return;
  bool alt = alt_;
  reset();
  if (alt) return;  // Alt with a non-ASCII character has no PC key
  int code = unicode_to_cp437(cp_);
  if (code > 0) out.push_back(static_cast<uint8_t>(code));
}

void InputDecoder::escape(uint8_t b, std::vector<uint8_t>& out) {
  reset();
  if (b == '[') {
    state_ = State::csi;
  } else if (b == 'O') {
    state_ = State::ss3;
  } else if (b == ']' || b == '_' || b == '^') {
    state_ = State::string;  // OSC, APC, PM: a reply (colours, title ...), never a key
  } else if (b >= 'a' && b <= 'z') {
    push_ext(out, alt_letter_scan[b - 'a']);
  } else if (b >= 'A' && b <= 'Z') {
    push_ext(out, alt_letter_scan[b - 'A']);
  } else if (b >= '0' && b <= '9') {
    push_ext(out, alt_digit_scan[b - '0']);
  } else if (b == '-') {
    push_ext(out, ALT_MINUS);
  } else if (b == '=') {
    push_ext(out, ALT_EQUALS);
  } else if (is_control(b)) {
    out.push_back(ESC);  // Esc, then a key of its own (Esc Esc: the second may start a sequence)
    ground(b, out);
  } else if (b >= 0x80) {
    ground(b, out);  // Alt with a non-ASCII character: consumed whole, then dropped
    if (state_ == State::utf8) alt_ = true;
  }
  // Alt with punctuation or space: no PC key, dropped.
}

// The body of an OSC, APC or PM string, up to BEL or ST; CAN and SUB cancel
// it. All of it is dropped.
void InputDecoder::control_string(uint8_t b) {
  if (b == 7 || b == 0x18 || b == 0x1A) {
    reset();
  } else if (b == ESC) {
    state_ = State::string_esc;
  }
}

void InputDecoder::csi(uint8_t b, std::vector<uint8_t>& out) {
  if (seq_len_ == 0 && !overflow_ && b == '[') {
    state_ = State::linux_fn;
    return;
  }
  if (b >= 0x20 && b <= 0x3F) {
    // rxvt ends a Shift-modified key with '$'; elsewhere '$' is an intermediate.
    if (b == '$' && seq_len_ > 0 && !overflow_ && digits_only(seq_, seq_len_)) {
      finish_csi(b, out);
      return;
    }
    if (seq_len_ < MAX_SEQUENCE) {
      seq_[seq_len_++] = static_cast<char>(b);
    } else {
      overflow_ = true;  // keep consuming to the final byte, then drop it all
    }
    return;
  }
  if (b >= 0x40 && b <= 0x7E) {
    finish_csi(b, out);
    return;
  }
  // A control or non-ASCII byte cuts the sequence short: drop it, keep the byte.
  reset();
  ground(b, out);
}

void InputDecoder::finish_csi(uint8_t final_byte, std::vector<uint8_t>& out) {
  bool overflow = overflow_;
  Params p;
  bool plain = !overflow && parse_params(seq_, seq_len_, p);  // no private marker, no intermediates
  reset();
  if (!plain) return;  // DA replies (CSI ? ... c), SGR mouse, kitty keys ...: dropped

  int first = p.value[0];
  switch (final_byte) {
    case '~':
    case '$':  // rxvt: Shift
    case '^':  // rxvt: Ctrl
    case '@':  // rxvt: Ctrl+Shift
      // 200 and 201 are bracketed paste marks: dropped like every number not listed.
      for (const TildeKey& k : tilde_keys) {
        if (k.number == first) {
          push_ext(out, k.scan);
          return;
        }
      }
      return;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      // Only the modified form CSI 1;m P..S is a key; CSI r;c R is a cursor report.
      if (p.count == 2 && first == 1 && p.value[1] >= 2) push_ext(out, find_final(pf_finals, final_byte));
      return;
    case 'Z':
      push_ext(out, SHIFT_TAB);
      return;
    default: {
      // Cursor keys, CSI 1;5A included. Focus reports (I, O), cursor reports
      // and the rest have no key: dropped.
      int s = find_final(cursor_finals, final_byte);
      if (s >= 0 && (p.count == 0 || first <= 1)) push_ext(out, s);
      return;
    }
  }
}

void InputDecoder::ss3(uint8_t b, std::vector<uint8_t>& out) {
  if (b >= '0' && b <= ';') {
    // Some terminals put a modifier between SS3 and the final byte.
    if (seq_len_ < MAX_SEQUENCE) {
      seq_[seq_len_++] = static_cast<char>(b);
    } else {
      overflow_ = true;
    }
    return;
  }
  if (b >= 0x20 && b <= 0x7E) {
    reset();
    int s = find_final(cursor_finals, b);
    if (s < 0) s = find_final(pf_finals, b);
    if (s >= 0) {
      push_ext(out, s);
    } else if (int ch = find_keypad(b); ch >= 0) {
      out.push_back(static_cast<uint8_t>(ch));
    }
    return;  // anything else: dropped
  }
  reset();
  ground(b, out);
}

}  // namespace pc::term
