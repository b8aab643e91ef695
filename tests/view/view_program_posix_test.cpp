// morva-view as a user runs it: exit statuses and messages, its files, and real chemistry and
// SVG tools reading what it wrote.
#include <algorithm>
#include <array>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/mount.h>

#include "support/files.h"
#include "view/molecule_summary.h"

namespace {

namespace fs = std::filesystem;

using support::readFile;
using support::writeFile;

fs::path fixturePath(const std::string& name) {
  return fs::path(MORVA_SOURCE_DIR) / "tests/view/fixtures" / name;
}

bool haveTool(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

/// Each test runs the programs in a fresh directory of its own.
class ViewProgram : public ::testing::Test {
 protected:
  /// Runs `command` through the shell in the test directory; the status comes back through
  /// a file, which spares decoding the wait status.
  RunResult shell(const std::string& command) {
    std::string line = "cd '" + dir_.string() + "' && { " + command +
                       "; } >stdout.txt 2>stderr.txt </dev/null; echo $? >status.txt";
    EXPECT_EQ(std::system(line.c_str()), 0) << line;
    RunResult result;
    result.status = std::stoi(readFile(dir_ / "status.txt"));
    result.out = readFile(dir_ / "stdout.txt");
    result.err = readFile(dir_ / "stderr.txt");
    for (const char* name : {"status.txt", "stdout.txt", "stderr.txt"}) fs::remove(dir_ / name);
    return result;
  }

  RunResult view(const std::string& args) { return shell(program() + " " + args); }

  /// The program's path, quoted for the shell.
  static std::string program() {
    std::string quoted = "'";
    quoted.append(MORVA_BINARY_DIR).append("/morva-view'");
    return quoted;
  }

  support::ScratchDir scratch_;
  fs::path dir_ = scratch_.path();
};

/// How often `part` occurs in `text`.
std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

/// The ethane table with record `record` (1-based) replaced.
std::string ethaneWithRecord(int record, const std::string& replacement) {
  std::string text = readFile(fixturePath("ethane.f01"));
  std::size_t start = 0;
  for (int i = 1; i < record; ++i) start = text.find("\r\n", start) + 2;
  return text.replace(start, text.find("\r\n", start) - start, replacement);
}

TEST_F(ViewProgram, BadInputAndArgumentsEndWithStatusTwoAndNoOutput) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> prepare;
    std::string args;
    std::string message;
  };
  std::string ethane = readFile(fixturePath("ethane.f01"));
  const Case cases[] = {
      {"no f01 here", [](const fs::path&) {}, "",
       "morva-view: cannot open \"f01\": No such file or directory\n"},
      {"a directory", [](const fs::path& d) { fs::create_directory(d / "f01"); }, "",
       "morva-view: cannot read \"f01\": it is a directory\n"},
      {"an XYZ file", [](const fs::path& d) { writeFile(d / "f01", "8\nethane\nC 0 0 0\n"); }, "",
       "morva-view: f01: not an \"f01\" atom table: record 1 is not the column header"},
      {"a read that fails", [](const fs::path&) {}, "/proc/self/mem",
       "morva-view: cannot read \"/proc/self/mem\": Input/output error\n"},
      {"a control character in the name", [](const fs::path&) {}, "'e\x1B[2Jx'",
       "morva-view: cannot open \"e\\x1B[2Jx\": No such file or directory\n"},
      {"endless input", [](const fs::path&) {}, "/dev/zero",
       "morva-view: \"/dev/zero\" is not an \"f01\" atom table: it is larger than 65536 bytes\n"},
      {"asterisks",
       [](const fs::path& d) {
         writeFile(d / "f01", ethaneWithRecord(3, "    6    1   0.00000   0.00000**********"));
       },
       "", "morva-view: f01: record 3, columns 31-40: the z coordinate is all asterisks"},
      {"atomic number 95",
       [](const fs::path& d) {
         writeFile(d / "f01", ethaneWithRecord(2, "   95    1   0.00000   0.00000   0.77000"));
       },
       "", "morva-view: f01: record 2, columns 3-5: atomic number 95 is outside 1 to 94\n"},
      {"five atom rows",
       [&](const fs::path& d) {
         writeFile(d / "f01", ethaneWithRecord(7, "---------------------------------------------"));
       },
       "", "morva-view: f01: fewer than eight atom rows: found 5\n"},
      {"unknown option", [](const fs::path&) {}, "--png p.png",
       "morva-view: unknown option \"--png\"\nTry \"morva-view --help\".\n"},
      {"zero view", [&](const fs::path& d) { writeFile(d / "f01", ethane); }, "--view 0,0,0",
       "morva-view: --view needs three numbers x,y,z, not all zero, got \"0,0,0\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    c.prepare(dir_);
    RunResult run = view(c.args + " --xyz out.xyz --svg out.svg");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind(c.message, 0), 0u) << run.err;
    EXPECT_FALSE(fs::exists(dir_ / "out.xyz") || fs::exists(dir_ / "out.svg"));
  }
}

