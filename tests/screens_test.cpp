// What the program relies on in the two screen images.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "screens.h"

namespace {

using velkapp::APPANSI;
using velkapp::END;

// Checks two text-mode screen images that are compiled in as constant data, each 100 rows of 80
// two-byte cells, of which the first 25 rows make up the picture. Small readers turn a column and
// row into the character or attribute byte, and the tests compare those with fixed positions,
// glyphs and colours. The tests share no changing state, so they can run in any order. An edit to
// the artwork that moves a label, a blank area or a colour fails here.
static_assert(sizeof APPANSI == 16000 && sizeof END == 16000);

// Cells run row by row, character byte first, so column 28 of row 16 is at (16 * 80 + 28) * 2 =
// 2616 and its attribute at 2617. Nothing checks the range: column 80 reads column 0 of the next
// row.
unsigned char ch(const unsigned char* img, int col, int row) { return img[(row * 80 + col) * 2]; }
unsigned char attr(const unsigned char* img, int col, int row) { return img[(row * 80 + col) * 2 + 1]; }

// Both ends are included, so 0 to 79 gives 80 characters.
std::string text(const unsigned char* img, int row, int from, int to) {
  std::string s;
  for (int c = from; c <= to; ++c) s += static_cast<char>(ch(img, c, row));
  return s;
}

// Checks a text on the screen and the attribute of each letter by its place
// in its word (first, second, rest). word_gap blanks in a row part words; in
// a letter-spaced label fewer are only spacing.
void expect_word_colours(const unsigned char* img, int row, int from, const std::string& s,
                         size_t word_gap, const unsigned char by_place[3]) {
  // Counts the letters since the last word break; blanks inside a letter-spaced word leave it
  // alone.
  int place = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    int col = from + static_cast<int>(i);
    // A mismatch ends only this helper, and the calling test goes on with its next check.
    ASSERT_EQ(ch(img, col, row), static_cast<unsigned char>(s[i])) << "row " << row << " col " << col;
    if (s[i] == ' ') {
      // With a gap of 3, the first blank after "A n s i" sees three blanks and restarts the count,
      // while the single blanks between letters don't. The two blanks in "C  o  u" never match, so
      // the whole label counts as one word.
      if (s.compare(i, word_gap, std::string(word_gap, ' ')) == 0) place = 0;
      continue;
    }
    EXPECT_EQ(attr(img, col, row), by_place[place < 2 ? place : 2])
        << "row " << row << " col " << col << " '" << s[i] << "'";
    ++place;
  }
}

TEST(MenuScreen, MarkersAreDarkGreySquaresInColumn28) {
  for (int row : {16, 17, 18}) {
    EXPECT_EQ(ch(APPANSI, 28, row), 254) << row;
    EXPECT_EQ(attr(APPANSI, 28, row), 0x08) << row;
    EXPECT_EQ(ch(APPANSI, 29, row), ' ') << row;
  }
}

TEST(MenuScreen, LabelsInOrderArtistCourierDistroSite) {
  const unsigned char label_colours[3] = {0x0F, 0x07, 0x08};
  struct Label {
    int row, col;
    const char* text;
  };
  // row, first letter's column, the label as it stands on the screen
  const Label labels[] = {
      {16, 30, "A n s i   A r t i s t"},
      {17, 31, "C  o  u  r  i  e  r"},
      {18, 30, "D i s t r o   S i t e"},
  };
  for (const Label& l : labels) {
    std::string s = l.text;
    // Columns 30 to 50 hold the first label's 21 characters, which leaves 51 and 52 for the second
    // loop below.
    expect_word_colours(APPANSI, l.row, l.col, s, 3, label_colours);
    // Nothing else between the marker and the box's inner side.
    for (int c = 29; c < l.col; ++c) EXPECT_EQ(ch(APPANSI, c, l.row), ' ');
    for (int c = l.col + static_cast<int>(s.size()); c <= 52; ++c) EXPECT_EQ(ch(APPANSI, c, l.row), ' ');
  }
}

TEST(MenuScreen, TaglineBetweenItsSquares) {
  const unsigned char tagline_colours[3] = {0x08, 0x07, 0x0F};
  // A gap of 1 makes each blank a word break, so "Team?" runs 0x08, 0x07, then 0x0F for the rest.
  // The 36 characters fill columns 22 to 57, hence the blank checks at 21 and 58.
  expect_word_colours(APPANSI, 12, 22, "So You Are Looking To Join The Team?", 1, tagline_colours);
  const int cols[] = {18, 19, 20, 59, 60, 61};
  const unsigned char colours[] = {0x0F, 0x07, 0x08, 0x08, 0x07, 0x0F};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(ch(APPANSI, cols[i], 12), 254) << cols[i];
    EXPECT_EQ(attr(APPANSI, cols[i], 12), colours[i]) << cols[i];
  }
  EXPECT_EQ(ch(APPANSI, 21, 12), ' ');
  EXPECT_EQ(ch(APPANSI, 58, 12), ' ');
}

