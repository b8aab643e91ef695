// A signal that lands in the middle of a file's write or of the cut after its first record
// (strace holds the request or sends the signal as it is made): the repair restores only what
// this run changed, so a reused file holds its old content or exactly the records handed over,
// and a pipe gets its record once.
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "run_checks.h"

namespace e2e {
namespace {

using support::readFile;

// morvas with the answers, standard output into `out`, every write request traced by strace;
// `inject` is strace's injection rule ("" for none), `log` where strace writes its trace.
std::vector<std::string> stracedMorvas(const std::string& inject, const std::string& log) {
  std::vector<std::string> args{"strace", "-f", "-qq", "-o", log};
  if (!inject.empty()) {
    args.push_back("-e");
    args.push_back(inject);
  }
  args.push_back("--");
  args.push_back(support::programPath("morvas"));
  return args;
}

// Starts `args` in `dir` with the ethane answers on standard input and both outputs in `out`.
pid_t startIn(const fs::path& dir, const fs::path& out, std::vector<std::string> args) {
  support::writeFile(out.parent_path() / "answers", kEthaneAnswers);
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open((out.parent_path() / "answers").c_str(), O_RDONLY);
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || o < 0 || dup2(in, 0) < 0 || dup2(o, 1) < 0 || dup2(o, 2) < 0) _exit(120);
    if (chdir(dir.c_str()) != 0) _exit(121);
    signal(SIGINT, SIG_DFL);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    char path[] = "PATH=/usr/bin:/bin";
    char* envp[] = {path, nullptr};
    execvpe(argv[0], argv.data(), envp);
    _exit(123);
  }
  return pid;
}

int waitStatus(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A signal that lands while the first-record cut of the reused coordinate file is under way,
// held by strace's delay injection at the exit of one of its two requests: of the write (the
// bytes are in the file, the program has not yet noted it, and the cut is still to come), or of
// the cut itself (the file already holds exactly the record; the program has noted the write,
// not the cut). SIGSEGV and SIGFPE end the run from the fault handler, which closes the units
// itself; Ctrl-C lets the statement finish. Either way the reused coordinate file holds exactly
// its first record, the one record handed over, never that record twice, nor old content behind
// it, nor nothing; and f01, which nothing reached, keeps its old content.
TEST(SignalInTheMiddle, FileHoldsOldContentOrExactlyTheRecordsHandedOver) {
  const std::string old = "OLD CONTENT, LONGER THAN THE FIRST RECORD\r\nOLD LINE TWO\r\n";
  const std::string first = readFile(kEthane / "after/morvas.out").substr(0, 7);
  ASSERT_EQ(first, "    8\r\n");
  // Which write request is the coordinate file's first: the first that writes its first record.
  int held = 0;
  {
    support::ScratchDir dir;
    support::ScratchDir io;
    support::writeFile(dir.path() / "morvas.out", old);
    support::writeFile(dir.path() / "f01", old);
    const fs::path log = io.path() / "trace";
    const int status = waitStatus(
        startIn(dir.path(), io.path() / "out", stracedMorvas("trace=write", log.string())));
    if (status != 0) GTEST_SKIP() << "strace cannot trace here: " << readFile(io.path() / "out");
    std::istringstream lines(readFile(log));
    int writes = 0;
    for (std::string line; std::getline(lines, line) && held == 0;) {
      if (line.find(" write(") == std::string::npos) continue;
      ++writes;
      if (line.find(", \"    8\\r\\n\", 7)") != std::string::npos) held = writes;
    }
    ASSERT_GT(held, 0) << readFile(log);
  }
  struct Hold {
    const char* request;
    std::string inject;
    bool cut;  ///< held after the cut, when the file is exactly the record
  };
  const Hold holds[] = {
      {"write", "inject=write:delay_exit=600000000:when=" + std::to_string(held), false},
      // The first cut of the run is the coordinate file's: f01's first record comes later.
      {"cut", "inject=ftruncate:delay_exit=600000000:when=1", true}};
  const std::pair<int, const char*> signals[] = {{SIGSEGV, "*ERR* CP-01 "},
                                                 {SIGFPE, "*ERR* KO-04 "},
                                                 {SIGINT, "*ERR* KO-05 keyboard interrupt"}};
  for (const auto& [request, inject, cut] : holds) {
    for (const auto& [signal, line] : signals) {
      SCOPED_TRACE(std::string(request) + " held, " + strsignal(signal));
      support::ScratchDir dir;
      support::writeFile(dir.path() / "morvas.out", old);
      support::writeFile(dir.path() / "f01", old);
      // In a child that adopts the program when strace is gone, so that its status can be had.
      const support::RunResult run = support::runInChild([&]() -> std::string {
        if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) return "no subreaper";
        support::ScratchDir io;
        const pid_t tracer =
            startIn(dir.path(), io.path() / "out", stracedMorvas(inject, "/dev/null"));
        // Held: the first record is in the file, and after the cut nothing else. A broken build
        // shows as no record, not a hang.
        const auto reached = [&, cut = cut] {
          const std::string now = readFile(dir.path() / "morvas.out");
          return cut ? now == first : now.starts_with(first);
        };
        for (int i = 0; i < 6000 && !reached(); ++i) usleep(10000);
        if (!reached()) return "never held";
        const std::string children = readFile(fs::path("/proc") / std::to_string(tracer) / "task" /
                                              std::to_string(tracer) / "children");
        const pid_t program = static_cast<pid_t>(std::atoi(children.c_str()));
        if (program <= 0) return "no program";
        kill(program, signal);
        // strace gone, the program runs on from the held request and takes the signal.
        kill(tracer, SIGKILL);
        waitStatus(tracer);
        const int status = waitStatus(program);
        return std::to_string(status) + "\n" + readFile(io.path() / "out");
      });
      const auto end = run.report.find('\n');
      ASSERT_NE(end, std::string::npos) << run.report;
      const std::string out = run.report.substr(end + 1);
      EXPECT_EQ(run.report.substr(0, end), "1") << out;
      EXPECT_EQ(count(out, "*ERR*"), 1u) << out;
      EXPECT_NE(out.find(line), std::string::npos) << out;
      EXPECT_EQ(readFile(dir.path() / "morvas.out"), first);
      EXPECT_EQ(readFile(dir.path() / "f01"), old);
    }
  }
}