TEST_F(ViewProgram, HelpAndVersionEndWithStatusZero) {
  RunResult help = view("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(
      help.out.rfind(
          "Usage: morva-view [FILE] [--xyz OUT] [--svg OUT] [--html OUT] [--view x,y,z]\n", 0),
      0u);
  RunResult version = view("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_TRUE(std::regex_match(version.out, std::regex("morva-view [0-9]+\\.[0-9]+\\.[0-9]+\n")))
      << version.out;
}

TEST_F(ViewProgram, WritesTheGoldenFiles) {
  fs::copy_file(fixturePath("ethane.f01"), dir_ / "ethane.f01");
  RunResult plain = view("ethane.f01");
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(plain.out, readFile(fixturePath("ethane.xyz")));
  EXPECT_EQ(plain.err, "");

  // Files that exist are written anew: nothing of a longer old content stays behind.
  for (const char* name : {"e.xyz", "e.svg", "e.html"})
    writeFile(dir_ / name, std::string(99999, 'x'));
  RunResult files = view("--xyz e.xyz --svg e.svg --html e.html ethane.f01");
  EXPECT_EQ(files.status, 0);
  EXPECT_EQ(files.out + files.err, "");
  EXPECT_EQ(readFile(dir_ / "e.xyz"), readFile(fixturePath("ethane.xyz")));
  EXPECT_EQ(readFile(dir_ / "e.svg"), readFile(fixturePath("ethane.svg")));
  EXPECT_EQ(readFile(dir_ / "e.html"), readFile(fixturePath("ethane.html")));
  // "-" puts the page on standard output, and then only the page.
  RunResult page = view("--html=- ethane.f01");
  EXPECT_EQ(page.status, 0);
  EXPECT_EQ(page.out, readFile(fixturePath("ethane.html")));

  // The default input is f01 in the current directory; "-" reads standard input.
  fs::copy_file(fixturePath("ethane.f01"), dir_ / "f01");
  EXPECT_EQ(view("").out.substr(0, 17), "8\nC2H6 from f01; ");
  EXPECT_EQ(shell("cat f01 | " + program() + " -").out.substr(0, 28),
            "8\nC2H6 from standard input; ");
  // A pipe named as the output takes the file as it is; it cannot be emptied first. The reader
  // is given up after a minute, a guard against a hang should the text never come.
  RunResult piped = shell("mkfifo p && { timeout 60 cat p >piped.svg & } && " + program() +
                          " ethane.f01 --svg p && wait");
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(readFile(dir_ / "piped.svg"), readFile(fixturePath("ethane.svg")));
}

// A table saved by a Windows editor, and a table deep in someone's folders: the picture and the
// page name the file alone, since they are sent to others.
TEST_F(ViewProgram, TakesAByteOrderMarkAndShowsTheBaseNameOnly) {
  fs::create_directories(dir_ / "home/ana/secret project");
  writeFile(dir_ / "home/ana/secret project/ethane.f01",
            "\xEF\xBB\xBF" + readFile(fixturePath("ethane.f01")));
  RunResult run = view("'home/ana/secret project/ethane.f01' --svg e.svg --html e.html");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out + run.err, "");
  for (const char* name : {"e.svg", "e.html"}) {
    std::string text = readFile(dir_ / name);
    EXPECT_EQ(text.find("secret"), std::string::npos) << name;
    EXPECT_NE(text.find("C2H6 from ethane.f01</title>"), std::string::npos) << name;
  }
}

