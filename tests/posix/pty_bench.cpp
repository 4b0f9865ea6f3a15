// Benchmark, not a test: 10 MB texts (prose, UTF-8 prose, ANSI-coloured
// text) through bramtok on a pseudo-terminal, a key sent at every pause,
// against cat and against the floor (the least a pager can do: pager_floor)
// on the same kind of terminal in the same run. Prints the CPU time of each
// (user + system, which includes the terminal driver's work), bramtok's
// ratio to each, bramtok's system calls per 512-byte block outside the
// pauses and per pause, counted with strace, and the user-space
// instructions of bramtok per input byte and per pause, counted with
// callgrind: these, unlike CPU times, come out the same from run to run.
// The cost of a pause is what a lower terminal, which pauses about twice as
// often on the same text, adds per pause it adds.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr size_t TEXT_SIZE = 10 * 1024 * 1024;
constexpr size_t BLOCK = 512;
constexpr char BANNER_MARK[] = "[ BRAMTOK - press";

struct Run {
  double user = 0;
  double system = 0;
  long pauses = 0;
  int status = -1;
};

// Lines of 20 to 75 printable characters, each ended by a line feed.
std::string make_prose() {
  std::string text;
  text.reserve(TEXT_SIZE);
  unsigned seed = 12345;
  while (text.size() < TEXT_SIZE) {
    seed = seed * 1103515245u + 12345u;
    const size_t length = 20 + (seed >> 16) % 56;
    for (size_t i = 0; i < length; ++i) text += static_cast<char>(' ' + (seed + i * 7) % 95);
    text += '\n';
  }
  text.resize(TEXT_SIZE);
  return text;
}

// Lines of words, a few of them ending in a line feed, from `words`.
std::string make_from_words(const std::vector<std::string>& words) {
  std::string text;
  text.reserve(TEXT_SIZE + 128);
  unsigned seed = 54321;
  size_t line = 0;
  size_t line_end = 40;
  while (text.size() < TEXT_SIZE) {
    seed = seed * 1103515245u + 12345u;
    const std::string& word = words[(seed >> 16) % words.size()];
    text += word;
    line += word.size();
    if (line < line_end) {
      text += ' ';
      ++line;
      continue;
    }
    text += '\n';
    line = 0;
    line_end = 20 + (seed >> 8) % 50;
  }
  text.resize(TEXT_SIZE);
  return text;
}

// European prose with accents, some Greek and Cyrillic, now and then a wide
// character: about one byte in seven from 80h up.
std::string make_utf8_prose() {
  return make_from_words({"the",  "über",    "café", "naïve", "façade", "déjà",  "vu",     "straße",
                          "and",  "señor",   "of",   "λόγος", "мир",    "a",     "text",   "pager",
                          "köln", "smörgås", "to",   "in",    "élan",   "crème", "brûlée", "is",
                          "that", "日本",    "for",  "it",    "with",   "as",    "fjörd",  "was",
                          "on",   "œuvre",   "be",   "at"});
}

// Words in colours, as a listing or a search prints them: SGR sequences
// around one word in three.
std::string make_coloured_text() {
  return make_from_words({"\x1b[01;34msrc\x1b[0m", "main.cpp", "the", "\x1b[01;31mmatch\x1b[0m",
                          "file", "\x1b[32m+added line\x1b[m", "of", "text", "\x1b[1mbold\x1b[0m",
                          "and", "\x1b[01;32mrun.sh\x1b[0m", "lines", "\x1b[35m42\x1b[m", "to",
                          "page", "\x1b[36m--\x1b[m", "in", "out"});
}

constexpr int ROUNDS = 5;
// A terminal this low pauses about twice as often as one of 25 rows.
constexpr unsigned short LOWER_ROWS = 13;

double seconds(const timeval& time) {
  return static_cast<double>(time.tv_sec) + time.tv_usec / 1e6;
}

// The locale bramtok runs in: UTF-8, as most terminals are today.
constexpr char LOCALE[] = "LC_ALL=C.UTF-8";

