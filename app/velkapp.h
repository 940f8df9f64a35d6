// The program's own routines. Platform services are called as pc::...
#pragma once

namespace velkapp {

// The program: menu, forms, end screen.
int main();

// Cursor wrappers over the BIOS video service.
void locate(char x, char y);
void nocursor();
void yescursor();

// The end screen's wait for a key.
void anykey();

// Prompt reveal.
void fadein(const char* str);
int size(const char* str);

// The editors: one line, and the multi-line comments.
char input(char* str, short max);
char input2(char* str, short max);

// The three application forms.
void art();
void courier();
void dist();

}  // namespace velkapp