// The slips a chemist makes typing the distances, and atoms that collide, are named on standard
// error, one line per kind of problem, and in both legends; the files are written all the same.
// --strict makes the run end with status 3 for a script to stop on.
TEST_F(ViewProgram, FindingsWarnAndStrictEndsWithThree) {
  struct Case {
    const char* fixture;
    std::string warnings;
    bool closestRow = false;  ///< the first line is the legends' closest B atoms, not a warning
  };
  const std::string w = "morva-view: warning: ";
  const Case cases[] = {
      {"ethane.f01", ""},
      {"ethane-decimal-comma.f01",
       w + "C-C bond is 1.000 angstrom, far shorter than the 1.520 angstrom its covalent radii "
           "give\n"},
      {"ethane-swapped.f01",
       w +
           "C-C bond is 1.090 angstrom, far shorter than the 1.520 angstrom its covalent radii "
           "give\n" +
           w +
           "6 C-H bonds are 1.540 angstrom, far longer than the 1.070 angstrom their covalent "
           "radii give\n"},
      {"ethane-times-ten.f01",
       w + "C-C bond is 15.400 angstrom, far longer than the 1.520 angstrom its covalent radii "
           "give\n"},
      // morvas with an A-A-B angle of 179.9 degrees: the H atoms of each carbon on one point.
      {"ethane-coinciding.f01",
       w + "6 H...H pairs coincide, 0.003 angstrom apart\n" + w +
           "6 H-C-H angles are 0.17 degrees, under the 60 degrees below which the H atoms crowd "
           "together\n",
       true},
      {"ethane-crowded.f01",
       w + "6 H-C-H angles are 34.46 degrees, under the 60 degrees below which the H atoms crowd "
           "together\n"},
      {"ethane-negative-ch.f01",
       w + "6 H atoms are on the wrong side of their C atom, the C-C-H angle is 70.53 degrees, "
           "not over 90 degrees\n"},
      {"u2np6-crowded.f01",
       w + "6 Np...Np contacts at 3.777 angstrom, under the 3.800 angstrom radii sum\n" + w +
           "6 Np-U-Np angles are 57.93 degrees, under the 60 degrees below which the Np atoms "
           "crowd together\n",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    fs::copy_file(fixturePath(c.fixture), dir_ / "f01", fs::copy_options::overwrite_existing);
    for (bool strict : {false, true}) {
      fs::remove(dir_ / "e.svg");
      fs::remove(dir_ / "e.html");
      RunResult run = view(std::string(strict ? "--strict " : "") + "--svg e.svg --html e.html");
      EXPECT_EQ(run.status, strict && !c.warnings.empty() ? 3 : 0);
      EXPECT_EQ(run.err, c.warnings);
      EXPECT_EQ(run.out, "");
      std::size_t lines = std::count(c.warnings.begin(), c.warnings.end(), '\n') -
                          (c.closestRow ? 1 : 0);
      EXPECT_EQ(occurrences(readFile(dir_ / "e.svg"), ">warning: "), lines);
      EXPECT_EQ(occurrences(readFile(dir_ / "e.html"), "<dt>warning</dt>"), lines);
    }
  }
  // A file that cannot be written is the worse news: its status wins over --strict's.
  fs::copy_file(fixturePath("ethane-swapped.f01"), dir_ / "f01",
                fs::copy_options::overwrite_existing);
  EXPECT_EQ(view("--strict --svg no/such/dir/e.svg").status, 1);
}

// Under a file-size limit a write fails with EFBIG instead of the process dying by SIGXFSZ
// (status 153, nothing said): one line per output that could not be written, status 1.
TEST_F(ViewProgram, AFileSizeLimitGivesStatusOneAndOneLinePerOutput) {
  fs::copy_file(fixturePath("ethane.f01"), dir_ / "f01");
  struct Case {
    const char* args;
    const char* lines;
  };
  const Case cases[] = {
      {"--xyz o.xyz", "morva-view: cannot write \"o.xyz\": File too large\n"},
      {"--svg o.svg", "morva-view: cannot write \"o.svg\": File too large\n"},
      {"--html o.html", "morva-view: cannot write \"o.html\": File too large\n"},
      {"--xyz o.xyz --svg o.svg --html o.html",
       "morva-view: cannot write \"o.xyz\": File too large\n"
       "morva-view: cannot write \"o.svg\": File too large\n"
       "morva-view: cannot write \"o.html\": File too large\n"},
  };
  // As a shell leaves it for its commands: the default, which ends the writer.
  std::signal(SIGXFSZ, SIG_DFL);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    // The limit holds for the program alone; its messages go through a pipe to a reader
    // without it, and its status through a file written after it has ended.
    RunResult run = shell("{ sh -c 'ulimit -f 0 && exec \"$0\" \"$@\"' " + program() + " " +
                          c.args + " 2>&1; echo $? >code.txt; } | cat >&2; (exit $(cat code.txt))");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.lines);
  }
}

