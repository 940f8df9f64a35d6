// The palette module: fades the whole text screen by rescaling the VGA DAC.
#pragma once

namespace velkapp {

typedef unsigned char BYTE;

struct RGBPAL {
  BYTE red, green, blue;
};

// The saved palette every fade step scales: zero until GetPalette(vpal).
extern RGBPAL vpal[64];

void SetAnalogHue(BYTE r, BYTE g, BYTE b, BYTE index);
void ReadAnalogHue(BYTE* r, BYTE* g, BYTE* b, BYTE index);
void GetPalette(RGBPAL* inpal);
void SetPalette(RGBPAL* pal, BYTE graphics);
void SetIntensity(BYTE intensity);
void FadeOut(BYTE dlyspd);
void FadeIn(BYTE dlyspd);

}  // namespace velkapp
