// Ctrl-C and Ctrl-\ at a prompt of the programs on a real terminal, also when the program started
// with the interrupts blocked or ignored, and while it opens a FIFO that nobody writes: the run
// ends there with KO-05 and status 1, and the files are as the run found them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>

#include "run_checks.h"
#include "terminal.h"

namespace e2e {
namespace {

using support::readFile;

// Ctrl-C at a prompt ends the run there: one KO-05 line, status 1, and no further question.
// Both files were connected at the start and nothing was written to them: new ones stay
// empty, reused ones exactly as they were.
TEST(Interrupt, CtrlCAtAPromptEndsTheRunThere) {
  const char* prompts[] = {"Central Atom A, Z = ? ", "Terminal Atom B, Z = ? ", "A - A = ? ",
                           "A - B = ? ", "A-A-B = ? "};
  struct Case {
    const char* program;
    int at;       ///< the prompt answered by Ctrl-C; those before it are answered
    bool reused;  ///< both files hold old content before the run
  };
  const Case cases[] = {{"morva", 0, false}, {"morva", 3, false}, {"morvas", 0, true},
                        {"morvas", 1, true}, {"morvas", 2, true}, {"morvas", 3, true},
                        {"morvas", 4, true}};
  const char* answers[] = {"6\r", "1\r", "1.54\r", "1.09\r"};
  const std::string oldCoordinates = "old coordinates\r\nsecond line\r\n";
  const std::string oldTable = "old table\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " at " + prompts[c.at]);
    support::ScratchDir dir;
    const fs::path coordinates = dir.path() / (std::string(c.program) + ".out");
    if (c.reused) {
      support::writeFile(coordinates, oldCoordinates);
      support::writeFile(dir.path() / "f01", oldTable);
    }
    e2e::Terminal terminal(dir.path(), c.program);
    for (int i = 0; i < c.at; ++i) {
      ASSERT_TRUE(terminal.waitFor(prompts[i])) << terminal.screen();
      terminal.type(answers[i]);
    }
    ASSERT_TRUE(terminal.waitFor(prompts[c.at])) << terminal.screen();
    terminal.type("\x03");
    EXPECT_EQ(terminal.finish(), 1) << terminal.screen();
    EXPECT_EQ(count(terminal.screen(), "*ERR*"), 1u) << terminal.screen();
    EXPECT_NE(terminal.screen().find("*ERR* KO-05 "), std::string::npos) << terminal.screen();
    if (c.at + 1 < 5) {
      EXPECT_EQ(terminal.screen().find(prompts[c.at + 1]), std::string::npos) << terminal.screen();
    }
    EXPECT_EQ(readFile(coordinates), c.reused ? oldCoordinates : "");
    EXPECT_EQ(readFile(dir.path() / "f01"), c.reused ? oldTable : "");
  }
}

// Ctrl-C and Ctrl-\ at a prompt of a program started with both interrupt signals blocked (or
// ignored, as a shell leaves a background job): the run still ends there with KO-05 and
// status 1, and the reused files are untouched, as when the program starts as usual.
TEST(Interrupt, BlockedOrIgnoredAtTheStartStillEndsTheRun) {
  struct Case {
    const char* key;
    bool ignored;  ///< ignored rather than blocked
  };
  const Case cases[] = {{"\x03", false}, {"\x1c", false}, {"\x03", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.key[0] == 3 ? "Ctrl-C" : "Ctrl-\\")
                                    << (c.ignored ? ", ignored" : ", blocked"));
    support::ScratchDir dir;
    support::writeFile(dir.path() / "morvas.out", "old coordinates\r\n");
    support::writeFile(dir.path() / "f01", "old table\r\n");
    e2e::Terminal terminal(dir.path(), "morvas", e2e::LineEditing::kCanonical, [&c] {
      if (c.ignored) {
        signal(SIGINT, SIG_IGN);
        signal(SIGQUIT, SIG_IGN);
      } else {
        blockSignals({SIGINT, SIGQUIT});
      }
    });
    ASSERT_TRUE(terminal.waitFor("Central Atom A, Z = ? ")) << terminal.screen();
    terminal.type(c.key);
    EXPECT_EQ(terminal.finish(), 1) << terminal.screen();
    EXPECT_EQ(count(terminal.screen(), "*ERR*"), 1u) << terminal.screen();
    // The terminal echoes the key as ^C or ^\ between the prompt and the line.
    EXPECT_NE(terminal.screen().find(std::string("Z = ? ^") + static_cast<char>(c.key[0] + 64) +
                                     "*ERR* KO-05 keyboard interrupt"),
              std::string::npos)
        << terminal.screen();
    EXPECT_EQ(readFile(dir.path() / "morvas.out"), "old coordinates\r\n");
    EXPECT_EQ(readFile(dir.path() / "f01"), "old table\r\n");
  }
}

// A FIFO that nobody writes, named for the console input ("-2") or for f01, and that the user
// may only read: the program opens it read-only, an open that would wait for a writer. Ctrl-C
// and Ctrl-\ at the first prompt still end the run there with KO-05 and status 1; the banner
// comes first, so f01 is opened without waiting. (A superuser may write any FIFO and opens it
// for both directions, which never waits: the program runs as nobody then.)
TEST(Interrupt, OpenOfAFifoThatNobodyWritesCanBeInterrupted) {
  struct Case {
    const char* variable;
    const char* key;
  };
  const Case cases[] = {{"-2", "\x03"}, {"-2", "\x1c"}, {"f01", "\x03"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.variable << (c.key[0] == 3 ? ", Ctrl-C" : ", Ctrl-\\"));
    support::ScratchDir dir;
    fs::permissions(dir.path(), fs::perms::all);
    const fs::path fifo = dir.path() / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0444), 0);
    e2e::Terminal terminal(
        dir.path(), "morvas", e2e::LineEditing::kCanonical,
        [] {
          if (geteuid() == 0 && (setgid(support::kNobody) != 0 || setuid(support::kNobody) != 0))
            _exit(122);
        },
        {std::string(c.variable) + "=" + fifo.string()});
    ASSERT_TRUE(terminal.waitFor("Central Atom A, Z = ? ")) << terminal.screen();
    terminal.type(c.key);
    EXPECT_EQ(terminal.finish(), 1) << terminal.screen();
    EXPECT_EQ(count(terminal.screen(), "*ERR*"), 1u) << terminal.screen();
    EXPECT_NE(terminal.screen().find("*ERR* KO-05 keyboard interrupt"), std::string::npos)
        << terminal.screen();
    EXPECT_EQ(readFile(dir.path() / "morvas.out"), "");
  }
}

}  // namespace
}  // namespace e2e