/// The names in `dir` with their bytes.
std::map<std::string, std::string> filesIn(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir))
    files[entry.path().filename().string()] = readFile(entry.path());
  return files;
}

// Each output is written beside its name and takes it only when complete: a write that fails
// leaves the earlier file byte for byte and no part of the new one, under a file-size limit
// (nothing fits, or 100 bytes) as on a full file system, where an output that fits still takes
// its name. Earlier outputs of the same names are there each time, with their own permissions.
TEST_F(ViewProgram, AFailedWriteLeavesTheEarlierFileAndNoPartOfTheNewOne) {
  const std::map<std::string, std::string> earlier = {
      {"ethane.f01", readFile(fixturePath("ethane.f01"))},
      {"o.xyz", "earlier xyz\n"},
      {"o.svg", "<svg>earlier</svg>\n"},
      {"o.html", "<p>earlier page</p>\n"}};
  const auto putEarlier = [&](const fs::path& dir) {
    for (const auto& [name, bytes] : earlier) writeFile(dir / name, bytes);
    fs::permissions(dir / "o.html", fs::perms::owner_read | fs::perms::owner_write);
  };
  const std::string all = "--xyz o.xyz --svg o.svg --html o.html ethane.f01";
  std::signal(SIGXFSZ, SIG_DFL);
  for (const char* limit : {"0", "100"}) {
    SCOPED_TRACE(std::string("file-size limit ") + limit);
    putEarlier(dir_);
    RunResult run = shell("{ prlimit --fsize=" + std::string(limit) + " " + program() + " " +
                          all + " 2>&1; echo $? >code.txt; } | cat >&2; (exit $(cat code.txt))");
    fs::remove(dir_ / "code.txt");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "morva-view: cannot write \"o.xyz\": File too large\n"
              "morva-view: cannot write \"o.svg\": File too large\n"
              "morva-view: cannot write \"o.html\": File too large\n");
    EXPECT_EQ(filesIn(dir_), earlier);
    EXPECT_EQ(fs::status(dir_ / "o.html").permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
  }

  // A file system with one page left once the earlier files are in: the XYZ text (349 bytes)
  // fits, the picture and the page do not.
  support::ScratchDir mounted;
  const fs::path full = mounted.path();
  if (mount("morva-view-full", full.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "cannot mount a small file system here: " << std::strerror(errno);
  struct Unmount {
    const fs::path& path;
    ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
  } unmount{full};
  putEarlier(full);
  {
    std::ofstream filler(full / "filler", std::ios::binary);
    const std::string page(4096, 'x');
    while (filler.write(page.data(), page.size())) {
    }
  }
  fs::resize_file(full / "filler", fs::file_size(full / "filler") / 4096 * 4096 - 4096);
  std::map<std::string, std::string> expected = filesIn(full);
  // The program's messages and status go to the test's own directory, outside the full one.
  RunResult run = shell("(cd '" + full.string() + "' && " + program() + " " + all + ")");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "morva-view: cannot write \"o.svg\": No space left on device\n"
            "morva-view: cannot write \"o.html\": No space left on device\n");
  expected["o.xyz"] = readFile(fixturePath("ethane.xyz"));
  EXPECT_EQ(filesIn(full), expected);
}

// A new output is made as any file a program creates: read and write for all, less the umask.
// The tests run as root, who reads any file, so the mode itself is checked.
TEST_F(ViewProgram, ANewOutputGetsReadAndWriteForAllLessTheUmask) {
  fs::copy_file(fixturePath("ethane.f01"), dir_ / "ethane.f01");
  const auto octal = [](fs::perms mode) {
    std::ostringstream text;
    text << std::oct << static_cast<unsigned>(mode);
    return text.str();
  };
  const std::pair<const char*, const char*> cases[] = {{"022", "644"}, {"077", "600"}};
  for (const auto& [mask, mode] : cases) {
    SCOPED_TRACE(std::string("umask ") + mask);
    const RunResult run = shell(std::string("umask ") + mask + " && " + program() +
                                " ethane.f01 --xyz new.xyz --svg new.svg --html new.html");
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* name : {"new.xyz", "new.svg", "new.html"}) {
      EXPECT_EQ(octal(fs::status(dir_ / name).permissions()), mode) << name;
      fs::remove(dir_ / name);
    }
  }
}

