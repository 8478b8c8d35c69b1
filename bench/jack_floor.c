// The floor of a send over JACK: a minimal JACK client that hands the bytes of FILE (one
// system-exclusive message) to PORT as one event, once a MIDI cable would have carried them
// (320 us a byte, counted from the client's activation), as rx11 does with a dump, and ends
// once the server has taken it.
//
//   rx11_jack_floor PORT FILE

#include <jack/jack.h>
#include <jack/midiport.h>
#include <semaphore.h>
#include <stdatomic.h>
#include <stdio.h>
#include <time.h>

enum { kLargest = 65536, kUnavailable = 69, kNoInput = 66, kUsage = 64 };
static const long long kWireByteNs = 320000;

static jack_port_t* out;
static unsigned char message[kLargest];
static size_t length;
static atomic_int due;  // the cable has carried the message: hand it over in the next cycle
static sem_t handed;

static int Process(jack_nframes_t frames, void* unused) {
  (void)unused;
  void* buffer = jack_port_get_buffer(out, frames);
  jack_midi_clear_buffer(buffer);
  if (atomic_exchange(&due, 0) && jack_midi_event_write(buffer, 0, message, length) == 0) {
    sem_post(&handed);
  }
  return 0;
}

static struct timespec After(struct timespec start, long long ns) {
  ns += start.tv_nsec;
  start.tv_sec += ns / 1000000000;
  start.tv_nsec = ns % 1000000000;
  return start;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: rx11_jack_floor PORT FILE\n");
    return kUsage;
  }
  FILE* file = fopen(argv[2], "rb");
  if (!file) {
    perror(argv[2]);
    return kNoInput;
  }
  length = fread(message, 1, sizeof message, file);
  fclose(file);
  sem_init(&handed, 0, 0);
  jack_status_t status;
  jack_client_t* client = jack_client_open("floor", JackNoStartServer, &status);
  if (!client) {
    fprintf(stderr, "rx11_jack_floor: no JACK client (status 0x%x)\n", (unsigned)status);
    return kUnavailable;
  }
  out = jack_port_register(client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
  jack_set_process_callback(client, Process, NULL);
  struct timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  if (!out || jack_activate(client) != 0 || jack_connect(client, jack_port_name(out), argv[1])) {
    fprintf(stderr, "rx11_jack_floor: cannot connect to %s\n", argv[1]);
    jack_client_close(client);
    return kUnavailable;
  }
  const struct timespec carried = After(start, (long long)length * kWireByteNs);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &carried, NULL) != 0) {
  }
  atomic_store(&due, 1);
  while (sem_wait(&handed) != 0) {
  }
  jack_client_close(client);
  return 0;
}
