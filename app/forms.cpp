// The three application forms. Each asks for a file name, opens the file
// (abort or retry while it will not open), reveals its questions one by one,
// writes every answer at its fixed width as soon as it is given, then takes
// the comments on a cleared screen, writes them and closes the file. The
// forms differ only in their question lists, so one routine runs them all.
#include <cstdio>
#include <span>

#include "pc.h"
#include "velkapp.h"

namespace velkapp {
namespace {

// One step of a question list. A heading has width 0: its text is revealed
// and takes no answer.
struct Step {
  const char* text;   // revealed with fadein
  short width;        // bytes of the answer field in the file; 0: a heading
  const char* after;  // separator printed after the step
};

// The first nine steps of every form.
//   text                      width  after
const Step common_steps[] = {
    {"Handle: ",              16, "\n\n"},
    {"Real Name: ",           16, "\n\n"},
    {"Boards you call: ",      0, "\n"},
    {"1 ",                    77, "\n"},
    {"2 ",                    77, "\n"},
    {"3 ",                    77, "\n\n"},
    {"Group Affiliations:",    0, "\n"},
    {"1 ",                    77, "\n"},
    {"2 ",                    77, "\n\n"},
};

//   text                                                    width  after
const Step art_steps[] = {
    {"What do you do? [ANSI/VGA/LIT/MODS]: ",                   42, "\n\n"},
    {"Years of Experience: ",                                   58, "\n\n"},
    {"How much ANSI/VGA/LIT/MODS can you make per month: ",     28, "\n\n"},
    {"Board Name: ",                                            67, "\n\n"},
    {"Number: ",                                                71, "\n\n"},
    {"NUP: ",                                                   74, ""},
};

// The widths are those of the file's fields, not fitted to the row: a full
// answer to the first question wraps its last three bytes onto the next row.
//   text                                          width  after
const Step courier_steps[] = {
    {"Are you willing to call all over the US: ",   42, "\n\n"},
    {"Speed of Modem: ",                            58, "\n\n"},
    {"Board Name: ",                                67, "\n\n"},
    {"Number: ",                                    71, "\n\n"},
    {"NUP: ",                                       74, ""},
};

//   text                                    width  after
const Step dist_steps[] = {
    {"Board Name: ",                          67, "\n\n"},
    {"Number: ",                              71, "\n\n"},
    {"NUP: ",                                 74, "\n\n"},
    {"Percentage of Long Distance Users: ",   42, "\n\n"},
    {"SysOp/CoSysOp Names: ",                 58, "\n\n"},
};

constexpr short COMMENT_BYTES = 1920;

// Appends one answer field and pushes it out to the file system at once, so
// a run that is cut short still leaves every answer given so far on disk.
bool save(std::FILE* fp, const char* blah, short width) {
  return std::fwrite(blah, static_cast<size_t>(width), 1, fp) == 1 && std::fflush(fp) == 0;
}

// The applicant must not leave believing the application is complete. The
// editors have just reset the colour, so this shows in the default colour,
// like the open error. The whole key is read, an extended one too, so that
// its scan code does not reach the menu.
void incomplete(const char* filename) {
  pc::printf("\nError writing %s... the application is incomplete.", filename);
  pc::printf("\nPress any key to continue.");
  if (pc::getch() == 0) pc::getch();
}

// Reveals and asks each step, writing each answer before the next prompt.
// False when a write failed.
bool ask(std::span<const Step> steps, char* blah, std::FILE* fp) {
  for (const Step& s : steps) {
    fadein(s.text);
    if (s.width != 0) {
      input(blah, s.width);
      if (!save(fp, blah, s.width)) return false;
    }
    pc::printf("%s", s.after);
  }
  return true;
}

// A write that fails ends the form at once: the applicant is told, the file
// keeps the answers written before, and nothing further is asked, since
// answers that could not be kept would only pretend to be taken.
void form(std::span<const Step> own_steps) {
  char blah[COMMENT_BYTES + 1];  // one spare for the 0 Enter stores behind a full field
  char filename[13];
  std::FILE* fp;
  char key;

  pc::clrscr();
  fadein("Application Output Filename: ");
  filename[12] = 0;  // input clears only the first 12, so a full name left with Esc ends here
  input(filename, 12);

  // The name goes to the host as typed; pc::fopen turns bytes from 128 up
  // into the UTF-8 of their glyphs, so a name typed with é shows é.
  while ((fp = pc::fopen(filename, "wb")) == nullptr) {
    pc::printf("\nError opening %s...", filename);
    pc::printf("\n(A)bort or (R)etry");
    key = static_cast<char>(pc::getch());  // an extended key's 0 retries too
    if (key == 'A' || key == 'a') return;
  }
  pc::printf("\n\n");

  bool written = ask(common_steps, blah, fp) && ask(own_steps, blah, fp);
  if (written) {
    pc::clrscr();
    fadein("Comments to the Staff: ");
    input2(blah, COMMENT_BYTES);
    written = save(fp, blah, COMMENT_BYTES);
  }
  bool closed = std::fclose(fp) == 0;
  if (!written || !closed) incomplete(filename);
}

}  // namespace

void art() { form(art_steps); }
void courier() { form(courier_steps); }
void dist() { form(dist_steps); }

}  // namespace velkapp