TEST_F(ViewProgram, AnOutputThatCannotBeWrittenEndsWithStatusOne) {
  fs::copy_file(fixturePath("ethane.f01"), dir_ / "f01");
  RunResult missing = view("--svg no/such/dir/e.svg");
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err,
            "morva-view: cannot create \"no/such/dir/e.svg\": No such file or directory\n");
  fs::create_directory(dir_ / "d.svg");
  RunResult directory = view("--svg d.svg");
  EXPECT_EQ(directory.status, 1);
  EXPECT_EQ(directory.err, "morva-view: cannot create \"d.svg\": it is a directory\n");
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  RunResult full = view("--xyz /dev/full");
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.err, "morva-view: cannot write \"/dev/full\": No space left on device\n");
}

// Standard output that cannot take the XYZ text: one message and status 1, never a death by
// signal, also when the shell leaves SIGPIPE at its default.
TEST_F(ViewProgram, StandardOutputThatFailsEndsWithStatusOneAndOneMessage) {
  fs::copy_file(fixturePath("ethane.f01"), dir_ / "f01");
  struct Case {
    const char* what;
    std::string command;
    const char* reason;
  };
  const Case cases[] = {
      {"the full device", program() + " >/dev/full", "No space left on device"},
      {"closed", program() + " >&-", "Bad file descriptor"},
      // Read and write ends of a FIFO, then the only read end closed: a pipe without reader.
      {"a pipe whose reader has gone", "mkfifo p && exec 5<>p 4>p 5<&- && " + program() + " >&4",
       "Broken pipe"},
  };
  // As a shell leaves it for its commands: the default, which ends a writer without a reader.
  std::signal(SIGPIPE, SIG_DFL);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (std::string(c.what) == "the full device" && !fs::exists("/dev/full")) continue;
    RunResult run = shell(c.command);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              std::string("morva-view: cannot write to standard output: ") + c.reason + "\n");
  }
}

TEST_F(ViewProgram, OpenBabelReadsTheFormulaAtomsAndBonds) {
  if (!haveTool("obabel")) GTEST_SKIP() << "obabel (Debian package openbabel) is not installed";
  struct Case {
    const char* fixture;
    const char* formula;
  };
  for (const Case& c : {Case{"ethane.f01", "C2H6"}, Case{"disilicon-hexachloride.f01", "Cl6Si2"}}) {
    SCOPED_TRACE(c.fixture);
    fs::copy_file(fixturePath(c.fixture), dir_ / "f01", fs::copy_options::overwrite_existing);
    ASSERT_EQ(view("--xyz m.xyz").status, 0);
    // The title line comes first, then the appended formula and the atom and bond counts.
    RunResult counts = shell("obabel -ixyz m.xyz -otxt --append 'formula atoms bonds'");
    ASSERT_EQ(counts.status, 0) << counts.err;
    EXPECT_NE(counts.out.find(std::string(" ") + c.formula + " 8 7\n"), std::string::npos)
        << counts.out;

    // Bonds perceived from the distances alone must be exactly A-A and each A with its own B.
    RunResult table = shell("obabel -ixyz m.xyz -omol");
    ASSERT_EQ(table.status, 0) << table.err;
    std::istringstream lines(table.out);
    std::string line;
    for (int i = 0; i < 4 + 8; ++i) std::getline(lines, line);
    std::set<std::pair<int, int>> bonds, expected;
    while (std::getline(lines, line) && line.rfind("M  END", 0) != 0) {
      int a = std::stoi(line.substr(0, 3)), b = std::stoi(line.substr(3, 3));
      bonds.insert({std::min(a, b), std::max(a, b)});
    }
    for (const view::Bond& bond : view::kBonds) expected.insert({bond.from + 1, bond.to + 1});
    EXPECT_EQ(bonds, expected) << table.out;
  }
}