// Runs `argv` with the file on standard input and an 80-column pseudo-terminal
// of `rows` as its terminal, in LOCALE; answers every banner with a key.
Run run_on_pty(const std::vector<std::string>& argv, const std::string& input_path,
               unsigned short rows = 25) {
  winsize size{};
  size.ws_row = rows;
  size.ws_col = 80;
  int master = -1;
  int slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
    perror("openpty");
    exit(1);
  }
  const pid_t child = fork();
  if (child == 0) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    const int input = open(input_path.c_str(), O_RDONLY);
    const int null_output = open("/dev/null", O_WRONLY);
    dup2(input, 0);
    dup2(slave, 1);
    dup2(null_output, 2);
    for (int fd = 3; fd < 1024; ++fd) close(fd);
    putenv(const_cast<char*>(LOCALE));
    std::vector<char*> pointers;
    for (const std::string& argument : argv)
      pointers.push_back(const_cast<char*>(argument.c_str()));
    pointers.push_back(nullptr);
    execvp(pointers[0], pointers.data());
    _exit(127);
  }
  close(slave);
  Run run;
  std::string tail;
  char chunk[65536];
  rusage usage{};
  int wait_status = 0;
  for (;;) {
    pollfd watch{master, POLLIN, 0};
    poll(&watch, 1, 100);
    const ssize_t got = read(master, chunk, sizeof chunk);
    if (got > 0) {
      std::string window = tail + std::string(chunk, static_cast<size_t>(got));
      for (size_t at = window.find(BANNER_MARK); at != std::string::npos;
           at = window.find(BANNER_MARK, at + 1)) {
        ++run.pauses;
        if (write(master, " ", 1) != 1) perror("key");
      }
      const size_t keep = sizeof BANNER_MARK - 2;
      tail = window.size() > keep ? window.substr(window.size() - keep) : window;
      continue;
    }
    // No data, or no slave open for a moment: the end is told by the wait.
    if (wait4(child, &wait_status, WNOHANG, &usage) == child) break;
  }
  close(master);
  run.user = seconds(usage.ru_utime);
  run.system = seconds(usage.ru_stime);
  run.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  return run;
}

double cpu(const Run& run) {
  return run.user + run.system;
}

struct CallCounts {
  long data_reads = 0;       // read() of the data's descriptor
  long terminal_writes = 0;  // write() to the terminal
  long key_waits = 0;        // ioctl(TCFLSH) before each key read
  long key_reads = 0;        // read() of the terminal
  long other = 0;
};

// Counts bramtok's system calls from an strace log.
CallCounts count_calls(const std::string& log_path) {
  CallCounts counts;
  std::ifstream log(log_path);
  std::string line;
  while (std::getline(log, line)) {
    if (line.rfind("read(3,", 0) == 0) {
      ++counts.data_reads;
    } else if (line.rfind("write(1,", 0) == 0) {
      ++counts.terminal_writes;
    } else if (line.rfind("ioctl(0, TCFLSH", 0) == 0) {
      ++counts.key_waits;
    } else if (line.rfind("read(0,", 0) == 0) {
      ++counts.key_reads;
    } else if (!line.empty() && line[0] != '+' && line[0] != '-') {
      ++counts.other;
    }
  }
  return counts;
}

