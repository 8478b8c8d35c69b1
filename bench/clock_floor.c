/* The floor of the tempo clock benchmark: a timing clock (F8) written to DEVICE at each instant
 * first + k x 60 s / (24 x BPM), sleeping to absolute instants of the monotonic clock.
 *
 *   clock_floor DEVICE TENTHS_OF_BPM CLOCKS
 */
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: clock_floor DEVICE TENTHS_OF_BPM CLOCKS\n");
    return 64;
  }
  const int fd = open(argv[1], O_WRONLY | O_NOCTTY);
  if (fd < 0) {
    perror(argv[1]);
    return 69;
  }
  const uint64_t tenths = strtoull(argv[2], NULL, 10);
  const uint64_t clocks = strtoull(argv[3], NULL, 10);
  /* 60 s / (24 x BPM) = 25 s / tenths of a BPM. */
  const uint64_t per_tenths = 25000000000ull;
  struct timespec first;
  clock_gettime(CLOCK_MONOTONIC, &first);
  const uint64_t origin = (uint64_t)first.tv_sec * 1000000000ull + (uint64_t)first.tv_nsec;
  const unsigned char clock_byte = 0xF8;
  for (uint64_t k = 0; k < clocks; ++k) {
    const uint64_t at = origin + (k / tenths) * per_tenths + (k % tenths) * per_tenths / tenths;
    const struct timespec due = {(time_t)(at / 1000000000ull), (long)(at % 1000000000ull)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, NULL) == EINTR) {
    }
    if (write(fd, &clock_byte, 1) != 1) {
      perror("write");
      return 74;
    }
  }
  return 0;
}