// --- Just enough of PNG to look at the pixels: zlib stream, inflate, scanline filters. ---

class BitReader {
 public:
  explicit BitReader(const std::vector<std::uint8_t>& data, std::size_t start)
      : data_(data), pos_(start) {}
  int bit() {
    if (count_ == 0) {
      if (pos_ >= data_.size()) throw std::runtime_error("compressed data ends early");
      buffer_ = data_[pos_++];
      count_ = 8;
    }
    int b = buffer_ & 1;
    buffer_ >>= 1;
    --count_;
    return b;
  }
  unsigned bits(int n) {
    unsigned value = 0;
    for (int i = 0; i < n; ++i) value |= static_cast<unsigned>(bit()) << i;
    return value;
  }
  std::uint8_t alignedByte() {
    count_ = 0;
    if (pos_ >= data_.size()) throw std::runtime_error("stored block ends early");
    return data_[pos_++];
  }

 private:
  const std::vector<std::uint8_t>& data_;
  std::size_t pos_;
  unsigned buffer_ = 0;
  int count_ = 0;
};

/// Canonical Huffman code given by its code lengths, decoded one bit at a time.
struct Huffman {
  std::array<int, 16> counts{};
  std::vector<int> symbols;
  explicit Huffman(const std::vector<int>& lengths) {
    for (int length : lengths) ++counts[length];
    counts[0] = 0;
    std::array<int, 16> offsets{};
    for (int len = 1; len < 16; ++len) offsets[len] = offsets[len - 1] + counts[len - 1];
    symbols.resize(lengths.size());
    for (std::size_t s = 0; s < lengths.size(); ++s)
      if (lengths[s] != 0) symbols[offsets[lengths[s]]++] = static_cast<int>(s);
  }
  int decode(BitReader& in) const {
    int code = 0, first = 0, index = 0;
    for (int len = 1; len < 16; ++len) {
      code |= in.bit();
      if (code - counts[len] < first) return symbols[index + code - first];
      index += counts[len];
      first = (first + counts[len]) << 1;
      code <<= 1;
    }
    throw std::runtime_error("bad Huffman code");
  }
};

