/*
 * Fades the screen by rewriting the first 64 DAC registers. GetPalette(vpal) must run first; each
 * step then scales that saved copy, not the DAC's current values, so rounding losses don't add up.
 */
#include "fade.h"

#include "pc.h"

namespace velkapp {

RGBPAL vpal[64];

void SetAnalogHue(BYTE r, BYTE g, BYTE b, BYTE index) {
  pc::outp(0x3C8, index);
  pc::outpw(0x3C9, r);
  pc::outpw(0x3C9, g);
  pc::outpw(0x3C9, b);
}

void ReadAnalogHue(BYTE* r, BYTE* g, BYTE* b, BYTE index) {
  // Port 3C7h selects the register for reading, 3C8h for writing; red, green and blue then follow
  // in that order.
  pc::outp(0x3C7, index);
  *r = static_cast<BYTE>(pc::inpw(0x3C9) & 0xFF);
  *g = static_cast<BYTE>(pc::inpw(0x3C9) & 0xFF);
  *b = static_cast<BYTE>(pc::inpw(0x3C9) & 0xFF);
}

void GetPalette(RGBPAL* inpal) {
  for (int ctr = 0; ctr < 64; ++ctr)
    ReadAnalogHue(&inpal[ctr].red, &inpal[ctr].green, &inpal[ctr].blue, static_cast<BYTE>(ctr));
}

void SetPalette(RGBPAL* pal, BYTE graphics) {
  for (int ctr = 0; ctr < 64; ++ctr) {
    int index = ctr;
    // Text colours sit elsewhere in the DAC: 6 goes to register 20, 8..15 to 56..63.
    if (!graphics) {
      if (ctr > 7) index = ctr + 48;
      else if (ctr == 6) index = 20;
    }
    SetAnalogHue(pal[ctr].red, pal[ctr].green, pal[ctr].blue, static_cast<BYTE>(index));
  }
}

void SetIntensity(BYTE intensity) {
  for (int i = 0; i < 64; ++i) {
    auto scale = [intensity](BYTE c) {
      auto product = static_cast<short>(c * intensity);  // at most 63 * 63
      // Rounds down: 42 at intensity 31 gives 1302 / 63 = 20.
      return static_cast<BYTE>(product / 63);
    };
    SetAnalogHue(scale(vpal[i].red), scale(vpal[i].green), scale(vpal[i].blue),
                 static_cast<BYTE>(i));
  }
}

void FadeOut(BYTE dlyspd) {
  // Stops at 1, where a component of 63 is still 1 and smaller ones are 0.
  for (int ctr = 63; ctr >= 1; --ctr) {
    SetIntensity(static_cast<BYTE>(ctr));
    if (dlyspd) pc::delay(dlyspd);
  }
}

void FadeIn(BYTE dlyspd) {
  for (int ctr = 0; ctr <= 63; ++ctr) {
    SetIntensity(static_cast<BYTE>(ctr));
    if (dlyspd) pc::delay(dlyspd);
  }
}

}  // namespace velkapp
