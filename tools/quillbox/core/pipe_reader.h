// Reads the live-update pipe without ever blocking.
//
// The writer opens the FIFO, writes one text followed by a NUL byte and closes
// it, once per update. The reader keeps its end open between updates (so the
// writer's open finds a reader), and after each end-of-file opens the path
// afresh, which also picks up a pipe that was removed and made again.
// Only a FIFO owned by this user is read; anything else at the path is left
// alone. Bytes that never end in a NUL within one open are dropped.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace about::quillbox {

class pipe_reader {
  public:
    // Longest message kept; a longer one is dropped whole.
    static constexpr std::size_t max_message = 64 * 1024;

    explicit pipe_reader(std::string path);
    ~pipe_reader();
    pipe_reader(const pipe_reader&) = delete;
    pipe_reader& operator=(const pipe_reader&) = delete;

    // Reads what is there now and returns the newest complete message that
    // arrived since the last call, if any.
    std::optional<std::string> poll();

    // True while the reader holds the pipe open.
    bool is_open() const { return fd_ >= 0; }

  private:
    int open_fifo() const;
    void reopen();
    void take(const char* bytes, std::size_t count, std::optional<std::string>& newest);

    std::string path_;
    int fd_ = -1;
    std::string pending_;     // bytes of a message still waiting for its NUL
    bool discarding_ = false; // inside an over-long message: drop up to its NUL
};

} // namespace about::quillbox
