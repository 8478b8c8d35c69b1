/* The receiver of the tempo clock benchmark: makes a pseudo terminal, prints its device's path
 * on a line, then reads what is written to it and prints the monotonic time in nanoseconds at
 * which each timing clock (F8) arrived, one a line, until COUNT have come or nothing comes for
 * TIMEOUT seconds. It blocks in read(), so it wakes once a byte.
 *
 *   clock_stamp COUNT TIMEOUT
 */
#define _DEFAULT_SOURCE
#define _XOPEN_SOURCE 600
#include <fcntl.h>
#include <poll.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: clock_stamp COUNT TIMEOUT\n");
    return 64;
  }
  const long count = strtol(argv[1], NULL, 10);
  const int timeout_ms = atoi(argv[2]) * 1000;
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    perror("posix_openpt");
    return 71;
  }
  const char* name = ptsname(master);
  /* Held open so that the writer's close is no hang-up; raw, so every byte passes as it is. */
  const int slave = open(name, O_RDWR | O_NOCTTY);
  struct termios modes;
  tcgetattr(slave, &modes);
  cfmakeraw(&modes);
  tcsetattr(slave, TCSANOW, &modes);
  printf("%s\n", name);
  fflush(stdout);
  uint64_t* stamps = malloc(sizeof(uint64_t) * (size_t)count);
  long got = 0;
  while (got < count) {
    struct pollfd in = {master, POLLIN, 0};
    if (poll(&in, 1, timeout_ms) <= 0) break;
    unsigned char buffer[256];
    const ssize_t n = read(master, buffer, sizeof buffer);
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (n <= 0) break;
    for (ssize_t i = 0; i < n && got < count; ++i) {
      if (buffer[i] == 0xF8) stamps[got++] = (uint64_t)now.tv_sec * 1000000000ull + (uint64_t)now.tv_nsec;
    }
  }
  for (long i = 0; i < got; ++i) printf("%llu\n", (unsigned long long)stamps[i]);
  free(stamps);
  close(slave);
  return got == count ? 0 : 1;
}
