// The two screen images: 100 rows of 80 cells each in the text video memory
// layout; only the first 4000 bytes (rows 0..24) are ever shown.
#pragma once

namespace velkapp {

extern const unsigned char APPANSI[16000];  // the menu screen
extern const unsigned char END[16000];      // the end screen

}  // namespace velkapp
