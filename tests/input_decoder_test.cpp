// Terminal bytes to PC key codes: the sequences real terminals send.
#include "input_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using pc::term::InputDecoder;
using Keys = std::vector<uint8_t>;

// Decodes bytes that arrive at once, then lets any held Esc time out.
Keys decode(const std::string& bytes) {
  InputDecoder d;
  Keys out;
  d.feed(bytes, 1000, out);
  // This is the exact deadline of bytes fed at 1000, and the deadline itself counts as expired.
  // After it nothing may be held, whatever the input was.
  d.expire(1000 + InputDecoder::ESC_WAIT_MS, out);
  EXPECT_FALSE(d.pending());
  return out;
}

std::string printable(const std::string& s) {
  std::string r;
  // Going through unsigned char keeps bytes from 128 up positive, so they reach the second branch
  // as 128 to 255. The number after the x is decimal: byte C3 prints as 195.
  for (unsigned char c : s) {
    if (c == 27) {
      r += "ESC ";
    } else if (c < 32 || c >= 127) {
      r += "\\x" + std::to_string(c) + " ";
    } else {
      r += static_cast<char>(c);
    }
  }
  return r;
}

struct Case {
  const char* who;  // the terminals that send it
  // A literal converted to std::string ends at its first NUL, so a case with a 0 byte has to be
  // built with a count instead.
  std::string bytes;
  Keys keys;
};

void check(const std::vector<Case>& cases) {
  // Each case gets its own decoder through decode, so no held byte leaks into the next, and EXPECT
  // lets the remaining cases run after a failure.
  for (const Case& c : cases) EXPECT_EQ(decode(c.bytes), c.keys) << c.who << ": " << printable(c.bytes);
}

TEST(InputDecoder, TextAndControlBytes) {
  // Both DEL and BS become 8, and both CR and LF become 13, so programs see one code per key. A
  // key of 0 cannot stand alone, as 0 announces a scan code; NUL therefore becomes the pair 0, 3.
  check({
      {"ASCII", "aZ 9~", {'a', 'Z', ' ', '9', '~'}},
      {"Backspace as DEL", "\x7f", {8}},
      {"Backspace as BS", "\x08", {8}},
      {"Enter as CR", "\r", {13}},
      {"Enter as LF", "\n", {13}},
      {"Tab", "\t", {9}},
      {"Ctrl+C", "\x03", {3}},
      {"Ctrl+Z", "\x1a", {26}},
      {"Ctrl+\\", "\x1c", {28}},
      {"Ctrl+@ is NUL, an extended key on the PC", std::string(1, '\0'), {0, 3}},
  });
}

TEST(InputDecoder, Utf8BecomesCodePage437) {
  // Literals are split before letters such as a and b because a hex escape swallows every hex
  // digit that follows it. A bad or unmappable character yields no key, and the byte that exposes
  // a cut-short one is decoded afresh: C3 followed by a gives a.
  check({
      {"e acute", "\xc3\xa9", {130}},
      {"mixed", "a\xc3\xbc" "b", {'a', 129, 'b'}},
      {"box drawing, 3 bytes", "\xe2\x95\x90", {205}},
      {"no cp437 form (euro sign)", "\xe2\x82\xac", {}},
      {"no cp437 form (emoji, 4 bytes)", "\xf0\x9f\x98\x80x", {'x'}},
      {"stray continuation", "\x80" "a", {'a'}},
      {"impossible lead", "\xff\xc0" "a", {'a'}},
      {"lead cut short keeps the next char", "\xc3" "a", {'a'}},
      {"3-byte cut short keeps the next char", "\xe2\x95" "\xc3\xa9", {130}},
      {"overlong", "\xe0\x80\xaf" "a", {'a'}},
      {"surrogate", "\xed\xa0\x80" "a", {'a'}},
  });
}