std::vector<std::uint8_t> inflate(const std::vector<std::uint8_t>& zlib) {
  static const int kLengthBase[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                    31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
  static const int kLengthExtra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                     2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
  static const int kDistanceBase[] = {
      1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
      193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
  static const int kDistanceExtra[] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                       6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
  std::vector<std::uint8_t> out;
  BitReader in(zlib, 2);  // past the two-byte zlib header
  for (bool last = false; !last;) {
    last = in.bit() != 0;
    unsigned type = in.bits(2);
    if (type == 0) {
      unsigned length = in.alignedByte();
      length |= static_cast<unsigned>(in.alignedByte()) << 8;
      in.alignedByte();
      in.alignedByte();
      for (unsigned i = 0; i < length; ++i) out.push_back(in.alignedByte());
      continue;
    }
    if (type == 3) throw std::runtime_error("reserved block type");
    std::vector<int> literalLengths, distanceLengths;
    if (type == 1) {
      literalLengths.assign(288, 8);
      std::fill(literalLengths.begin() + 144, literalLengths.begin() + 256, 9);
      std::fill(literalLengths.begin() + 256, literalLengths.begin() + 280, 7);
      distanceLengths.assign(30, 5);
    } else {
      int literals = static_cast<int>(in.bits(5)) + 257;
      int distances = static_cast<int>(in.bits(5)) + 1;
      int codeLengthCount = static_cast<int>(in.bits(4)) + 4;
      static const int kOrder[] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                   11, 4,  12, 3, 13, 2, 14, 1, 15};
      std::vector<int> codeLengths(19, 0);
      for (int i = 0; i < codeLengthCount; ++i)
        codeLengths[kOrder[i]] = static_cast<int>(in.bits(3));
      Huffman lengthCode(codeLengths);
      std::vector<int> lengths;
      while (static_cast<int>(lengths.size()) < literals + distances) {
        int symbol = lengthCode.decode(in);
        if (symbol < 16) {
          lengths.push_back(symbol);
        } else if (symbol == 16) {
          if (lengths.empty()) throw std::runtime_error("repeat with nothing before");
          lengths.insert(lengths.end(), 3 + in.bits(2), lengths.back());
        } else {
          lengths.insert(lengths.end(), symbol == 17 ? 3 + in.bits(3) : 11 + in.bits(7), 0);
        }
      }
      literalLengths.assign(lengths.begin(), lengths.begin() + literals);
      distanceLengths.assign(lengths.begin() + literals, lengths.end());
    }
    Huffman literalCode(literalLengths), distanceCode(distanceLengths);
    for (int symbol; (symbol = literalCode.decode(in)) != 256;) {
      if (symbol < 256) {
        out.push_back(static_cast<std::uint8_t>(symbol));
        continue;
      }
      int length =
          kLengthBase[symbol - 257] + static_cast<int>(in.bits(kLengthExtra[symbol - 257]));
      int d = distanceCode.decode(in);
      std::size_t distance =
          static_cast<std::size_t>(kDistanceBase[d]) + in.bits(kDistanceExtra[d]);
      if (distance > out.size()) throw std::runtime_error("distance too far back");
      for (int i = 0; i < length; ++i) out.push_back(out[out.size() - distance]);
    }
  }
  return out;
}

struct Image {
  std::uint32_t width = 0, height = 0;
  std::vector<std::array<std::uint8_t, 4>> pixels;  // RGBA, row by row
  const std::array<std::uint8_t, 4>& at(std::uint32_t x, std::uint32_t y) const {
    return pixels.at(static_cast<std::size_t>(y) * width + x);
  }
};

std::uint32_t bigEndian(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
  return value;
}

/// 8-bit RGB or RGBA, not interlaced: what the renderer writes.
Image decodePng(const std::string& png) {
  if (png.size() < 8 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0)
    throw std::runtime_error("not a PNG");
  Image image;
  int channels = 0;
  std::vector<std::uint8_t> compressed;
  for (std::size_t at = 8; at + 8 <= png.size();) {
    std::uint32_t length = bigEndian(png, at);
    std::string type = png.substr(at + 4, 4);
    if (type == "IHDR") {
      image.width = bigEndian(png, at + 8);
      image.height = bigEndian(png, at + 12);
      int depth = static_cast<std::uint8_t>(png[at + 16]);
      int colourType = static_cast<std::uint8_t>(png[at + 17]);
      if (depth != 8 || (colourType != 2 && colourType != 6) || png[at + 20] != 0)
        throw std::runtime_error("unexpected PNG pixel format");
      channels = colourType == 6 ? 4 : 3;
    } else if (type == "IDAT") {
      compressed.insert(compressed.end(), png.begin() + static_cast<long>(at) + 8,
                        png.begin() + static_cast<long>(at + 8 + length));
    }
    at += 12 + length;
  }
  std::vector<std::uint8_t> raw = inflate(compressed);
  std::size_t stride = static_cast<std::size_t>(image.width) * channels;
  if (raw.size() != (stride + 1) * image.height) throw std::runtime_error("wrong data size");
  std::vector<std::uint8_t> previous(stride, 0), row(stride);
  for (std::uint32_t y = 0; y < image.height; ++y) {
    const std::uint8_t* line = &raw[y * (stride + 1)];
    for (std::size_t i = 0; i < stride; ++i) {
      int a = i >= static_cast<std::size_t>(channels) ? row[i - channels] : 0;
      int b = previous[i];
      int c = i >= static_cast<std::size_t>(channels) ? previous[i - channels] : 0;
      int predictor = 0;
      switch (line[0]) {
        case 0:
          break;
        case 1:
          predictor = a;
          break;
        case 2:
          predictor = b;
          break;
        case 3:
          predictor = (a + b) / 2;
          break;
        case 4: {
          int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
          predictor = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
          break;
        }
        default:
          throw std::runtime_error("bad filter type");
      }
      row[i] = static_cast<std::uint8_t>(line[1 + i] + predictor);
    }
    for (std::size_t x = 0; x < image.width; ++x)
      image.pixels.push_back({row[x * channels], row[x * channels + 1], row[x * channels + 2],
                              channels == 4 ? row[x * channels + 3] : std::uint8_t{255}});
    previous = row;
  }
  return image;
}

TEST_F(ViewProgram, SvgIsWellFormedForAnyFileName) {
  if (!haveTool("xmllint"))
    GTEST_SKIP() << "xmllint (Debian package libxml2-utils) is not installed";
  // Markup characters, a tab and a byte that is not UTF-8 in the name the picture shows.
  std::string name = "a&b<c>\"d\t\xff\xc3\xa9.f01";
  fs::copy_file(fixturePath("ethane.f01"), dir_ / name);
  RunResult run = view("--svg p.svg 'a&b<c>\"d'\"$(printf '\\t\\377\\303\\251')\".f01");
  ASSERT_EQ(run.status, 0) << run.err;
  RunResult lint = shell("xmllint --noout p.svg");
  EXPECT_EQ(lint.status, 0) << lint.err;
  EXPECT_NE(readFile(dir_ / "p.svg").find("a&amp;b&lt;c&gt;&quot;d??\xc3\xa9.f01"),
            std::string::npos);
}

TEST_F(ViewProgram, RendererDrawsTheEthanePicture) {
  if (!haveTool("rsvg-convert"))
    GTEST_SKIP() << "rsvg-convert (Debian package librsvg2-bin) is not installed";
  fs::copy_file(fixturePath("ethane.f01"), dir_ / "f01");
  ASSERT_EQ(view("--svg e.svg").status, 0);
  RunResult render = shell("rsvg-convert -f png -o e.png e.svg");
  ASSERT_EQ(render.status, 0) << render.err;
  std::string png = readFile(dir_ / "e.png");
  ASSERT_FALSE(png.empty());
  Image image = decodePng(png);
  EXPECT_EQ(image.width, 480u);
  EXPECT_EQ(image.height, 532u);  // the picture and five legend rows below it

  std::set<std::array<std::uint8_t, 4>> colours(image.pixels.begin(), image.pixels.end());
  EXPECT_GT(colours.size(), 16u) << "shaded balls give many colours";
  EXPECT_EQ(image.at(0, 0), (std::array<std::uint8_t, 4>{255, 255, 255, 255}));
  // Carbon is dark grey: the two carbon balls cover thousands of such pixels, far more than
  // the outlines and the legend's letters (under a thousand).
  std::size_t carbon = 0;
  for (const auto& p : image.pixels)
    if (p[0] >= 0x30 && p[0] <= 0x70 && std::abs(p[0] - p[1]) < 6 && std::abs(p[1] - p[2]) < 6)
      ++carbon;
  EXPECT_GT(carbon, 5000u);

  // The last ball painted is in front of everything; below its label it shows its own colour.
  std::string svg = readFile(dir_ / "e.svg");
  std::smatch ball;
  std::regex circle(
      "<circle cx=\"([0-9.]+)\" cy=\"([0-9.]+)\" r=\"([0-9.]+)\" fill=\"url\\(#ball-(\\w+)\\)");
  std::string front;
  double x = 0, y = 0;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), circle); it != std::sregex_iterator();
       ++it) {
    x = std::stod((*it)[1]);
    y = std::stod((*it)[2]) + 0.6 * std::stod((*it)[3]);
    front = (*it)[4];
  }
  ASSERT_EQ(front, "H");
  const auto& p = image.at(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
  EXPECT_GT(p[0], 0xA0);
  EXPECT_EQ(p[0], p[1]);
  EXPECT_EQ(p[1], p[2]);
}

}  // namespace
