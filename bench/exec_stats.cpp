// Starts a program RUNS times, one after another, with this program's standard input, output
// and error, and writes a line a run to REPORT:
//
//   STARTED_NS SPAWNED_NS EXITED_NS STATUS MAX_RSS_KIB CPU_S
//
// STARTED_NS is when posix_spawn was called, SPAWNED_NS when it returned (the child has exec'ed
// by then, but on a busy machine this starter may get a processor again only well after), and
// EXITED_NS when wait4 returned, all CLOCK_MONOTONIC nanoseconds; STATUS the exit status (128 + N
// after signal N); MAX_RSS_KIB and CPU_S the child's peak resident memory and user + system
// processor time from wait4. A child's peak counts the memory it had before its exec: a child of
// posix_spawn shares its parent's until then, so this starter must be small. A benchmark
// interpreter's own child would read as large as the interpreter.
//
//   rx11_exec_stats RUNS REPORT PROGRAM [ARGS...]

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

extern char** environ;

namespace {

constexpr int kUsage = 64;
constexpr int kCannotStart = 71;
constexpr int kCannotReport = 73;

long long NowNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000000000LL + t.tv_nsec;
}

double Seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6;
}

int ExitCode(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + WTERMSIG(status);
}

// One run of argv[0...]; false with a message when it could not be started or waited for.
bool RunOnce(char** argv, FILE* report) {
  pid_t pid = 0;
  const long long started = NowNs();
  const int error = posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ);
  const long long spawned = NowNs();
  if (error != 0) {
    std::fprintf(stderr, "rx11_exec_stats: cannot start %s: %s\n", argv[0], std::strerror(error));
    return false;
  }
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0) {
    if (errno == EINTR) continue;
    std::fprintf(stderr, "rx11_exec_stats: cannot wait for %s: %s\n", argv[0],
                 std::strerror(errno));
    return false;
  }
  const long long exited = NowNs();
  std::fprintf(report, "%lld %lld %lld %d %ld %.6f\n", started, spawned, exited, ExitCode(status),
               usage.ru_maxrss, Seconds(usage.ru_utime) + Seconds(usage.ru_stime));
  return std::fflush(report) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc >= 4 ? std::atoi(argv[1]) : 0;
  if (runs < 1) {
    std::fprintf(stderr, "usage: rx11_exec_stats RUNS REPORT PROGRAM [ARGS...]\n");
    return kUsage;
  }
  FILE* report = std::fopen(argv[2], "w");
  if (report == nullptr) {
    std::fprintf(stderr, "rx11_exec_stats: cannot create %s: %s\n", argv[2], std::strerror(errno));
    return kCannotReport;
  }
  for (int i = 0; i < runs; ++i) {
    if (!RunOnce(argv + 3, report)) return kCannotStart;
  }
  return std::fclose(report) == 0 ? 0 : kCannotReport;
}