TEST(InputDecoder, CursorAndEditingKeys) {
  // Each key is a pair of 0 and scan code. Modifiers are dropped, so Ctrl+Up in the form 1;5A
  // gives the same 0, 72 as plain Up.
  check({
      {"xterm, VTE, tmux: normal cursor mode", "\x1b[A\x1b[B\x1b[C\x1b[D", {0, 72, 0, 80, 0, 77, 0, 75}},
      {"xterm, VTE: application cursor mode", "\x1bOA\x1bOB\x1bOC\x1bOD", {0, 72, 0, 80, 0, 77, 0, 75}},
      {"xterm, VTE: Home End", "\x1b[H\x1b[F\x1bOH\x1bOF", {0, 71, 0, 79, 0, 71, 0, 79}},
      {"Linux console, tmux: Home End", "\x1b[1~\x1b[4~", {0, 71, 0, 79}},
      {"rxvt: Home End", "\x1b[7~\x1b[8~", {0, 71, 0, 79}},
      {"Ins Del PgUp PgDn", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {0, 82, 0, 83, 0, 73, 0, 81}},
      {"xterm: Ctrl+Up, Shift+End, Alt+Del", "\x1b[1;5A\x1b[1;2F\x1b[3;3~", {0, 72, 0, 79, 0, 83}},
      {"rxvt: Shift+Up, Ctrl+Left", "\x1b[a\x1bOd", {0, 72, 0, 75}},
      {"rxvt: Shift+Ins, Ctrl+PgUp, Ctrl+Shift+Del", "\x1b[2$\x1b[5^\x1b[3@", {0, 82, 0, 73, 0, 83}},
      {"Shift+Tab", "\x1b[Z", {0, 15}},
      // Left on by an earlier program: the keypad still types what it shows.
      {"keypad in application mode: digits", "\x1bOq\x1bOr\x1bOp\x1bOy", {'1', '2', '0', '9'}},
      {"keypad in application mode: signs, Enter", "\x1bOj\x1bOk\x1bOm\x1bOn\x1bOo\x1bOl\x1bOX\x1bOM",
       {'*', '+', '-', '.', '/', ',', '=', 13}},
  });
}

