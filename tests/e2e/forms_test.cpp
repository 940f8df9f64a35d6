// The three forms filled in a real terminal as a person fills them: from the
// menu, through every question, to the file on disk and the menu again; and
// the file names that will not open or will not take the answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "form_run.h"
#include "tmux_session.h"

namespace {

using e2e::TmuxSession;
using e2e::expect_field;
using e2e::prompt_ready;

struct Answer {
  std::string prompt;
  size_t width;
  std::string typed;      // may run past the width: the rest is dropped
  const char* end_key;    // "Enter" or "Escape"
};

// The answers every form asks first, as one applicant gives them.
//   prompt           width  typed                                   end
const std::vector<Answer> common_answers = {
    {"Handle: ",        16, "Razor Blade",                           "Enter"},
    {"Real Name: ",     16, "Jonathan Q Smith",                      "Enter"},   // full
    {"1 ",              77, "The Underground BBS (313) 555-0199",    "Enter"},
    {"2 ",              77, "Phantom Lair",                          "Escape"},
    {"3 ",              77, "",                                      "Enter"},   // empty
    {"1 ",              77, "none yet",                              "Enter"},
    {"2 ",              77, "",                                      "Escape"},  // empty
};

struct FormCase {
  const char* name;
  std::vector<std::string> menu_keys;  // to reach the entry from the first
  int menu_row;                        // of the entry and its marker
  const char* typed_name;              // left with Esc when longer than 12
  const char* file;                    // the name the file gets
  std::vector<Answer> own;             // the form's own questions, in order
  size_t size;                         // of the application file
  int handle_row;                      // rows of "Handle: " and of the last prompt
  int last_row;                        // when the last prompt is shown
};

// 26 rows from the file name to "NUP: ": art's screen scrolls by one.
const FormCase art_case = {
    "art", {"Down", "Up"}, 16, "razor.art", "razor.art",
    {
        //  prompt                                                 width  typed  end
        {"What do you do? [ANSI/VGA/LIT/MODS]: ",                     42, "ANSI and VGA", "Enter"},
        {"Years of Experience: ",                                     58, "six, since my first 2400 baud modem in 1989; ANSI since 1990", "Enter"},
        {"How much ANSI/VGA/LIT/MODS can you make per month: ",       28, "four ANSIs and one VGA piece", "Enter"},  // full
        {"Board Name: ",                                              67, "", "Enter"},
        {"Number: ",                                                  71, "", "Escape"},
        {"NUP: ",                                                     74, "letmein", "Enter"},
    },
    2677, 1, 24};

// The full width-42 answer wraps three bytes onto the next row: 25 rows.
const FormCase courier_case = {
    "courier", {"Down"}, 17, "razor.cou", "razor.cou",
    {
        //  prompt                                        width  typed  end
        {"Are you willing to call all over the US: ",       42, "Yes, anywhere in the US, any hour of night", "Enter"},  // full
        {"Speed of Modem: ",                                58, "14400 v.32bis", "Enter"},
        {"Board Name: ",                                    67, "The Underground", "Enter"},
        {"Number: ",                                        71, "(313) 555-0199", "Enter"},
        {"NUP: ",                                           74, "", "Enter"},
    },
    2649, 2, 24};

const FormCase dist_case = {
    "dist", {"Up"}, 18, "razor-dist.app", "razor-dist.a",
    {
        //  prompt                                   width  typed  end
        {"Board Name: ",                               67, "The Underground", "Enter"},
        {"Number: ",                                   71, "(313) 555-0199", "Enter"},
        {"NUP: ",                                      74, "join", "Escape"},
        {"Percentage of Long Distance Users: ",        42, "about 60%", "Enter"},
        {"SysOp/CoSysOp Names: ",                      58, "Razor Blade / Night Owl / and a third one whose name runs far past", "Enter"},
    },
    2649, 2, 23};

const std::vector<std::string> comment_lines = {
    "Hi staff,", "I have called boards since 1989 and would like to help.", "", "Thanks!"};

void PrintTo(const FormCase& c, std::ostream* os) { *os << c.name; }

class FilledForm : public testing::TestWithParam<FormCase> {};

TEST_P(FilledForm, FromTheMenuToTheFileAndBack) {
  const FormCase& form = GetParam();
  std::vector<Answer> answers = common_answers;
  answers.insert(answers.end(), form.own.begin(), form.own.end());

  TmuxSession t("", {"COLORTERM=truecolor"});
  ASSERT_TRUE(e2e::menu_shows_selection(t, 16)) << t.screen();
  for (const std::string& k : form.menu_keys) t.keys({k});
  ASSERT_TRUE(e2e::menu_shows_selection(t, form.menu_row)) << t.screen();
  t.keys({"Enter"});

  ASSERT_TRUE(prompt_ready(t, "Application Output Filename: ")) << t.screen();
  t.text(form.typed_name);
  t.keys({std::string(form.typed_name).size() > 12 ? "Escape" : "Enter"});

  for (size_t i = 0; i < answers.size(); ++i) {
    const Answer& a = answers[i];
    SCOPED_TRACE(a.prompt);
    ASSERT_TRUE(prompt_ready(t, a.prompt)) << t.screen();
    if (i + 1 == answers.size()) {
      EXPECT_EQ(t.cursor().second, form.last_row) << t.screen();
      EXPECT_EQ(t.row(form.handle_row), "Handle: Razor Blade") << t.screen();
      // Prompts in white, answers in the default colour the editor resets to.
      std::string colours = t.screen_with_colours();
      EXPECT_EQ(e2e::foreground_at(colours, form.handle_row, 0), e2e::WHITE);
      EXPECT_EQ(e2e::foreground_at(colours, form.handle_row, 8), "170;170;170");
      EXPECT_TRUE(e2e::cursor_shown(t));
      if (form.name == std::string("courier")) {
        EXPECT_EQ(t.row(15), "Are you willing to call all over the US: Yes, anywhere in the US, any hour of ni");
        EXPECT_EQ(t.row(16), "ght") << "the full answer's tail wraps to the next row";
      }
    }
    if (!a.typed.empty()) t.text(a.typed);
    t.keys({a.end_key});
  }
  ASSERT_TRUE(prompt_ready(t, "Comments to the Staff: ")) << t.screen();
  EXPECT_EQ(t.cursor().second, 0);
  for (size_t i = 0; i < comment_lines.size(); ++i) {
    if (i > 0) t.keys({"Enter"});
    if (!comment_lines[i].empty()) t.text(comment_lines[i]);
  }
  ASSERT_TRUE(e2e::eventually([&] { return t.row(3) == comment_lines[3]; })) << t.screen();
  EXPECT_EQ(t.row(0), "Comments to the Staff: " + comment_lines[0]);
  EXPECT_EQ(t.row(1), comment_lines[1]);
  EXPECT_EQ(t.row(2), "");
  t.keys({"Escape"});

  // Back on the menu with the same entry lit; the file is closed and whole.
  ASSERT_TRUE(e2e::menu_shows_selection(t, form.menu_row)) << t.screen_with_colours();
  EXPECT_FALSE(e2e::cursor_shown(t)) << "hidden again on the menu";
  std::string f = e2e::file_bytes(t, form.file);
  ASSERT_EQ(f.size(), form.size);
  size_t offset = 0;
  for (const Answer& a : answers) {
    expect_field(f, offset, a.width, a.typed.substr(0, std::min(a.typed.size(), a.width)), a.prompt);
    offset += a.width;
  }
  std::string comment;
  for (size_t i = 0; i < comment_lines.size(); ++i) comment += (i > 0 ? "\r\n" : "") + comment_lines[i];
  expect_field(f, offset, 1920, comment, "Comments to the Staff: ");
  EXPECT_EQ(offset + 1920, form.size);

  e2e::leave_program(t);
}

INSTANTIATE_TEST_SUITE_P(FormRuns, FilledForm, testing::Values(art_case, courier_case, dist_case),
                         [](const testing::TestParamInfo<FormCase>& p) { return std::string(p.param.name); });

// Starts the program and chooses the entry `keys` lead to.
void open_form(const TmuxSession& t, std::initializer_list<std::string> keys, int row) {
  ASSERT_TRUE(e2e::menu_shows_selection(t, 16)) << t.screen();
  for (const std::string& k : keys) t.keys({k});
  ASSERT_TRUE(e2e::menu_shows_selection(t, row)) << t.screen();
  t.keys({"Enter"});
  ASSERT_TRUE(prompt_ready(t, "Application Output Filename: ")) << t.screen();
}

size_t count(const std::string& s, const std::string& needle) {
  size_t n = 0;
  for (size_t i = s.find(needle); i != std::string::npos; i = s.find(needle, i + 1)) ++n;
  return n;
}

TEST(FormRuns, ARefusedNameAsksAgainUntilAborted) {
  TmuxSession t("", {"COLORTERM=truecolor"});
  open_form(t, {"Down"}, 17);
  t.text("nodir/x");
  t.keys({"Enter"});
  ASSERT_TRUE(t.wait_for_text("(A)bort or (R)etry")) << t.screen();
  EXPECT_EQ(t.row(1), "Error opening nodir/x...");
  EXPECT_EQ(t.row(2), "(A)bort or (R)etry");

  t.keys({"r"});  // the same name again: the same two lines below
  ASSERT_TRUE(e2e::eventually([&] { return count(t.screen(), "(A)bort or (R)etry") == 2; })) << t.screen();
  EXPECT_EQ(t.row(3), "Error opening nodir/x...");

  t.keys({"a"});
  ASSERT_TRUE(e2e::menu_shows_selection(t, 17)) << t.screen_with_colours();
  EXPECT_FALSE(e2e::fs::exists(t.dir() / "nodir"));
  e2e::leave_program(t);
}

TEST(FormRuns, ARetryOpensOnceTheNameWorksAndEmptyAnswersGiveZeroBytes) {
  TmuxSession t("", {"COLORTERM=truecolor"});
  open_form(t, {}, 16);
  t.text("nodir/x");
  t.keys({"Enter"});
  ASSERT_TRUE(t.wait_for_text("(A)bort or (R)etry")) << t.screen();
  e2e::fs::create_directory(t.dir() / "nodir");
  t.keys({"R"});
  ASSERT_TRUE(prompt_ready(t, "Handle: ")) << t.screen();
  EXPECT_EQ(t.cursor().second, 4) << "two rows of question, then the first prompt";

  // Every answer and the comments left at once.
  std::vector<std::string> prompts;
  for (const Answer& a : common_answers) prompts.push_back(a.prompt);
  for (const Answer& a : art_case.own) prompts.push_back(a.prompt);
  for (const std::string& p : prompts) {
    ASSERT_TRUE(prompt_ready(t, p)) << p << "\n" << t.screen();
    t.keys({"Enter"});
  }
  ASSERT_TRUE(prompt_ready(t, "Comments to the Staff: ")) << t.screen();
  t.keys({"Escape"});
  ASSERT_TRUE(e2e::menu_shows_selection(t, 16)) << t.screen_with_colours();
  std::string f = e2e::file_bytes(t, "nodir/x");
  EXPECT_EQ(f, std::string(2677, '\0'));
  e2e::leave_program(t);
}

TEST(FormRuns, AFileThatTakesNoBytesIsReportedAndTheMenuComesBack) {
  TmuxSession t("", {"COLORTERM=truecolor"});
  open_form(t, {"Up"}, 18);
  t.text("/dev/full");
  t.keys({"Enter"});
  ASSERT_TRUE(prompt_ready(t, "Handle: ")) << t.screen();
  t.text("Razor Blade");
  t.keys({"Enter"});
  ASSERT_TRUE(t.wait_for_text("Press any key to continue.")) << t.screen();
  EXPECT_EQ(t.row(3), "Error writing /dev/full... the application is incomplete.");
  EXPECT_EQ(t.screen().find("Real Name: "), std::string::npos) << "nothing more is asked";
  t.keys({"Space"});
  ASSERT_TRUE(e2e::menu_shows_selection(t, 18)) << t.screen_with_colours();
  e2e::leave_program(t);
}

}  // namespace
