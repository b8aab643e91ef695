// The console on a real pseudo-terminal: which handles are terminals, keyboard interrupts
// during a read; and the last-resort exit path.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/select.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/platform.h"
#include "support/child_process.h"

namespace {

using platform::kInvalidHandle;
using support::runInChild;

std::string readAll(int fd) {
  std::string text;
  char buffer[256];
  for (ssize_t count; (count = read(fd, buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(count));
  return text;
}

TEST(ConsoleTest, LastResortMessageGoesToStandardErrorAndExitSkipsHandlers) {
  enum class StandardError { Pipe, PipeWithoutReader, Closed };
  for (const auto kind :
       {StandardError::Pipe, StandardError::PipeWithoutReader, StandardError::Closed}) {
    SCOPED_TRACE(static_cast<int>(kind));
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const auto outcome = runInChild([&]() -> std::string {
      signal(SIGPIPE, SIG_DFL);
      if (kind == StandardError::Closed) {
        close(2);
      } else if (kind == StandardError::Pipe) {
        dup2(ends[1], 2);
      } else {
        int own[2];  // a pipe whose only reader is gone
        if (pipe(own) != 0) return "no pipe";
        close(own[0]);
        dup2(own[1], 2);
      }
      close(ends[1]);
      atexit([] { (void)!write(2, "handler ran\n", 12); });
      platform::showLastResortMessage("fault at 00401000");
      platform::exitProcess(255);
    });
    close(ends[1]);
    EXPECT_EQ(outcome.signal, 0);
    EXPECT_EQ(outcome.status, 255);
    EXPECT_EQ(readAll(ends[0]), kind == StandardError::Pipe ? "fault at 00401000\n" : "");
    close(ends[0]);
  }
}

// A pseudo-terminal pair; the program reads from the slave side as from its console.
class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave_, 0);
    sigaction(SIGINT, nullptr, &savedInt_);
    sigaction(SIGQUIT, nullptr, &savedQuit_);
    sigaction(SIGUSR1, nullptr, &savedUsr1_);
  }
  void TearDown() override {
    sigaction(SIGINT, &savedInt_, nullptr);
    sigaction(SIGQUIT, &savedQuit_, nullptr);
    sigaction(SIGUSR1, &savedUsr1_, nullptr);
    close(slave_);
    close(master_);
  }

  // Sends `signal` to the process until told to stop, from a thread that blocks it, so
  // that it lands on the reading thread whenever the read starts.
  class SignalSender {
   public:
    explicit SignalSender(int signal, int rounds = -1, const char* thenType = nullptr,
                          int master = -1)
        : thread_([=, this] {
            sigset_t all;
            sigfillset(&all);
            pthread_sigmask(SIG_BLOCK, &all, nullptr);
            for (int i = 0; !stop_ && i != rounds; ++i) {
              kill(getpid(), signal);
              std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            if (!stop_ && thenType != nullptr)
              (void)!write(master, thenType, std::strlen(thenType));
          }) {}
    ~SignalSender() {
      stop_ = true;
      thread_.join();
    }

   private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
  };

  int master_ = -1;
  int slave_ = -1;
  struct sigaction savedInt_ {};
  struct sigaction savedQuit_ {};
  struct sigaction savedUsr1_ {};
};

std::atomic<int> interruptsSeen{0};
void countInterrupt() { interruptsSeen = interruptsSeen + 1; }
std::atomic<bool> reportPending{false};
bool isReportPending() { return reportPending.load(); }

TEST_F(TerminalTest, TerminalIsTheOnlyInteractiveCharacterDevice) {
  EXPECT_TRUE(platform::isTerminal(slave_));
  EXPECT_TRUE(platform::isCharDevice(slave_));
  const int null = open("/dev/null", O_RDONLY);
  EXPECT_TRUE(platform::isCharDevice(null));
  EXPECT_FALSE(platform::isTerminal(null));
  close(null);
  EXPECT_FALSE(platform::isTerminal(kInvalidHandle));
  EXPECT_FALSE(platform::isCharDevice(kInvalidHandle));
}

TEST_F(TerminalTest, KeyboardInterruptCutsAPendingReadShort) {
  platform::installInterruptHandlers(countInterrupt, isReportPending);
  for (const int signal : {SIGINT, SIGQUIT}) {
    SCOPED_TRACE(signal);
    interruptsSeen = 0;
    char buffer[64];
    platform::IoResult result;
    {
      // Should the interrupts go unnoticed, a typed line ends the read instead of a hang.
      SignalSender sender(signal, 400, "\n", master_);
      result = platform::readBytes(slave_, buffer, sizeof buffer);
    }
    EXPECT_EQ(result.count, 0u);
    EXPECT_EQ(result.error.code, platform::kInterrupted);
    EXPECT_GE(interruptsSeen.load(), 1);
  }
  // The handlers stay in place and the terminal still reads once the keys stop.
  ASSERT_EQ(write(master_, "12\n", 3), 3);
  char buffer[64];
  const auto line = platform::readBytes(slave_, buffer, sizeof buffer);
  EXPECT_FALSE(line.error);
  EXPECT_EQ(std::string(buffer, line.count), "12\n");
}

// A copy of a descriptor at FD_SETSIZE, where a wait built on fd_set cannot reach it; the
// descriptor limit is raised for as long as the copy lives.
class HighDescriptor {
 public:
  explicit HighDescriptor(int fd) {
    if (getrlimit(RLIMIT_NOFILE, &saved_) != 0) return;
    if (saved_.rlim_max != RLIM_INFINITY && saved_.rlim_max <= FD_SETSIZE) return;
    rlimit raised = saved_;
    raised.rlim_cur = FD_SETSIZE + 1;
    if (setrlimit(RLIMIT_NOFILE, &raised) != 0) return;
    raisedLimit_ = true;
    fd_ = fcntl(fd, F_DUPFD, FD_SETSIZE);
  }
  ~HighDescriptor() {
    if (fd_ >= 0) close(fd_);
    if (raisedLimit_) setrlimit(RLIMIT_NOFILE, &saved_);
  }
  int fd() const { return fd_; }