TEST(InputDecoder, FunctionKeys) {
  // The tilde numbers skip 16 and 22, so the scan code is no fixed offset from them: 15 gives 63,
  // but 17 gives 64. In the Linux console form the second bracket does not end the sequence; one
  // more letter has to be read.
  check({
      {"xterm, VTE, tmux: F1..F4", "\x1bOP\x1bOQ\x1bOR\x1bOS", {0, 59, 0, 60, 0, 61, 0, 62}},
      {"xterm: Shift+F1, Ctrl+F3", "\x1b[1;2P\x1b[1;5R", {0, 59, 0, 61}},
      {"rxvt, PuTTY: F1..F4", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~", {0, 59, 0, 60, 0, 61, 0, 62}},
      {"Linux console: F1..F5", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", {0, 59, 0, 60, 0, 61, 0, 62, 0, 63}},
      {"F5..F10", "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
       {0, 63, 0, 64, 0, 65, 0, 66, 0, 67, 0, 68}},
      {"F11 F12", "\x1b[23~\x1b[24~", {0, 133, 0, 134}},
      {"xterm: Ctrl+F5", "\x1b[15;5~", {0, 63}},
      {"rxvt: Shift+F12", "\x1b[24$", {0, 134}},
  });
}

TEST(InputDecoder, AltKeys) {
  // Esc and a letter that arrive together are one Alt key, with upper and lower case alike. A
  // second Esc settles the first as a key of its own and may itself open a sequence, which is how
  // the rxvt case yields 27 and then Up.
  check({
      {"Alt+a, Alt+A", "\x1b" "a\x1b" "A", {0, 30, 0, 30}},
      {"Alt+q, Alt+m, Alt+z", "\x1bq\x1bm\x1bz", {0, 16, 0, 50, 0, 44}},
      {"Alt+1, Alt+0", "\x1b" "1\x1b" "0", {0, 120, 0, 129}},
      {"Alt+punctuation has no PC key", "\x1b,x", {'x'}},
      {"Alt+non-ASCII has no PC key", "\x1b\xc3\xa9x", {'x'}},
      {"Esc Esc", "\x1b\x1b", {27, 27}},
      {"Esc Esc then a sequence (rxvt Alt+Up)", "\x1b\x1b[A", {27, 0, 72}},
      {"Esc, then Ctrl+C", "\x1b\x03", {27, 3}},
  });
}

TEST(InputDecoder, UnknownSequencesAndRepliesAreDroppedWhole) {
  // The trailing a checks where dropping stops: too early and leftover bytes appear as keys, too
  // late and the a is lost. A final R does not decide alone, since 1;5R is Ctrl+F3 but 12;40R is a
  // cursor report. Bytes that interrupt a sequence are kept and decoded: 1b [ 1 followed by CR
  // gives 13.
  check({
      {"cursor position report", "\x1b[12;40R" "a", {'a'}},
      {"device attributes", "\x1b[?62;22c\x1b[>1;4000;0c" "a", {'a'}},
      {"focus in and out", "\x1b[I\x1b[O" "a", {'a'}},
      {"paste marks, text kept", "\x1b[200~hi\r\x1b[201~", {'h', 'i', 13}},
      {"unknown tilde number", "\x1b[99~a", {'a'}},
      {"kitty key report", "\x1b[97;5u" "a", {'a'}},
      {"SGR mouse", "\x1b[<0;10;5M" "a", {'a'}},
      {"colon parameters", "\x1b[1:2A" "a", {'a'}},
      {"SS3 with no key", "\x1bOz\x1bOe" "a", {'a'}},
      {"Linux console unknown", "\x1b[[Z" "a", {'a'}},
      {"cut short by Esc", "\x1b[1;\x1b[B", {0, 80}},
      {"cut short by a control byte", "\x1b[1\r", {13}},
      {"cut short by UTF-8", "\x1b[\xc3\xa9", {130}},
      {"OSC colour reply, ended by ST", "\x1b]11;rgb:0000/0000/0000\x1b\\" "a", {'a'}},
      {"OSC colour reply, ended by BEL", "\x1b]10;rgb:ffff/ffff/ffff\x07" "a", {'a'}},
      {"APC and PM strings", "\x1b_Gi=1;OK\x1b\\\x1b^note\x1b\\" "a", {'a'}},
      {"OSC cancelled by CAN", "\x1b]0;title\x18" "a", {'a'}},
      {"OSC cut short by a key's Esc", "\x1b]11;rgb:00\x1b[A", {0, 72}},
  });
}

TEST(InputDecoder, OverlongSequenceIsConsumedToItsFinalByte) {
  // The parameter is 500 digits long, far beyond any integer type, so it must neither overflow
  // into a known key number nor spill its digits as text.
  std::string seq = "\x1b[" + std::string(500, '1') + "~a";
  EXPECT_EQ(decode(seq), (Keys{'a'}));
  // Endless parameter bytes cannot wedge the decoder: the wait drops them.
  InputDecoder d;
  Keys out;
  d.feed("\x1b[" + std::string(500, ';'), 0, out);
  // At 10 ms the wait has not run out yet; here the new Esc cuts the unfinished sequence off and
  // starts Up.
  d.feed("\x1b[A", 10, out);
  EXPECT_EQ(out, (Keys{0, 72}));
  EXPECT_FALSE(d.pending());
}

TEST(InputDecoder, SequencesSplitAcrossReads) {
  // Every split point of a mixed stream gives the same keys as one read.
  const std::string stream = "a\x1b[1;5A\xc3\xa9\x1bOP\x1b[[B\x1b]11;rgb:0/0/0\x1b\\\x1b[24~\x1bx\r";
  const Keys whole = decode(stream);
  // The expected keys are spelled out first, since the loop below compares only against whole and
  // would accept a decoder that is wrong in the same way each time.
  ASSERT_EQ(whole, (Keys{'a', 0, 72, 130, 0, 59, 0, 60, 0, 134, 0, 45, 13}));
  for (size_t cut = 1; cut < stream.size(); ++cut) {
    InputDecoder d;
    Keys out;
    d.feed(stream.substr(0, cut), 0, out);
    // The second part comes 5 ms later, well within the wait, even where the cut falls inside a
    // UTF-8 character or between the Esc and backslash that end the string. The stream closes with
    // CR, so nothing is left pending.
    d.feed(stream.substr(cut), 5, out);
    EXPECT_EQ(out, whole) << "cut at " << cut;
    EXPECT_FALSE(d.pending());
  }
}

TEST(InputDecoder, LoneEscWaitsFiftyMilliseconds) {
  InputDecoder d;
  Keys out;
  d.feed("\x1b", 1000, out);
  EXPECT_TRUE(d.pending());
  // A lone Esc may be the key or the start of a sequence, so it is held until 1000 + 50. The bound
  // is inclusive: 1049 releases nothing, 1050 releases 27.
  EXPECT_EQ(d.deadline(), 1050u);
  d.expire(1049, out);
  EXPECT_TRUE(out.empty());
  d.expire(1050, out);
  EXPECT_EQ(out, (Keys{27}));
  EXPECT_FALSE(d.pending());
}

TEST(InputDecoder, RestOfSequenceAt49MsStillCounts) {
  InputDecoder d;
  Keys out;
  d.feed("\x1b", 1000, out);
  d.feed("[A", 1049, out);
  EXPECT_EQ(out, (Keys{0, 72}));
}

TEST(InputDecoder, BytesAt50MsAreKeysOfTheirOwn) {
  InputDecoder d;
  Keys out;
  d.feed("\x1b", 1000, out);
  // No expire call comes between the two reads, so feed must itself settle an overdue Esc before
  // it looks at the new bytes. Otherwise a late reader would turn three keys into Up.
  d.feed("[A", 1050, out);
  EXPECT_EQ(out, (Keys{27, '[', 'A'}));
}

TEST(InputDecoder, WaitCountsFromTheLastByteOfASlowSequence) {
  InputDecoder d;
  Keys out;
  d.feed("\x1b", 0, out);
  d.feed("[", 40, out);
  d.feed("1", 80, out);
  // Each byte restarts the wait: 80 + 50 = 130. The tilde at 120 is thus in time, although it
  // comes 120 ms after the Esc, and the sequence gives Home.
  EXPECT_EQ(d.deadline(), 130u);
  d.feed("~", 120, out);
  EXPECT_EQ(out, (Keys{0, 71}));
}

TEST(InputDecoder, SequenceCutShortByTheWaitIsDropped) {
  InputDecoder d;
  Keys out;
  d.feed("\x1b[1;5", 0, out);
  // An unfinished sequence leaves neither an Esc nor its parameters as typed text, unlike a lone
  // Esc, which becomes 27.
  d.expire(50, out);
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(d.pending());
  d.feed("x", 60, out);
  EXPECT_EQ(out, (Keys{'x'}));
  // Esc then Shift+O, too quickly to tell from SS3, is Alt+O once the wait ends.
  out.clear();
  d.feed("\x1bO", 100, out);
  d.expire(150, out);
  EXPECT_EQ(out, (Keys{0, 24}));
}

TEST(InputDecoder, StringCutShortByTheWaitIsDropped) {
  // An unterminated OSC (or Alt+] typed) cannot swallow the keys that follow it.
  InputDecoder d;
  Keys out;
  d.feed("\x1b]11;rgb:00", 0, out);
  EXPECT_TRUE(d.pending());
  // The wait covers strings as well as short sequences, so a terminator that never comes costs 50
  // ms of input at most once typing pauses.
  d.expire(50, out);
  EXPECT_FALSE(d.pending());
  d.feed("x", 60, out);
  EXPECT_EQ(out, (Keys{'x'}));
  // An Esc pressed while such a string is unfinished is still Esc once no
  // backslash follows it to make a string terminator.
  out.clear();
  d.feed("\x1b]11;rgb:00", 100, out);
  d.feed("\x1b", 120, out);
  // The Esc at 120 moved the deadline from 150 to 170, which leaves time for a backslash. When
  // none comes, the string is dropped and the Esc alone is released.
  d.expire(169, out);
  EXPECT_TRUE(out.empty());
  d.expire(170, out);
  EXPECT_EQ(out, (Keys{27}));
}

TEST(InputDecoder, CharacterCutShortByTheWaitIsDropped) {
  InputDecoder d;
  Keys out;
  d.feed("\xe2\x95", 0, out);
  // Half a UTF-8 character is held under the same deadline as an Esc, so a caller that sleeps
  // until input must look at pending for this case too.
  EXPECT_TRUE(d.pending());
  d.expire(50, out);
  EXPECT_FALSE(d.pending());
  d.feed("\x90", 60, out);  // a late continuation byte is a stray, not a character
  EXPECT_TRUE(out.empty());
}

}  // namespace
