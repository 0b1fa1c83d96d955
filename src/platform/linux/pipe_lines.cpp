/*
 * Watches a named pipe and hands each complete line to a handler. WatchPipeLines makes or opens
 * the pipe and checks the opened descriptor before building a PipeLines. PipeLines registers that
 * descriptor with the event loop. On each readable event, Read drains the pipe and Take assembles
 * the bytes into lines, keeping a partial line across reads until its newline arrives.
 */
#include "platform/linux/pipe_lines.h"

#include "core/log.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

class PipeLines final : public FdWatch
{
public:
    PipeLines(int fd, std::filesystem::path path, EventLoop& loop, PipeLineHandler handler)
        : fd_(fd), path_(std::move(path)), handler_(std::move(handler))
    {
        watch_ = loop.WatchReadable(fd_, [this] { Read(); });
    }
    // The loop's watch goes before the descriptor is closed, so the loop never watches a closed
    // descriptor.
    ~PipeLines() override
    {
        watch_.reset();
        ::close(fd_);
    }
    PipeLines(const PipeLines&) = delete;
    PipeLines& operator=(const PipeLines&) = delete;

private:
    void Read()
    {
        std::array<char, 512> buffer{};
        // The descriptor is nonblocking: the loop ends when read reports an error such as EAGAIN
        // once the pipe is drained.
        for (;;) {
            const ssize_t count = ::read(fd_, buffer.data(), buffer.size());
            if (count <= 0) {
                return;
            }
            for (const char c : std::string_view(buffer.data(), static_cast<std::size_t>(count))) {
                Take(c);
            }
        }
    }
    // Bytes past kMaxPipeLine are dropped and only mark the line. With a cap of 256, 300 bytes
    // then a newline keep 256 bytes, set tooLong_ at byte 257, and log instead of calling the
    // handler. A line of exactly 256 bytes is passed on. The newline is never part of the line.
    void Take(char c)
    {
        if (c != '\n') {
            if (line_.size() < kMaxPipeLine) {
                line_ += c;
            } else {
                tooLong_ = true;
            }
            return;
        }
        if (tooLong_) {
            core::Log(core::LogCategory::User, "A line longer than " + std::to_string(kMaxPipeLine) + " bytes in " +
                                                   path_.string() + " was ignored.");
        } else if (handler_) {
            handler_(line_);
        }
        line_.clear();
        tooLong_ = false;
    }

    int fd_;
    std::filesystem::path path_;
    PipeLineHandler handler_;
    std::string line_;
    bool tooLong_ = false;
    std::unique_ptr<FdWatch> watch_;
};

void Tell(const std::filesystem::path& path, const std::string& why)
{
    core::Log(core::LogCategory::User, "The pipe " + path.string() + " is not read: " + why);
}

} // namespace

std::unique_ptr<FdWatch> WatchPipeLines(const std::filesystem::path& path, EventLoop& loop, PipeLineHandler handler)
{
    // An existing path is accepted here; whether it really is a pipe is checked on the opened
    // descriptor below.
    if (::mkfifo(path.c_str(), S_IRUSR | S_IWUSR) != 0 && errno != EEXIST) {
        Tell(path, std::strerror(errno));
        return nullptr;
    }
    // Read and write: the pipe never reads as ended while no writer has it open. Not through a link: what is read
    // presses keys, so only the user's own pipe that no one else may write counts.
    const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        Tell(path, std::strerror(errno));
        return nullptr;
    }
    struct stat status
    {
    };
    // fstat on the descriptor already open describes the very object that will be read, not
    // whatever the path names later.
    if (::fstat(fd, &status) != 0 || !S_ISFIFO(status.st_mode)) {
        ::close(fd);
        Tell(path, "it is no pipe.");
        return nullptr;
    }
    // Any permission bit for group or others refuses the pipe: mode 0620 fails while 0600 passes.
    if (status.st_uid != ::geteuid() || (status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        ::close(fd);
        Tell(path, "it is not the user's own pipe, or others may use it.");
        return nullptr;
    }
    return std::make_unique<PipeLines>(fd, path, loop, std::move(handler));
}

} // namespace platform
