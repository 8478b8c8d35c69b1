/* The floor of the monitor benchmark: a blocking reader of DEVICE that prints one line a MIDI
 * message as it completes, its time since the start and its bytes ("0.512 < 99 24 64"), each
 * line written at once. Real-time bytes (F8-FF) are a line each, wherever they fall; channel
 * messages take running status; system exclusive runs to F7. Ends at SIGINT or SIGTERM.
 *
 *   monitor_floor DEVICE
 */
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

static struct timespec start;

static void print_message(const unsigned char* bytes, size_t n) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  const long long ms = (now.tv_sec - start.tv_sec) * 1000LL + (now.tv_nsec - start.tv_nsec) / 1000000;
  char line[64];
  int at = snprintf(line, sizeof line, "%lld.%03lld <", ms / 1000, ms % 1000);
  for (size_t i = 0; i < n && i < 6 && at < (int)sizeof line - 8; ++i) {
    at += snprintf(line + at, sizeof line - at, " %02X", bytes[i]);
  }
  if (n > 6) at += snprintf(line + at, sizeof line - at, " ...");
  line[at++] = '\n';
  if (write(1, line, (size_t)at) != at) _exit(74);
}

static size_t data_length(unsigned char status) {
  switch (status & 0xF0) {
    case 0xC0:
    case 0xD0:
      return 1;
    case 0xF0:
      return status == 0xF2 ? 2 : (status == 0xF1 || status == 0xF3) ? 1 : 0;
    default:
      return 2;
  }
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: monitor_floor DEVICE\n");
    return 64;
  }
  const int fd = open(argv[1], O_RDONLY | O_NOCTTY);
  if (fd < 0) {
    perror(argv[1]);
    return 69;
  }
  struct termios raw;
  if (tcgetattr(fd, &raw) == 0) {
    cfmakeraw(&raw);
    tcsetattr(fd, TCSANOW, &raw);
  }
  clock_gettime(CLOCK_MONOTONIC, &start);
  static unsigned char message[16384];
  size_t length = 0, wanted = 0;
  int in_sysex = 0;
  unsigned char running = 0;
  unsigned char buffer[256];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) return got == 0 ? 0 : 74;
    for (ssize_t i = 0; i < got; ++i) {
      const unsigned char b = buffer[i];
      if (b >= 0xF8) {
        print_message(&b, 1);
      } else if (b == 0xF7 && in_sysex) {
        if (length < sizeof message) message[length++] = b;
        print_message(message, length);
        in_sysex = 0;
        length = 0;
      } else if (b >= 0x80) {
        if (in_sysex) print_message(message, length);
        in_sysex = b == 0xF0;
        running = b < 0xF0 ? b : 0;
        message[0] = b;
        length = 1;
        wanted = in_sysex ? 0 : data_length(b);
        if (!in_sysex && wanted == 0) {
          print_message(message, length);
          length = 0;
        }
      } else if (in_sysex) {
        if (length < sizeof message) message[length++] = b;
      } else {
        if (wanted == 0 && running) {
          length = 0;
          wanted = data_length(running);
        }
        message[length++] = b;
        if (wanted > 0 && --wanted == 0) {
          print_message(message, length);
          length = 0;
        }
      }
    }
  }
}
