// screengen: turns a screen drawn as text into a 16000-byte image array.
//
//   screengen NAME layers.txt out.cpp
//
// The layers file (see appansi.txt for a worked example):
//   # ...                 comment, anywhere
//   colour C HH [words]   colour code C (one printable ASCII character) stands
//                         for attribute HH (two hex digits, bit 7 clear)
//   fill HH               rows 25..99 are spaces in attribute HH
//   glyphs                then 25 rows of  |<80 characters>|  in UTF-8, each a
//                         code page 437 glyph (no control characters)
//   colours               then 25 rows of  |<80 colour codes>|
// The bars keep trailing blanks visible and safe from editors that trim them.
// Any deviation stops the build with the file and line at fault.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cp437.h"

namespace {

constexpr int COLS = 80, SHOWN_ROWS = 25, ROWS = 100;
constexpr int IMAGE_BYTES = ROWS * COLS * 2;

std::string source_name;

[[noreturn]] void fail(int line, const std::string& why) {
  std::fprintf(stderr, "%s:%d: error: %s\n", source_name.c_str(), line, why.c_str());
  std::exit(1);
}

// Decodes UTF-8 strictly; a malformed sequence fails.
std::vector<char32_t> decode_utf8(const std::string& s, int line) {
  std::vector<char32_t> out;
  for (size_t i = 0; i < s.size();) {
    auto b = static_cast<unsigned char>(s[i]);
    int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0 || i + static_cast<size_t>(extra) >= s.size()) fail(line, "malformed UTF-8");
    char32_t cp = extra == 0 ? b : b & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
      auto c = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
      if ((c & 0xC0) != 0x80) fail(line, "malformed UTF-8");
      cp = (cp << 6) | (c & 0x3F);
    }
    constexpr char32_t least[] = {0, 0x80, 0x800, 0x10000};  // shortest form for each length
    if (cp < least[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) fail(line, "malformed UTF-8");
    out.push_back(cp);
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}

int parse_attribute(const std::string& hex, int line) {
  if (hex.size() != 2 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    fail(line, "attribute '" + hex + "' is not two hex digits");
  int value = std::stoi(hex, nullptr, 16);
  if (value & 0x80) fail(line, "attribute " + hex + " sets bit 7 (blink)");
  return value;
}

// The part between the bars, which must hold exactly 80 cells.
std::vector<char32_t> framed_row(const std::string& text, int line, const char* layer) {
  std::vector<char32_t> cps = decode_utf8(text, line);
  if (cps.size() < 2 || cps.front() != U'|' || cps.back() != U'|')
    fail(line, std::string(layer) + " row must be written as |...|");
  if (cps.size() - 2 != COLS)
    fail(line, std::string(layer) + " row is " + std::to_string(cps.size() - 2) +
                   " cells wide, not 80");
  return {cps.begin() + 1, cps.end() - 1};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: screengen NAME layers.txt out.cpp\n");
    return 2;
  }
  const std::string name = argv[1];
  source_name = argv[2];
  std::ifstream in(source_name);
  if (!in) fail(0, "cannot open");

  std::map<char, int> legend;
  int fill = -1;
  std::vector<std::vector<char32_t>> glyph_rows, colour_rows;
  std::vector<int> glyph_lines, colour_lines;
  enum { head, glyphs, colours } section = head;

  std::string text;
  int line = 0;
  while (std::getline(in, text)) {
    ++line;
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (text.empty() || text[0] == '#') continue;
    if (text[0] == '|') {
      if (section == glyphs) {
        if (glyph_rows.size() == SHOWN_ROWS) fail(line, "more than 25 glyph rows");
        glyph_rows.push_back(framed_row(text, line, "glyph"));
        glyph_lines.push_back(line);
      } else if (section == colours) {
        if (colour_rows.size() == SHOWN_ROWS) fail(line, "more than 25 colour rows");
        colour_rows.push_back(framed_row(text, line, "colour"));
        colour_lines.push_back(line);
      } else {
        fail(line, "row outside a glyphs or colours section");
      }
      continue;
    }
    std::istringstream words(text);
    std::string word;
    words >> word;
    if (word == "colour") {
      std::string code, hex;  // the rest of the line describes the colour
      words >> code >> hex;
      if (code.size() != 1 || code[0] <= ' ' || code[0] > '~' || code[0] == '|')
        fail(line, "colour code must be one printable character other than '|'");
      if (legend.count(code[0])) fail(line, "colour code '" + code + "' defined twice");
      legend[code[0]] = parse_attribute(hex, line);
    } else if (word == "fill") {
      std::string hex;
      words >> hex;
      fill = parse_attribute(hex, line);
    } else if (word == "glyphs") {
      if (!glyph_rows.empty()) fail(line, "second glyphs section");
      section = glyphs;
    } else if (word == "colours") {
      if (!colour_rows.empty()) fail(line, "second colours section");
      section = colours;
    } else {
      fail(line, "unknown directive '" + word + "'");
    }
  }
  if (glyph_rows.size() != SHOWN_ROWS)
    fail(line, "glyph layer has " + std::to_string(glyph_rows.size()) + " rows, not 25");
  if (colour_rows.size() != SHOWN_ROWS)
    fail(line, "colour layer has " + std::to_string(colour_rows.size()) + " rows, not 25");
  if (fill < 0) fail(line, "no fill attribute for rows 25..99");

  std::vector<unsigned char> image(IMAGE_BYTES);
  for (int r = 0; r < ROWS; ++r) {
    for (int c = 0; c < COLS; ++c) {
      size_t at = static_cast<size_t>((r * COLS + c) * 2);
      if (r >= SHOWN_ROWS) {
        image[at] = ' ';
        image[at + 1] = static_cast<unsigned char>(fill);
        continue;
      }
      char32_t cp = glyph_rows[r][c];
      int byte = cp < 0x20 || cp == 0x7F ? -1 : pc::unicode_to_cp437(cp);
      if (byte < 0) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(cp));
        fail(glyph_lines[r], "column " + std::to_string(c) + ": " + hex + " is no code page 437 glyph");
      }
      char32_t code = colour_rows[r][c];
      auto found = code < 0x80 ? legend.find(static_cast<char>(code)) : legend.end();
      if (found == legend.end())
        fail(colour_lines[r], "column " + std::to_string(c) + ": unknown colour code");
      image[at] = static_cast<unsigned char>(byte);
      image[at + 1] = static_cast<unsigned char>(found->second);
    }
  }

  std::ofstream out(argv[3], std::ios::binary);
  out << "// Generated by screengen from " << source_name << "; edit that file instead.\n"
      << "#include \"screens.h\"\n\nnamespace velkapp {\n\nconst unsigned char " << name << "["
      << IMAGE_BYTES << "] = {\n";
  for (int i = 0; i < IMAGE_BYTES; ++i) {
    out << static_cast<int>(image[static_cast<size_t>(i)]) << (i + 1 < IMAGE_BYTES ? "," : "");
    if (i % 32 == 31) out << "\n";
  }
  out << "};\n\n}  // namespace velkapp\n";
  out.close();
  if (!out) {
    std::fprintf(stderr, "screengen: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
