/* The receiver of the tempo clock benchmark over JACK: a JACK client "stamp" with one input
 * port for each clock source named on its command line. It stamps every timing clock (F8) that
 * reaches a port with its frame (the cycle's last_frame_time + the event's offset), starts the
 * JACK transport once every port is connected (a transport-driven source starts then), and
 * ends once COUNT clocks have come to each port or nothing has come for TIMEOUT seconds,
 * printing "PORT FRAME" for each clock in the order they came, after a line "rate RATE".
 *
 *   clock_frames COUNT TIMEOUT PORT...
 */
#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/transport.h>
#include <stdatomic.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

enum { kPorts = 4, kUsage = 64, kUnavailable = 69 };

static jack_client_t* client;
static int ports;
static jack_port_t* in[kPorts];
static long count;
static uint32_t* stamps[kPorts];
static atomic_long got[kPorts];

static int Process(jack_nframes_t frames, void* unused) {
  (void)unused;
  const jack_nframes_t start = jack_last_frame_time(client);
  for (int p = 0; p < ports; ++p) {
    void* buffer = jack_port_get_buffer(in[p], frames);
    const uint32_t events = jack_midi_get_event_count(buffer);
    for (uint32_t i = 0; i < events; ++i) {
      jack_midi_event_t event;
      if (jack_midi_event_get(&event, buffer, i) != 0 || event.size != 1) continue;
      const long n = atomic_load(&got[p]);
      if (event.buffer[0] == 0xF8 && n < count) {
        stamps[p][n] = start + event.time;
        atomic_store(&got[p], n + 1);
      }
    }
  }
  return 0;
}

static int AllConnected(void) {
  for (int p = 0; p < ports; ++p) {
    if (jack_port_connected(in[p]) == 0) return 0;
  }
  return 1;
}

static int AllCame(void) {
  for (int p = 0; p < ports; ++p) {
    if (atomic_load(&got[p]) < count) return 0;
  }
  return 1;
}

static long Total(void) {
  long total = 0;
  for (int p = 0; p < ports; ++p) total += atomic_load(&got[p]);
  return total;
}

int main(int argc, char** argv) {
  if (argc < 4 || argc - 3 > kPorts) {
    fprintf(stderr, "usage: clock_frames COUNT TIMEOUT PORT...\n");
    return kUsage;
  }
  count = strtol(argv[1], NULL, 10);
  const int timeout_s = atoi(argv[2]);
  ports = argc - 3;
  jack_status_t status;
  client = jack_client_open("stamp", JackNoStartServer | JackUseExactName, &status);
  if (!client) {
    fprintf(stderr, "clock_frames: no JACK client (status 0x%x)\n", (unsigned)status);
    return kUnavailable;
  }
  for (int p = 0; p < ports; ++p) {
    stamps[p] = malloc(sizeof(uint32_t) * (size_t)count);
    in[p] = jack_port_register(client, argv[3 + p], JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    if (!in[p]) return kUnavailable;
  }
  jack_set_process_callback(client, Process, NULL);
  if (jack_activate(client) != 0) return kUnavailable;
  jack_transport_stop(client);
  jack_transport_locate(client, 0);
  fprintf(stderr, "clock_frames: ready\n");
  int started = 0;
  long last_total = -1;
  time_t quiet_since = time(NULL);
  while (!AllCame()) {
    if (!started && AllConnected()) {
      jack_transport_start(client);
      started = 1;
    }
    const long total = Total();
    if (total != last_total) {
      last_total = total;
      quiet_since = time(NULL);
    } else if (time(NULL) - quiet_since > timeout_s) {
      break;
    }
    usleep(10000);
  }
  jack_transport_stop(client);
  printf("rate %u\n", (unsigned)jack_get_sample_rate(client));
  for (int p = 0; p < ports; ++p) {
    const long n = atomic_load(&got[p]);
    for (long i = 0; i < n; ++i) printf("%s %u\n", argv[3 + p], (unsigned)stamps[p][i]);
  }
  jack_client_close(client);
  return AllCame() ? 0 : 1;
}
