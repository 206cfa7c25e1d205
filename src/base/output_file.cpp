// OutputFile: POSIX descriptor plus a fixed write buffer.
#include "base/output_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "base/error.h"

namespace zet {

namespace {
constexpr std::size_t kBufferBytes = 256 * 1024;
}

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {
    descriptor_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (descriptor_ < 0) failWith("cannot create the file", errno);
    buffer_ = std::make_unique<std::byte[]>(kBufferBytes);
}

OutputFile::~OutputFile() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

void OutputFile::write(std::span<const std::byte> bytes) {
    if (bytes.size() > kBufferBytes - bufferedBytes_) {
        flush();
        if (bytes.size() >= kBufferBytes) {
            bufferedBytes_ = 0;
            std::size_t done = 0;
            while (done < bytes.size()) {
                const ssize_t n = ::write(descriptor_, bytes.data() + done, bytes.size() - done);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) failWith("cannot write", n < 0 ? errno : ENOSPC);
                done += static_cast<std::size_t>(n);
            }
            return;
        }
    }
    std::memcpy(buffer_.get() + bufferedBytes_, bytes.data(), bytes.size());
    bufferedBytes_ += bytes.size();
}

void OutputFile::write(std::string_view text) {
    write(std::as_bytes(std::span(text.data(), text.size())));
}

void OutputFile::flush() {
    std::size_t done = 0;
    while (done < bufferedBytes_) {
        const ssize_t n = ::write(descriptor_, buffer_.get() + done, bufferedBytes_ - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) failWith("cannot write", n < 0 ? errno : ENOSPC);
        done += static_cast<std::size_t>(n);
    }
    bufferedBytes_ = 0;
}

void OutputFile::discard() {
    if (descriptor_ < 0) return;
    bufferedBytes_ = 0;
    if (::ftruncate(descriptor_, 0) != 0) failWith("cannot truncate", errno);
    if (::lseek(descriptor_, 0, SEEK_SET) < 0) failWith("cannot rewind", errno);
}

void OutputFile::close() {
    if (descriptor_ < 0) return;
    flush();
    const int descriptor = descriptor_;
    descriptor_ = -1;
    if (::close(descriptor) != 0) failWith("cannot close", errno);
}

void OutputFile::failWith(const char* what, int errorNumber) {
    fail(path_, "", std::string(what) + ": " + systemErrorText(errorNumber));
}

}  // namespace zet
