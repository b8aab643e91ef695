// Runs a built program in a scratch directory and collects what it leaves behind.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace e2e {

namespace fs = std::filesystem;

inline std::string programPath(const std::string& name) {
  return std::string(MORVA_BINARY_DIR) + "/" + name;
}

inline std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void writeFile(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

/// A fresh directory under the system's temporary directory, removed on destruction.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (fs::temp_directory_path() / "morva-e2e-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

/// The regular files directly in `dir`, by name.
inline std::map<std::string, std::string> regularFiles(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.is_regular_file()) files[entry.path().filename().string()] = readFile(entry.path());
  }
  return files;
}

struct RunOptions {
  std::string program;                 ///< "morvas" or "morva"
  std::string input;                   ///< standard input bytes
  std::vector<std::string> environment;  ///< NAME=VALUE entries besides PATH
  bool unprivileged = false;           ///< drop root rights before starting the program
  /// Runs in the child just before the program starts, after the standard handles are
  /// set up: to close or replace one of them.
  std::function<void()> beforeStart{};
  std::vector<std::string> arguments{};  ///< command-line arguments after the program name
};

struct RunResult {
  std::string out;
  std::string err;
  int status = -1;  ///< exit status, or 128 + signal number
};

constexpr uid_t kNobody = 65534;

/// Runs the program in `dir` with a clean environment; stdout and stderr go to files
/// outside `dir` so that they never show up among the program's own files.
inline RunResult runProgram(const fs::path& dir, const RunOptions& options) {
  ScratchDir io;
  const fs::path inPath = io.path() / "stdin";
  const fs::path outPath = io.path() / "stdout";
  const fs::path errPath = io.path() / "stderr";
  writeFile(inPath, options.input);
  const std::string binary = programPath(options.program);
  std::vector<std::string> env = {"PATH=/usr/bin:/bin"};
  env.insert(env.end(), options.environment.begin(), options.environment.end());
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open(inPath.c_str(), O_RDONLY);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
      _exit(120);
    if (chdir(dir.c_str()) != 0) _exit(121);
    if (options.unprivileged && geteuid() == 0) {
      if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(122);
    }
    signal(SIGINT, SIG_DFL);
    if (options.beforeStart) options.beforeStart();
    std::vector<char*> argv{const_cast<char*>(binary.c_str())};
    for (const std::string& argument : options.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execve(binary.c_str(), argv.data(), envp.data());
    _exit(123);
  }
  RunResult result;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.out = readFile(outPath);
  result.err = readFile(errPath);
  return result;
}

}  // namespace e2e
