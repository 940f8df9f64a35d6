// Headless runs of the three forms in a scratch directory: the application
// file compared byte by byte with its layout, and the screen where it matters.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>
#include <string>
#include <vector>

#include "editor_keys.h"
#include "pc.h"
#include "scratch_dir.h"
#include "screen_dump.h"
#include "script_host.h"
#include "velkapp.h"

using namespace std::string_literals;
using namespace testing_support;
namespace fs = std::filesystem;

namespace {

pc::Video& video() { return pc::machine().video; }

// A form and the widths of its file's fields, in file order, the comment
// block last.
struct Form {
  const char* name;
  void (*run)();
  std::vector<size_t> widths;
  size_t answers() const { return widths.size() - 1; }
  size_t bytes() const { return std::accumulate(widths.begin(), widths.end(), size_t{0}); }
};

const Form ART{"art", velkapp::art, {16, 16, 77, 77, 77, 77, 77, 42, 58, 28, 67, 71, 74, 1920}};
const Form COURIER{"courier", velkapp::courier, {16, 16, 77, 77, 77, 77, 77, 42, 58, 67, 71, 74, 1920}};
const Form DIST{"dist", velkapp::dist, {16, 16, 77, 77, 77, 77, 77, 67, 71, 74, 42, 58, 1920}};
const Form* const FORMS[] = {&ART, &COURIER, &DIST};

// Ends keys with Enter unless they already end the field.
std::string field(const std::string& keys) {
  if (!keys.empty() && (keys.back() == '\r' || keys.back() == '\x1b')) return keys;
  return keys + ENTER;
}

// The keys of a whole run: the name, then each answer (questions beyond the
// list left with Enter), then the comments and Esc.
std::string run_keys(const Form& f, const std::string& name, std::vector<std::string> answers = {},
                     const std::string& comment = "") {
  answers.resize(f.answers());
  std::string keys = field(name);
  for (const std::string& a : answers) keys += field(a);
  return keys + comment + ESC;
}

// The file a run must leave: each field's bytes, zero-filled to its width.
std::string layout(const Form& f, std::vector<std::string> fields = {}) {
  fields.resize(f.widths.size());
  std::string file;
  for (size_t i = 0; i < fields.size(); ++i) {
    EXPECT_LE(fields[i].size(), f.widths[i]) << "field " << i + 1;
    file += fields[i] + std::string(f.widths[i] - fields[i].size(), '\0');
  }
  return file;
}

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Compares a file with the bytes it must hold, naming the first difference.
::testing::AssertionResult holds(const fs::path& p, const std::string& want) {
  std::string got = slurp(p);
  if (got == want) return ::testing::AssertionSuccess();
  size_t at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
  auto byte = [](const std::string& s, size_t i) {
    return i < s.size() ? std::to_string(static_cast<unsigned char>(s[i])) : "end of file";
  };
  return ::testing::AssertionFailure()
         << p << ": " << got.size() << " bytes, want " << want.size() << "; first difference at "
         << at << ": " << byte(got, at) << ", want " << byte(want, at);
}

// The 25 rows as text without trailing blanks, for whole-screen comparisons.
std::vector<std::string> screen() {
  std::vector<std::string> rows;
  for (int r = 0; r < pc::ROWS; ++r) {
    std::string s = row_text(video(), r);
    s.erase(s.find_last_not_of(' ') + 1);
    rows.push_back(s);
  }
  return rows;
}

// Each test runs in a fresh scratch directory.
class Forms : public ::testing::Test {
 protected:
  std::vector<fs::path> files() const {
    std::vector<fs::path> names;
    for (const auto& e : fs::directory_iterator(scratch.path())) names.push_back(e.path().filename());
    return names;
  }
  // Runs a form whose script runs out while it waits for a key; the screen
  // and the file are then as the applicant would see them at that moment.
  void run_until_waiting(const Form& f) {
    EXPECT_THROW(f.run(), pc::ScriptExhausted);
  }