bool installed(const char* program) {
  return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

// The instructions `program` executes in user space on the text, from
// callgrind's summary; -1 if there is none.
struct Counted {
  long instructions = -1;
  long pauses = 0;
};

Counted count_instructions(const std::string& program, const std::string& text_path,
                           const std::string& out_path, unsigned short rows = 25) {
  const Run run =
      run_on_pty({"valgrind", "--tool=callgrind", "--callgrind-out-file=" + out_path, program},
                 text_path, rows);
  std::ifstream profile(out_path);
  std::string line;
  long instructions = -1;
  while (std::getline(profile, line))
    if (line.rfind("summary: ", 0) == 0) instructions = std::stol(line.substr(9));
  std::remove(out_path.c_str());
  return Counted{instructions, run.pauses};
}

struct Text {
  const char* name;
  std::string path;
};

// The fastest of ROUNDS runs of each program, turn about: other work on the
// machine only ever adds time.
void compare_cpu(const std::string& bramtok, const Text& text) {
  Run cat;
  Run floor;
  Run pager;
  for (int round = 0; round < ROUNDS; ++round) {
    const Run cat_now = run_on_pty({"cat"}, text.path);
    const Run floor_now = run_on_pty({PAGER_FLOOR_PATH}, text.path);
    const Run pager_now = run_on_pty({bramtok}, text.path);
    if (round == 0 || cpu(cat_now) < cpu(cat)) cat = cat_now;
    if (round == 0 || cpu(floor_now) < cpu(floor)) floor = floor_now;
    if (round == 0 || cpu(pager_now) < cpu(pager)) pager = pager_now;
  }
  const double cat_cpu = cpu(cat);
  const double floor_cpu = cpu(floor);
  const double pager_cpu = cpu(pager);
  printf("%s, CPU time, the least of %d runs each:\n", text.name, ROUNDS);
  printf("  cat:     CPU %.3f s (user %.3f + system %.3f), status %d\n", cat_cpu, cat.user,
         cat.system, cat.status);
  printf("  floor:   CPU %.3f s (user %.3f + system %.3f), status %d, %ld pauses, a key at each\n",
         floor_cpu, floor.user, floor.system, floor.status, floor.pauses);
  printf("  bramtok: CPU %.3f s (user %.3f + system %.3f), status %d, %ld pauses, a key at each\n",
         pager_cpu, pager.user, pager.system, pager.status, pager.pauses);
  printf("  ratio bramtok / cat: %.2f, bramtok / floor: %.2f (floor / cat: %.2f)\n",
         cat_cpu > 0 ? pager_cpu / cat_cpu : 0.0, floor_cpu > 0 ? pager_cpu / floor_cpu : 0.0,
         cat_cpu > 0 ? floor_cpu / cat_cpu : 0.0);
}

long total(const CallCounts& calls) {
  return calls.data_reads + calls.terminal_writes + calls.key_waits + calls.key_reads + calls.other;
}

CallCounts trace_calls(const std::string& bramtok, const Text& text, const std::string& log_path,
                       unsigned short rows, long& pauses) {
  pauses = run_on_pty({"strace", "-qq", "-o", log_path, bramtok}, text.path, rows).pauses;
  const CallCounts calls = count_calls(log_path);
  std::remove(log_path.c_str());
  return calls;
}

void count_system_calls(const std::string& bramtok, const Text& prose,
                        const std::string& log_path) {
  if (!installed("strace")) {
    printf("system calls: strace is not installed, not counted\n");
    return;
  }
  long pauses = 0;
  const CallCounts calls = trace_calls(bramtok, prose, log_path, 25, pauses);
  long lower_pauses = 0;
  const CallCounts lower = trace_calls(bramtok, prose, log_path, LOWER_ROWS, lower_pauses);
  const long blocks = static_cast<long>(TEXT_SIZE / BLOCK);
  // A pause costs the wait's flush, the key read and the one write that
  // shows the banner with the text before it.
  const long writes_outside = calls.terminal_writes - calls.key_waits;
  printf("system calls on %s, counted with strace (%ld pauses):\n", prose.name, pauses);
  printf(
      "  data reads %ld, terminal writes %ld, key waits %ld (each a flush and a read), other "
      "%ld\n",
      calls.data_reads, calls.terminal_writes, calls.key_waits, calls.other);
  printf("  per 512-byte block outside the pauses: %.2f (read %.2f, write %.2f)\n",
         static_cast<double>(calls.data_reads + writes_outside) / blocks,
         static_cast<double>(calls.data_reads) / blocks,
         static_cast<double>(writes_outside) / blocks);
  printf("  per pause: %.2f (on %d rows: %ld calls, %ld pauses)\n",
         lower_pauses > pauses
             ? static_cast<double>(total(lower) - total(calls)) / (lower_pauses - pauses)
             : 0.0,
         LOWER_ROWS, total(lower), lower_pauses);
}

void count_all_instructions(const std::string& bramtok, const std::vector<Text>& texts,
                            const std::string& profile_path) {
  if (!installed("valgrind")) {
    printf("instructions: valgrind is not installed, not counted\n");
    return;
  }
  printf("user-space instructions, counted with callgrind:\n");
  const Counted floor = count_instructions(PAGER_FLOOR_PATH, texts[0].path, profile_path);
  printf("  floor on %s: %ld (%.2f per input byte)\n", texts[0].name, floor.instructions,
         static_cast<double>(floor.instructions) / TEXT_SIZE);
  Counted prose;
  for (const Text& text : texts) {
    const Counted counted = count_instructions(bramtok, text.path, profile_path);
    if (&text == &texts[0]) prose = counted;
    printf("  bramtok on %s: %ld (%.2f per input byte, %ld pauses)\n", text.name,
           counted.instructions, static_cast<double>(counted.instructions) / TEXT_SIZE,
           counted.pauses);
  }
  const Counted lower = count_instructions(bramtok, texts[0].path, profile_path, LOWER_ROWS);
  printf("  bramtok per pause: %.0f (%s on %d rows: %ld, %ld pauses)\n",
         lower.pauses > prose.pauses
             ? static_cast<double>(lower.instructions - prose.instructions) /
                   static_cast<double>(lower.pauses - prose.pauses)
             : 0.0,
         texts[0].name, LOWER_ROWS, lower.instructions, lower.pauses);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: pty_bench PATH-TO-BRAMTOK\n");
    return 2;
  }
  const std::string bramtok = argv[1];
  const std::filesystem::path directory = std::filesystem::temp_directory_path();
  const std::string base = (directory / ("bramtok-bench-" + std::to_string(getpid()))).string();
  const std::vector<Text> texts = {
      {"prose", base + ".prose"},
      {"UTF-8 prose", base + ".utf8"},
      {"ANSI-coloured text", base + ".ansi"},
  };
  std::ofstream(texts[0].path, std::ios::binary) << make_prose();
  std::ofstream(texts[1].path, std::ios::binary) << make_utf8_prose();
  std::ofstream(texts[2].path, std::ios::binary) << make_coloured_text();

  printf("input: texts of %zu bytes with LF line ends, %zu blocks of %zu bytes, 80x25 pty, %s\n",
         TEXT_SIZE, TEXT_SIZE / BLOCK, BLOCK, LOCALE);
  for (const Text& text : texts) compare_cpu(bramtok, text);
  count_system_calls(bramtok, texts[0], base + ".strace");
  count_all_instructions(bramtok, texts, base + ".callgrind");
  for (const Text& text : texts) std::remove(text.path.c_str());
  return 0;
}