 private:
  rlimit saved_{};
  bool raisedLimit_ = false;
  int fd_ = -1;
};

// A console on a descriptor at or beyond FD_SETSIZE is waited on like any other: an
// interrupt cuts the read short.
TEST_F(TerminalTest, KeyboardInterruptCutsAReadOnAHighDescriptorShort) {
  HighDescriptor high(slave_);
  if (high.fd() < 0) GTEST_SKIP() << "no descriptor at FD_SETSIZE";
  ASSERT_GE(high.fd(), FD_SETSIZE);
  platform::installInterruptHandlers(countInterrupt, isReportPending);
  interruptsSeen = 0;
  char buffer[64];
  platform::IoResult result;
  {
    SignalSender sender(SIGINT, 400, "\n", master_);
    result = platform::readBytes(high.fd(), buffer, sizeof buffer);
  }
  EXPECT_EQ(result.count, 0u);
  EXPECT_EQ(result.error.code, platform::kInterrupted);
  EXPECT_GE(interruptsSeen.load(), 1);
}

// An interrupt that landed after the caller last looked but before the wait began is
// still waiting to be reported: the read must not wait for a line that nobody will type,
// whatever the descriptor's number.
TEST_F(TerminalTest, InterruptAlreadyPendingEndsTheReadAtOnce) {
  HighDescriptor high(slave_);
  platform::installInterruptHandlers(countInterrupt, isReportPending);
  for (const int fd : {slave_, high.fd()}) {
    if (fd < 0) continue;  // no descriptor at FD_SETSIZE on this machine
    SCOPED_TRACE(fd);
    reportPending = true;
    char buffer[64];
    platform::IoResult result;
    {
      SignalSender sender(0, 200, "late\n", master_);  // a hang would end with this line
      result = platform::readBytes(fd, buffer, sizeof buffer);
    }
    reportPending = false;
    EXPECT_EQ(result.count, 0u);
    EXPECT_EQ(result.error.code, platform::kInterrupted);
  }
}

// The wait saying "readable" promises the read no byte: another reader may take it first,
// and the read then waits like any other. An interrupt must end that read too. Here the
// other reader always wins: a signal handler that takes the byte, its signal raised while
// the wait is set up and held back until the wait gives the caller's signal mask back.
int contestedPipe[2] = {-1, -1};
void takeTheByte(int) {
  char byte;
  (void)!read(contestedPipe[0], &byte, 1);
}
bool handOverAByteToBeTaken() {
  sigset_t taker;
  sigemptyset(&taker);
  sigaddset(&taker, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &taker, nullptr);
  pthread_kill(pthread_self(), SIGUSR1);
  (void)!write(contestedPipe[1], "x", 1);
  return false;
}

TEST_F(TerminalTest, KeyboardInterruptEndsAReadWhoseByteAnotherReaderTook) {
  ASSERT_EQ(pipe(contestedPipe), 0);
  platform::installInterruptHandlers(countInterrupt, handOverAByteToBeTaken);
  struct sigaction action {};
  action.sa_handler = takeTheByte;
  sigemptyset(&action.sa_mask);
  sigaction(SIGUSR1, &action, nullptr);
  interruptsSeen = 0;
  char buffer[64];
  platform::IoResult result;
  {
    // Should the interrupts go unnoticed, a late line ends the read instead of a hang.
    SignalSender sender(SIGINT, 400, "late\n", contestedPipe[1]);
    result = platform::readBytes(contestedPipe[0], buffer, sizeof buffer);
  }
  EXPECT_EQ(result.count, 0u) << std::string(buffer, result.count);
  EXPECT_EQ(result.error.code, platform::kInterrupted);
  EXPECT_GE(interruptsSeen.load(), 1);
  close(contestedPipe[0]);
  close(contestedPipe[1]);
}

void ignoreSignal(int) {}

TEST_F(TerminalTest, OtherSignalsDoNotCutAReadShort) {
  platform::installInterruptHandlers(countInterrupt, isReportPending);
  struct sigaction action {};
  action.sa_handler = ignoreSignal;  // no SA_RESTART: the read sees EINTR
  sigemptyset(&action.sa_mask);
  sigaction(SIGUSR1, &action, nullptr);
  interruptsSeen = 0;
  char buffer[64];
  platform::IoResult result;
  {
    SignalSender sender(SIGUSR1, 10, "42\n", master_);
    result = platform::readBytes(slave_, buffer, sizeof buffer);
  }
  EXPECT_FALSE(result.error) << platform::errorText(result.error);
  EXPECT_EQ(std::string(buffer, result.count), "42\n");
  EXPECT_EQ(interruptsSeen.load(), 0);
}

}  // namespace