  ScratchDir scratch;
  pc::ScriptHost host;
};

TEST_F(Forms, EmptyRunsGiveAllZeroFilesOfTheFullSize) {
  for (const Form* f : FORMS) {
    SCOPED_TRACE(f->name);
    host.text(run_keys(*f, f->name));
    f->run();
    EXPECT_TRUE(host.exhausted());
    std::string file = slurp(f->name);
    EXPECT_EQ(file.size(), f == &ART ? 2677u : 2649u);
    EXPECT_EQ(file, std::string(f->bytes(), '\0'));
  }
}

TEST_F(Forms, FullWidthAnswersFillEveryFieldToTheByte) {
  for (const Form* f : FORMS) {
    SCOPED_TRACE(f->name);
    std::vector<std::string> full, typed;
    for (size_t i = 0; i < f->widths.size(); ++i) {
      full.emplace_back(f->widths[i], static_cast<char>('A' + i));
      typed.push_back(full.back() + "!!");  // past the width: dropped
    }
    std::string comment = typed.back();
    typed.pop_back();
    host.text(run_keys(*f, f->name, typed, comment));
    f->run();
    EXPECT_TRUE(host.exhausted());
    EXPECT_TRUE(holds(f->name, layout(*f, full)));
  }
}

TEST_F(Forms, EditedAnswersReachTheFileAsTheEditorLeftThem) {
  host.text(run_keys(COURIER, "c.app",
                     {"abc" + BS + ESC,                        // a space where c was
                      "hello" + HOME + RIGHT + RIGHT + ENTER,  // a 0 before "lo"
                      "ab" + RIGHT + RIGHT + "c",              // a gap of two 0 bytes
                      "xyz" + ESC,                             // Esc ends this answer only
                      UP + "i"},                               // Up types H
                     "line one" + ENTER + "line two" + ENTER + ENTER + "end"));
  velkapp::courier();
  EXPECT_TRUE(host.exhausted());
  EXPECT_TRUE(holds("c.app", layout(COURIER, {"ab ", "he\0lo"s, "ab\0\0c"s, "xyz", "Hi", "", "",
                                             "", "", "", "", "",
                                             "line one\r\nline two\r\n\r\nend"})));
}

TEST_F(Forms, AnExistingFileIsCutToLengthZero) {
  std::ofstream("old.app") << std::string(5000, 'x');
  host.text(run_keys(DIST, "old.app"));
  velkapp::dist();
  EXPECT_TRUE(holds("old.app", layout(DIST)));
  host.text(run_keys(DIST, "old.app", {"Joe"}));
  velkapp::dist();
  EXPECT_TRUE(holds("old.app", layout(DIST, {"Joe"})));
}

TEST_F(Forms, AnEmptyNameIsRefusedAndCapitalAAborts) {
  host.text(ENTER + "A");
  velkapp::art();
  EXPECT_TRUE(host.exhausted());
  std::vector<std::string> rows(25);
  rows[0] = "Application Output Filename:";
  rows[1] = "Error opening ...";  // nothing between the word and the dots
  rows[2] = "(A)bort or (R)etry";
  EXPECT_EQ(screen(), rows);
  EXPECT_EQ(row_attrs(video(), 1, 0, 1), "0707");  // the editor's default colour
  EXPECT_TRUE(files().empty());
}

// Every key but A and a retries, and an extended key counts twice: its 0 and
// then its scan code, read by the same question while the open keeps failing.
TEST_F(Forms, EachRetryThatFailsAddsTheTwoLinesAgain) {
  host.text("nodir/x" + ENTER + "r" + UP + "a");
  velkapp::courier();
  EXPECT_TRUE(host.exhausted());
  std::vector<std::string> rows(25);
  rows[0] = "Application Output Filename: nodir/x";
  for (int i = 0; i < 4; ++i) {
    rows[1 + 2 * i] = "Error opening nodir/x...";
    rows[2 + 2 * i] = "(A)bort or (R)etry";
  }
  EXPECT_EQ(screen(), rows);
  EXPECT_TRUE(files().empty());
}

// The open fails until the directory appears, made while the second question
// waits; the retry key is then an extended one, whose scan code (72, H)
// becomes the first key of the handle.
TEST_F(Forms, ARetryThatSucceedsGoesOnWithTheForm) {
  host.text("sub/x" + ENTER);
  host.at(1000).text("r");
  host.at(2000).text(run_keys(DIST, "", {UP + "ank"}).substr(1));  // less the name's Enter
  host.on_present = [](const pc::Machine&) {
    int asked = 0;
    for (const std::string& row : screen()) asked += row == "(A)bort or (R)etry";
    if (asked == 2) fs::create_directory("sub");
  };
  velkapp::dist();
  EXPECT_TRUE(host.exhausted());
  EXPECT_TRUE(holds("sub/x", layout(DIST, {"Hank"})));
}

TEST_F(Forms, ATwelveCharacterNameLeftWithEscIsUsedWhole) {
  host.text(run_keys(COURIER, "abcdefghijklm" + ESC));
  velkapp::courier();
  EXPECT_EQ(files(), std::vector<fs::path>{"abcdefghijkl"});
  EXPECT_TRUE(holds("abcdefghijkl", layout(COURIER)));
}

TEST_F(Forms, ANameTypedWithEAcuteNamesAUtf8File) {
  host.text(run_keys(ART, "caf\x82"));  // code page 437 e-acute
  velkapp::art();
  EXPECT_EQ(files(), std::vector<fs::path>{"caf\xC3\xA9"});
  EXPECT_EQ(slurp("caf\xC3\xA9").size(), 2677u);
}

// art needs 26 rows up to "NUP: ": the screen scrolls by one as it is reached.
TEST_F(Forms, ArtScrollsOneRowAsNupIsReached) {
  std::string keys = run_keys(ART, "a.app", {"Joe"});
  host.text(keys.substr(0, keys.find("Joe") + 3 + 12));  // through Enter on "Number: "
  run_until_waiting(ART);
  EXPECT_EQ(screen(), (std::vector<std::string>{
                          "", "Handle: Joe", "", "Real Name:", "", "Boards you call:", "1", "2",
                          "3", "", "Group Affiliations:", "1", "2", "",
                          "What do you do? [ANSI/VGA/LIT/MODS]:", "", "Years of Experience:", "",
                          "How much ANSI/VGA/LIT/MODS can you make per month:", "",
                          "Board Name:", "", "Number:", "", "NUP:"}));
  EXPECT_EQ(row_attrs(video(), 24, 0, 4), "0F0F0F0F0F");
  EXPECT_EQ(video().col, 5);
  EXPECT_EQ(video().row, 24);
}

// courier and dist need 24 rows up to their last prompt: no scroll.
TEST_F(Forms, CourierAndDistFitTheirPromptsOnTheScreen) {
  struct Case {
    const Form* form;
    std::vector<std::string> rows;  // from row 15 on, when the last prompt waits
    int col;                        // of the cursor, behind the last prompt
  };
  const Case cases[] = {
      {&COURIER, {"Are you willing to call all over the US:", "", "Speed of Modem:", "", "Board Name:", "",
                  "Number:", "", "NUP:", ""}, 5},
      {&DIST, {"Board Name:", "", "Number:", "", "NUP:", "", "Percentage of Long Distance Users:", "",
               "SysOp/CoSysOp Names:", ""}, 21},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form->name);
    host.text("f.app" + ENTER + std::string(11, '\r'));  // all but the last answer
    run_until_waiting(*c.form);
    std::vector<std::string> rows = {"Application Output Filename: f.app", "", "Handle:", "", "Real Name:",
                                     "", "Boards you call:", "1", "2", "3", "", "Group Affiliations:", "1",
                                     "2", ""};
    rows.insert(rows.end(), c.rows.begin(), c.rows.end());
    EXPECT_EQ(screen(), rows);
    EXPECT_EQ(video().row, 23);
    EXPECT_EQ(video().col, c.col);
  }
}

