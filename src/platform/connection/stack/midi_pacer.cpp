/*
 * One thread takes messages from queue_ and hands them to deliver_, spaced by per_byte_, until the
 * destructor stops it. mutex_ guards queue_, backlog_ and stopping_.
 */
#include "platform/connection/stack/midi_pacer.h"

namespace rx11 {

MidiPacer::MidiPacer(Deliver deliver, Duration per_byte)
    : deliver_(std::move(deliver)), per_byte_(per_byte), thread_([this] { Run(); }) {}

MidiPacer::~MidiPacer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void MidiPacer::Queue(std::span<const uint8_t> message, std::optional<Time> due) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back({std::vector<uint8_t>(message.begin(), message.end()), due});
    backlog_ += message.size();
  }
  wake_.notify_one();
}

size_t MidiPacer::Backlog() const {
  std::lock_guard lock(mutex_);
  return backlog_;
}

void MidiPacer::Drain() {
  std::unique_lock lock(mutex_);
  delivered_.wait(lock, [this] { return backlog_ == 0; });
}

// A message goes out once the cable would have carried the one before it; a cable that has
// been idle starts afresh from now.
void MidiPacer::Run() {
  auto free_at = std::chrono::steady_clock::now();
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    // Awake with nothing queued means stopping_ is set; a stop with messages left delivers those
    // first.
    if (queue_.empty()) return;
    Queued message = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    std::this_thread::sleep_until(free_at);
    deliver_(message.bytes, message.due);
    // At 320 us a byte, 3 bytes delivered at time 0 hold the next message until 960 us; with
    // per_byte_ zero there is no wait.
    free_at = std::max(free_at, std::chrono::steady_clock::now()) +
              per_byte_ * static_cast<int64_t>(message.bytes.size());
    lock.lock();
    // Counted off only after deliver_ returns, so that Drain cannot return while a message is
    // still being handed over.
    backlog_ -= message.bytes.size();
    if (backlog_ == 0) delivered_.notify_all();
  }
}

}  // namespace rx11