TEST(MenuScreen, LayoutOfFrameBoxAndBands) {
  for (int c = 9; c <= 70; ++c) EXPECT_NE(ch(APPANSI, c, 2), ' ') << "frame bar, col " << c;
  for (int c = 24; c <= 55; ++c) {
    EXPECT_EQ(ch(APPANSI, c, 14), 220) << c;
    EXPECT_EQ(attr(APPANSI, c, 14), 0x08) << c;
    EXPECT_EQ(ch(APPANSI, c, 20), 223) << c;
    EXPECT_EQ(attr(APPANSI, c, 20), 0x08) << c;
  }
  for (int row = 5; row <= 7; ++row)
    for (int c = 0; c < 80; c = c == 9 ? 70 : c + 1) {
      unsigned char g = ch(APPANSI, c, row);
      EXPECT_TRUE(g == 220 || g == 223) << "band, row " << row << " col " << c;
      // The loop jumps from column 9 to 70, so column 70 has no left neighbour within the band to
      // compare with.
      if (c > 0 && c != 70) {
        EXPECT_NE(g, ch(APPANSI, c - 1, row)) << "band alternates, col " << c;
      }
    }
  // Green shows only on row 17, in the ornaments beside the box.
  for (int row = 0; row < 25; ++row)
    for (int c = 0; c < 80; ++c) {
      unsigned char a = attr(APPANSI, c, row);
      if (a == 0x02 || a == 0x0A) {
        EXPECT_EQ(row, 17) << "col " << c;
        EXPECT_TRUE((c >= 3 && c <= 18) || (c >= 61 && c <= 76)) << "col " << c;
      }
    }
  EXPECT_EQ(text(APPANSI, 23, 0, 79), std::string(80, ' '));
  EXPECT_EQ(text(APPANSI, 24, 0, 79), std::string(80, ' '));
}

TEST(MenuScreen, OnlyTheDrawingCharactersAndTheListedColours) {
  const std::set<unsigned char> art = {176, 177, 178, 219, 220, 221, 222, 223, 254};
  const std::set<unsigned char> colours = {0x02, 0x07, 0x08, 0x0A, 0x0F, 0x78, 0x7F};
  for (int row = 0; row < 25; ++row)
    for (int c = 0; c < 80; ++c) {
      unsigned char g = ch(APPANSI, c, row);
      // Printable ASCII passes only on the tagline and label rows; a letter elsewhere fails.
      bool is_text = (row == 12 || (row >= 16 && row <= 18)) && g >= 32 && g < 127;
      EXPECT_TRUE(g == ' ' || is_text || art.count(g)) << "row " << row << " col " << c << ": " << int{g};
      EXPECT_TRUE(colours.count(attr(APPANSI, c, row))) << "row " << row << " col " << c;
    }
}

TEST(EndScreen, HeadingAndTextRows) {
  EXPECT_EQ(text(END, 0, 0, 5), "DONE! ");
  const unsigned char heading[] = {0x0F, 0x07, 0x08, 0x08, 0x08};
  for (int c = 0; c < 5; ++c) EXPECT_EQ(attr(END, c, 0), heading[c]) << c;
  for (int row : {3, 4, 5, 7, 9}) {
    EXPECT_NE(text(END, row, 0, 79), std::string(80, ' ')) << row;
    for (int c = 0; c < 80; ++c)
      if (ch(END, c, row) != ' ') {
        EXPECT_EQ(attr(END, c, row), 0x07) << "row " << row << " col " << c;
      }
  }
  // The number spans columns 22..55 and stands alone on its row.
  EXPECT_NE(ch(END, 22, 9), ' ');
  EXPECT_NE(ch(END, 55, 9), ' ');
  EXPECT_EQ(text(END, 9, 0, 21), std::string(22, ' '));
  EXPECT_EQ(text(END, 9, 56, 79), std::string(24, ' '));
  EXPECT_NE(text(END, 9, 22, 55).find("5 5 5"), std::string::npos);
}

TEST(EndScreen, BlankWhereTheMarqueeRunsAndEveryBlankDarkGrey) {
  for (int c = 24; c <= 53; ++c) EXPECT_EQ(ch(END, c, 13), ' ') << c;
  for (int row = 10; row < 25; ++row) EXPECT_EQ(text(END, row, 0, 79), std::string(80, ' ')) << row;
  // Together with the heading on row 0 and the text rows 3, 4, 5, 7 and 9, this accounts for all
  // rows above 10.
  for (int row : {1, 2, 6, 8}) EXPECT_EQ(text(END, row, 0, 79), std::string(80, ' ')) << row;
  for (int row = 0; row < 25; ++row)
    for (int c = 0; c < 80; ++c)
      if (ch(END, c, row) == ' ') {
        EXPECT_EQ(attr(END, c, row), 0x08) << "row " << row << " col " << c;
      }
}

TEST(ScreenImages, RowsBeyondTheScreenAndNoBlink) {
  struct Image {
    const unsigned char* bytes;
    unsigned char fill;
  };
  // image, attribute of the spaces in rows 25..99
  const Image images[] = {{APPANSI, 0x0F}, {END, 0x08}};
  for (const Image& img : images) {
    // Byte 4000 is 25 rows of 160 bytes, the first cell below the visible screen.
    for (int i = 4000; i < 16000; i += 2) {
      ASSERT_EQ(img.bytes[i], ' ') << "byte " << i;
      ASSERT_EQ(img.bytes[i + 1], img.fill) << "byte " << i + 1;
    }
    // Attributes sit at the odd offsets, and bit 7 is the one text mode can show as blinking.
    for (int i = 1; i < 16000; i += 2) ASSERT_EQ(img.bytes[i] & 0x80, 0) << "byte " << i;
  }
}

}  // namespace