TEST_F(Forms, CourierFullWidthAnswerWrapsOntoTheNextRow) {
  host.text("c.app" + ENTER + std::string(7, '\r') + std::string(42, 'y') + ENTER +
            std::string(3, '\r'));
  run_until_waiting(COURIER);
  std::vector<std::string> rows = screen();
  EXPECT_EQ(rows[15], "Are you willing to call all over the US: " + std::string(39, 'y'));
  EXPECT_EQ(rows[16], "yyy");
  EXPECT_EQ(rows[18], "Speed of Modem:");
  EXPECT_EQ(rows[24], "NUP:");
  EXPECT_EQ(rows[0], "Application Output Filename: c.app");  // no scroll yet
}

// Every answer is flushed as it is written: a run cut short while "NUP: "
// waits has all twelve earlier answers on disk, with the file still open.
TEST_F(Forms, AnswersAreOnDiskAsSoonAsTheyAreGiven) {
  std::string keys = run_keys(ART, "a.app", {"Joe", "Joe Bloggs"});
  host.text(keys.substr(0, keys.size() - 2));  // stop before NUP's Enter and the comment's Esc
  run_until_waiting(ART);
  std::string want = layout(ART, {"Joe", "Joe Bloggs"});
  EXPECT_TRUE(holds("a.app", want.substr(0, 683)));
}