// morvas with the answers under strace, whose injection rules `inject` send signals as given
// system calls are entered, with a file-size limit of `limit` bytes (none when RLIM_INFINITY).
// Standard output and error through pipes, which the limit does not cut. A signal sent on entry
// to a write of a regular file lands when the write has stored its bytes and the program has not
// yet noted it: the one moment at which a handler cannot know what is on disk.
support::RunResult injectedMorvas(const fs::path& dir, rlim_t limit,
                                  const std::vector<std::string>& inject) {
  std::vector<std::string> args{"strace", "-qq", "-o", "/dev/null"};
  for (const std::string& rule : inject) {
    args.push_back("-e");
    args.push_back(rule);
  }
  args.push_back("--");
  args.push_back(support::programPath("morvas"));
  return support::runChild({dir, kEthaneAnswers, true, true}, [&]() -> std::string {
    signal(SIGXFSZ, SIG_DFL);
    const rlimit size{limit, limit};
    if (limit != RLIM_INFINITY && setrlimit(RLIMIT_FSIZE, &size) != 0) _exit(122);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(123);
  });
}

// The repair of a write that a fault interrupted restores only what this run changed, on every
// way the run can then end. The signal lands on the first write of the reused coordinate file,
// whose cut is still to come; more signals land during the repair or the diagnostic. When the
// write cannot reach the file (a file-size limit of 0) the file keeps its old bytes; when it can,
// the file holds exactly this run's first record, never that record with old content behind
// it, and never nothing. SIGSEGV sent this way is reported (CP-01); SIGFPE, sent with a code no
// processor gives, goes to the last-resort report; SIGTERM, whose default ends the process, waits
// until the repair is done.
TEST(SignalInTheMiddle, TheRepairRestoresOnlyWhatThisRunChanged) {
  const std::string old = "OLD COORDINATES OF AN EARLIER RUN, SEVENTY-FOUR BYTES IN ALL\r\nOLD LINE 2\r\n";
  ASSERT_EQ(old.size(), 74u);
  const std::string first = readFile(kEthane / "after/morvas.out").substr(0, 7);
  ASSERT_EQ(first, "    8\r\n");
  // Which write request is the coordinate file's first (the one of its first record), and which
  // position request the first after it: the repair's, when a fault interrupts that write.
  int n = 0;
  int seeks = 0;
  {
    support::ScratchDir dir;
    support::ScratchDir io;
    const fs::path log = io.path() / "trace";
    const int status = waitStatus(startIn(dir.path(), io.path() / "out",
                                          stracedMorvas("trace=write,lseek", log.string())));
    if (status != 0) GTEST_SKIP() << "strace cannot trace here: " << readFile(io.path() / "out");
    std::istringstream lines(readFile(log));
    int writes = 0;
    for (std::string line; std::getline(lines, line) && n == 0;) {
      if (line.find(" lseek(") != std::string::npos) ++seeks;
      if (line.find(" write(") == std::string::npos) continue;
      ++writes;
      if (line.find(", \"    8\\r\\n\", 7)") != std::string::npos) n = writes;
    }
    ASSERT_GT(n, 0) << readFile(log);
  }
  const auto at = [](const char* signal, int from, const std::string& range = "") {
    return "inject=write:signal=" + std::string(signal) + ":when=" + std::to_string(from) + range;
  };
  const std::string termDuringRepair = "inject=lseek:signal=SIGTERM:when=" + std::to_string(seeks + 1);
  struct Case {
    const char* what;
    rlim_t limit;
    std::vector<std::string> inject;
    int status;
    std::string coordinates;
  };
  const Case cases[] = {
      {"refused write, SIGSEGV", 0, {at("SIGSEGV", n)}, 1, old},
      {"refused write, SIGFPE", 0, {at("SIGFPE", n)}, 255, old},
      {"refused write, SIGSEGV, SIGTERM in the repair", 0, {at("SIGSEGV", n), termDuringRepair},
       128 + SIGTERM, old},
      {"SIGFPE: the last resort", RLIM_INFINITY, {at("SIGFPE", n)}, 255, first},
      {"SIGSEGV, another while the diagnostic is written", RLIM_INFINITY,
       {at("SIGSEGV", n, ".." + std::to_string(n + 2) + "+2")}, 255, first},
      {"SIGSEGV on every write from the first record on", RLIM_INFINITY,
       {at("SIGSEGV", n, "+")}, 255, first},
      {"SIGSEGV, SIGTERM in the repair", RLIM_INFINITY, {at("SIGSEGV", n), termDuringRepair},
       128 + SIGTERM, first},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    support::ScratchDir dir;
    support::writeFile(dir.path() / "morvas.out", old);
    support::writeFile(dir.path() / "f01", old);
    const support::RunResult run = injectedMorvas(dir.path(), c.limit, c.inject);
    if (run.status == 123 || run.err.starts_with("strace: "))
      GTEST_SKIP() << "strace cannot inject here: " << run.err;
    EXPECT_EQ(run.status, c.status) << run.out << run.err;
    if (c.status == 1) {
      EXPECT_NE(run.out.find("*ERR* CP-01 "), std::string::npos) << run.out;
    }
    EXPECT_EQ(readFile(dir.path() / "morvas.out"), c.coordinates);
    EXPECT_EQ(readFile(dir.path() / "f01"), old);
  }
}

