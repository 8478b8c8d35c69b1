// A tempo clock's dry run: every message printed as it is planned.

#include "commands/tempo/tempo_dry_run.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <sstream>
#include <streambuf>
#include <string>

namespace rx11 {
namespace {

std::string Printed(const ClockRun& run) {
  std::ostringstream out;
  PrintClockRun(run, out);
  return out.str();
}

std::string Repeated(const std::string& line, size_t times) {
  std::string text;
  for (size_t i = 0; i < times; ++i) text += line;
  return text;
}

TEST(PrintClockRun, StartTheClocksAndStopOneALineAsTheMidiLogWritesThem) {
  const std::string clock = "> F8\n";
  EXPECT_EQ(Printed({{1200}, false, 48, true}), "> FA\n" + Repeated(clock, 48) + "> FC\n");
  EXPECT_EQ(Printed({{1200}, false, 24, false}), Repeated(clock, 24)) << "no Start or Stop";
  EXPECT_EQ(Printed({{3000}, false, 50, true}), "> FA\n" + Repeated(clock, 50) + "> FC\n")
      << "a part of a beat";
  EXPECT_EQ(Printed({{200}, false, 1, false}), clock);
}

// Takes what is printed without keeping it: counts its lines, keeps the last, and notes the
// most heap in use at any write.
class CountingOutput final : public std::streambuf {
 public:
  CountingOutput() { setp(buffer_, buffer_ + sizeof buffer_); }
  ~CountingOutput() override { Take(); }

  size_t lines = 0;
  std::string last_line;
  size_t most_heap = 0;

 protected:
  int_type overflow(int_type c) override {
    Take();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override {
    Take();
    return 0;
  }

 private:
  void Take() {
    for (const char* p = pbase(); p < pptr(); ++p) {
      if (*p == '\n') {
        ++lines;
        last_line = line_;
        line_.clear();
      } else {
        line_ += *p;
      }
    }
    setp(buffer_, buffer_ + sizeof buffer_);
    most_heap = std::max(most_heap, mallinfo2().uordblks);
  }

  char buffer_[4096];
  std::string line_;
};

// 100,000 beats are 2.4 million clocks: a run held whole before it is printed would have some
// 100 MiB on the heap by its first write. Printed as planned it holds a beat's line.
TEST(PrintClockRun, PrintsAsItGoesWithMemoryThatDoesNotGrowWithTheBeats) {
  constexpr uint64_t kBeats = 100'000;
  CountingOutput counted;
  std::ostream out(&counted);
  const size_t before = mallinfo2().uordblks;
  PrintClockRun({{1200}, false, kBeats * 24, true}, out);
  out.flush();
  EXPECT_EQ(counted.lines, kBeats * 24 + 2);
  EXPECT_EQ(counted.last_line, "> FC");
  EXPECT_LT(counted.most_heap, before + 1024 * 1024) << "the heap grew while it printed";
}

// A write that fails (a full disk, a reader gone) ends the printing there: ten million beats
// into /dev/full are not written on for nothing.
class FailingOutput final : public std::streambuf {
 public:
  int writes = 0;

 protected:
  int_type overflow(int_type) override {
    ++writes;
    return traits_type::eof();
  }
  std::streamsize xsputn(const char*, std::streamsize) override {
    ++writes;
    return 0;
  }
};

TEST(PrintClockRun, StopsAtTheFirstWriteThatFails) {
  FailingOutput failing;
  std::ostream out(&failing);
  PrintClockRun({{1200}, false, uint64_t{10'000'000} * 24, true}, out);
  EXPECT_TRUE(out.bad());
  EXPECT_EQ(failing.writes, 1);
}

}  // namespace
}  // namespace rx11
