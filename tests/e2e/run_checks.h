// What every run of the programs under adverse conditions is checked for: the ethane fixture
// it answers, and the one clear diagnostic a failed run ends in (with exit status 1), the files
// left as the rules leave them.
#pragma once

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "support/child_process.h"

namespace e2e {

namespace fs = std::filesystem;

inline const fs::path kEthane = fs::path(MORVA_SOURCE_DIR) / "tests/e2e/fixtures/ethane-spin";
inline const std::string kEthaneAnswers = "6\n1\n1.54\n1.09\n109.47\n";

inline std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The one diagnostic of the run ends `text`: "*ERR* ", the code, words of its message,
// and the line end (CR LF on standard output; LF alone in the last-resort message).
inline void expectLastDiagnostic(const std::string& text, const std::string& code,
                                 const std::string& words) {
  EXPECT_EQ(count(text, "*ERR*"), 1u) << text;
  const auto at = text.rfind("*ERR* ");
  ASSERT_NE(at, std::string::npos) << text;
  const std::string line = text.substr(at);
  EXPECT_TRUE(line.starts_with("*ERR* " + code + " ")) << line;
  EXPECT_NE(line.find(words), std::string::npos) << line;
  EXPECT_TRUE(line.ends_with("\n")) << line;
  EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
}

inline void expectEthaneFiles(const fs::path& dir) {
  EXPECT_EQ(support::readFile(dir / "morvas.out"), support::readFile(kEthane / "after/morvas.out"));
  EXPECT_EQ(support::readFile(dir / "f01"), support::readFile(kEthane / "after/f01"));
}

// Blocks `signals` in the calling process; a program started from it inherits the mask, as
// from a launcher or job runner that leaves signals blocked.
inline void blockSignals(std::initializer_list<int> signals) {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : signals) sigaddset(&set, signal);
  if (sigprocmask(SIG_BLOCK, &set, nullptr) != 0) _exit(124);
}

}  // namespace e2e