// f01 naming a pipe (a FIFO, held open by a reader): a file that cannot be cut after its first
// record. The record goes into the pipe and the cut fails with "Illegal seek", after the
// coordinate file was written in full. A fault that lands as that record is written finds a
// handle that cannot go back: the record is not sent again, so the reader gets it once.
TEST(SignalInTheMiddle, APipeTakesTheFirstRecordOnceAndCannotBeCut) {
  const std::string table = readFile(kEthane / "after/f01");
  const std::string header = table.substr(0, table.find("\r\n") + 2);
  for (const bool fault : {false, true}) {
    SCOPED_TRACE(fault ? "SIGSEGV as the record is written" : "no fault");
    support::ScratchDir dir;
    ASSERT_EQ(mkfifo((dir.path() / "f01").c_str(), 0644), 0);
    const int reader = open((dir.path() / "f01").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    std::vector<std::string> inject;
    if (fault) {
      // The table's first write: the one after the coordinate file's, the last before the end.
      int n = 0;
      {
        support::ScratchDir traced;
        support::ScratchDir io;
        ASSERT_EQ(mkfifo((traced.path() / "f01").c_str(), 0644), 0);
        const int held = open((traced.path() / "f01").c_str(), O_RDONLY | O_NONBLOCK);
        const fs::path log = io.path() / "trace";
        waitStatus(startIn(traced.path(), io.path() / "out",
                           stracedMorvas("trace=write", log.string())));
        close(held);
        std::istringstream lines(readFile(log));
        int writes = 0;
        for (std::string line; std::getline(lines, line) && n == 0;) {
          if (line.find("write(") == std::string::npos) continue;
          ++writes;
          if (line.find("\"| Z ||NEQ||") != std::string::npos) n = writes;
        }
        if (n == 0) GTEST_SKIP() << "strace cannot trace here: " << readFile(log);
      }
      inject.push_back("inject=write:signal=SIGSEGV:when=" + std::to_string(n));
    }
    const support::RunResult run = injectedMorvas(dir.path(), RLIM_INFINITY, inject);
    if (run.status == 123 || run.err.starts_with("strace: "))
      GTEST_SKIP() << "strace cannot inject here: " << run.err;
    std::string piped;
    char buffer[4096];
    for (ssize_t got; (got = read(reader, buffer, sizeof buffer)) > 0;)
      piped.append(buffer, static_cast<std::size_t>(got));
    close(reader);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(piped, header);
    EXPECT_EQ(readFile(dir.path() / "morvas.out"), readFile(kEthane / "after/morvas.out"));
    expectLastDiagnostic(run.out, fault ? "CP-01" : "IO-09",
                         fault ? "processor" : "Illegal seek");
  }
}

}  // namespace
}  // namespace e2e
