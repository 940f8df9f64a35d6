// Random terminal input at random times through the input decoder. Every
// call must hand out whole keys (a byte, or 0 and a nonzero scan code, never
// split between calls); and whatever came before, a lone Esc must come out
// as 27 at its deadline, and after a 100 ms pause "abc" must come out as
// 97, 98, 99: no input may leave the decoder wedged.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "input_decoder.h"

namespace {

using pc::term::InputDecoder;

void check(bool ok) {
  if (!ok) std::abort();
}

void check_whole_keys(const std::vector<uint8_t>& keys) {
  for (size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] != 0) continue;
    check(i + 1 < keys.size() && keys[i + 1] != 0);
    ++i;
  }
}

std::vector<uint8_t> feed(InputDecoder& d, const std::string& bytes, uint64_t now) {
  std::vector<uint8_t> out;
  d.feed(bytes, now, out);
  check_whole_keys(out);
  return out;
}

std::vector<uint8_t> expire(InputDecoder& d, uint64_t now) {
  std::vector<uint8_t> out;
  d.expire(now, out);
  check_whole_keys(out);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  InputDecoder d;
  uint64_t now = in.ConsumeIntegral<uint32_t>();

  // Garbage: chunks of bytes, each after a gap mostly shorter than the Esc
  // wait, with the host's expiry calls in between.
  while (in.remaining_bytes() > 0) {
    now += in.ConsumeBool() ? in.ConsumeIntegralInRange<uint64_t>(0, 60)
                            : in.ConsumeIntegralInRange<uint64_t>(0, 1000);
    if (in.ConsumeIntegralInRange(0, 3) == 0) {
      expire(d, now);
      if (d.pending()) check(now < d.deadline());
      continue;
    }
    std::string bytes = in.ConsumeRandomLengthString(64);
    feed(d, bytes, now);
    if (!bytes.empty() && d.pending()) check(d.deadline() == now + InputDecoder::ESC_WAIT_MS);
  }

  // A lone Esc waits for its deadline, then is Esc.
  {
    InputDecoder e = d;
    feed(e, "\x1b", now);
    check(e.pending() && e.deadline() == now + InputDecoder::ESC_WAIT_MS);
    check(expire(e, e.deadline() - 1).empty() && e.pending());
    check(expire(e, e.deadline()) == std::vector<uint8_t>{27});
    check(!e.pending());
  }

  // After a pause, plain text is plain text; whatever the pause decided
  // comes out the same whether the host expired it or the next feed did.
  {
    InputDecoder implicit = d;
    uint64_t later = now + 100;
    std::vector<uint8_t> decided = expire(d, later);
    check(!d.pending());
    check(feed(d, "abc", later) == (std::vector<uint8_t>{97, 98, 99}));
    decided.insert(decided.end(), {97, 98, 99});
    check(feed(implicit, "abc", later) == decided);
  }
  return 0;
}