TEST_F(Forms, AFailedWriteIsShownAndEndsTheForm) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  host.text("/dev/full" + ENTER + "Joe" + ENTER + UP + "Real");
  velkapp::art();
  EXPECT_EQ(host.keys_left() + pc::machine().keyboard.bytes.size(), 4u)
      << "one key, the whole of Up, read after the message";
  std::vector<std::string> rows(25);
  rows[0] = "Application Output Filename: /dev/full";
  rows[2] = "Handle: Joe";
  rows[3] = "Error writing /dev/full... the application is incomplete.";
  rows[4] = "Press any key to continue.";
  EXPECT_EQ(screen(), rows);
  EXPECT_EQ(row_attrs(video(), 3, 0, 1), "0707");
}

// The fd under the open file is swapped for /dev/full while "Real Name: " is
// asked: the handle stays on disk, the message follows that answer, and
// nothing more is asked.
TEST_F(Forms, AWriteThatFailsMidFormKeepsTheEarlierAnswers) {
  if (!fs::exists("/dev/full") || !fs::exists("/proc/self/fd")) GTEST_SKIP() << "Linux only";
  host.text("m.app" + ENTER + "Joe" + ENTER);
  host.at(1000).text("Joe Bloggs" + ENTER + "x");
  host.on_present = [this](const pc::Machine&) {
    if (screen()[4] != "Real Name:") return;
    fs::path target = fs::absolute("m.app");
    for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
      std::error_code ec;
      if (fs::read_symlink(e.path(), ec) != target) continue;
      int full = open("/dev/full", O_WRONLY);
      ASSERT_GE(full, 0);
      dup2(full, std::stoi(e.path().filename().string()));
      close(full);
      host.on_present = nullptr;
      return;
    }
  };
  velkapp::art();
  EXPECT_TRUE(host.exhausted());
  EXPECT_TRUE(holds("m.app", layout(ART, {"Joe"}).substr(0, 16)));
  std::vector<std::string> rows = screen();
  EXPECT_EQ(rows[4], "Real Name: Joe Bloggs");
  EXPECT_EQ(rows[5], "Error writing m.app... the application is incomplete.");
  EXPECT_EQ(rows[6], "Press any key to continue.");
  EXPECT_EQ(rows[7], "");
}

}  // namespace
