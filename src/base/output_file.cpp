// OutputFile: the unfinished file plus a fixed write buffer.
#include "base/output_file.h"
#include "base/translation.h"

#include <cstring>
#include <utility>

#include "base/error.h"
#include "base/native_file.h"

namespace zet {

namespace {
// Gathers writes in a 256 KiB buffer and hands them in order to the unfinished file. `unfinished_`
// owns the handle; `file_` is a borrowed copy that turns to kNoFile at commit. writingEnded() may
// do the last write and the forcing to disk early, leaving its error in `endedError_`; commit()
// raises that error, or does what remains and then closes and moves the file.
constexpr std::size_t kBufferBytes = 256 * 1024;
std::string_view inUseReason() {
    return tr("cannot replace the file: it is open in another program (close it there and convert again)");
}
}  // namespace

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {
    startOutputFile(unfinished_, path_,
                    {tr("cannot create the file: a folder of that name is in the way"), tr("cannot create the file")});
    file_ = unfinished_.handle();
    partialPath_ = unfinished_.path();
    buffer_ = std::make_unique<std::byte[]>(kBufferBytes);
}

OutputFile::~OutputFile() = default;  // the unfinished file goes with it unless committed

void OutputFile::write(std::span<const std::byte> bytes) {
    // With 200 KiB buffered, 100 KiB more exceeds the 56 KiB left: the buffer is flushed, then
    // holds just the new 100 KiB. Exactly 256 KiB still fits an empty buffer and is copied.
    if (bytes.size() > kBufferBytes - bufferedBytes_) {
        flush();
        // The flush above has to come first, or these bytes would overtake the buffered ones.
        if (bytes.size() >= kBufferBytes) {
            bufferedBytes_ = 0;
            std::size_t done = 0;
            while (done < bytes.size()) {
                const std::ptrdiff_t n = native::writeSome(file_, bytes.data() + done, bytes.size() - done);
                if (n <= 0) failWith(tr("cannot write"), n < 0 ? native::lastFileError() : native::diskFullError());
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

int OutputFile::writeBuffered() noexcept {
    std::size_t done = 0;
    while (done < bufferedBytes_) {
        const std::ptrdiff_t n = native::writeSome(file_, buffer_.get() + done, bufferedBytes_ - done);
        // A write may take only part of the bytes, hence the loop; 0 counts as a full disk, since
        // retrying could spin forever.
        if (n <= 0) return n < 0 ? native::lastFileError() : native::diskFullError();
        done += static_cast<std::size_t>(n);
    }
    bufferedBytes_ = 0;
    return 0;
}

void OutputFile::flush() {
    if (const int error = writeBuffered(); error != 0) failWith(tr("cannot write"), error);
}

void OutputFile::discard() {
    if (file_ == native::kNoFile) return;
    bufferedBytes_ = 0;
    if (!native::resizeFile(file_, 0)) failWith(tr("cannot truncate"), native::lastFileError());
    // Truncating leaves the file position where it was; without the rewind the next write would
    // leave a gap of zeros at the start.
    if (!native::rewindFile(file_)) failWith(tr("cannot rewind"), native::lastFileError());
}

void OutputFile::writingEnded() noexcept {
    if (file_ == native::kNoFile || endedError_ != 0) return;
    // Nothing may be thrown from here, so the error is kept; a second call then returns at once.
    endedError_ = writeBuffered();
    if (endedError_ != 0) return;
    native::startWritingOut(file_, path_);
    if (!unfinished_.makeDurable(path_)) endedError_ = native::lastFileError();
}

void OutputFile::commit() {
    if (committed_) return;
    if (endedError_ != 0) failWith(tr("cannot write"), endedError_);
    flush();
    if (!unfinished_.makeDurable(path_)) failWith(tr("cannot write"), native::lastFileError());
    // Cleared before the close, which ends the handle even when it reports a failure.
    file_ = native::kNoFile;
    if (!unfinished_.close()) failWith(tr("cannot close"), native::lastFileError());
    if (!unfinished_.moveIntoPlace(path_)) {
        // Read at once, before another system call can replace it.
        const int error = native::lastFileError();
        if (native::isFileInUse(error, path_)) fail(path_, "", std::string(inUseReason()));
        failWith(tr("cannot put the finished file in place"), error);
    }
    committed_ = true;
}

void removeUnfinishedOutputs() noexcept { native::removeEnlistedUnfinished(); }

void OutputFile::failWith(std::string_view what, int errorNumber) {
    fail(path_, "", std::string(what) + ": " + systemErrorText(errorNumber));
}

}  // namespace zet
