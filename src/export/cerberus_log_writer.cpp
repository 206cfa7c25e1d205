// The Cerberus log writer; see cerberus_log_writer.h.
//
// Lines are written through the output file as they are formatted, so memory
// stays bounded; a stop, or an error while gathering the lines, truncates the
// file to 0 bytes, leaving on disk what a log built whole and saved at the
// end would leave. The five columns are resolved once per file. Numbers are
// formatted by appendThreeDecimals, which no locale touches; a value that is
// not finite gives an empty field, so every line keeps its seven fields.
#include "export/cerberus_log_writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>

#include "base/error.h"
#include "catalogue/channel_catalogue.h"
#include "export/decimal_text.h"
#include "export/sample_lookup.h"
#include "export/windows1251_text.h"
#include "base/translation.h"

namespace zet {

namespace {

// The value columns after the date and time: catalogue channel and whether
// its lookup scale applies. Only wellhead pressure is scaled.
struct LogColumn {
    std::int32_t channel;
    bool applyScale;
};
constexpr std::array<LogColumn, 5> kLogColumns{{{1, true}, {3, false}, {4, false}, {5, false}, {2, false}}};

constexpr std::u16string_view kDateTitle = u"Дата";
constexpr std::u16string_view kTimeTitle = u"Время";
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
// How many records ahead of the line being made its values are prefetched.
constexpr std::size_t kRecordsAhead = 8;

std::string titleLine(Windows1251Text& encoder) {
    std::string line;
    encoder.appendUtf16(kDateTitle, line);
    line += ',';
    encoder.appendUtf16(kTimeTitle, line);
    for (const LogColumn& column : kLogColumns) {
        line += ',';
        encoder.appendUtf16(channelLongName(column.channel), line);
    }
    line += kLineEnd;
    return line;
}

// Writes `value` as printf's "%.3f" in the C locale would; nothing for a
// value that is not finite.
char* writeNumber(double value, char* out) noexcept {
    return std::isfinite(value) ? writeThreeDecimals(value, out) : out;
}

// A date or time text in Windows-1251, converted again only when the text
// changes (the formatter's text is the same for every sample of a day or a
// second). ASCII texts, the usual ones, are copied as they stand.
class EncodedText {
public:
    // The text's Windows-1251 bytes, valid until the next call.
    const std::string& encode(const std::string& utf8, Windows1251Text& encoder) {
        if (isAscii(utf8)) return utf8;
        if (!filled_ || utf8 != source_) {
            filled_ = false;
            encoded_.clear();
            encoder.appendUtf8(utf8, encoded_);
            source_ = utf8;
            filled_ = true;
        }
        return encoded_;
    }

private:
    bool filled_ = false;
    std::string source_;
    std::string encoded_;
};

struct LineFormatter {
    const RecordingStore& store;
    DateTimeFormatter dateTime;
    Windows1251Text& encoder;
    std::array<SampleColumn, kLogColumns.size()> columns;
    EncodedText date;
    EncodedText time;
    const std::string* dateText = nullptr;  // of the last room() asked
    const std::string* timeText = nullptr;

    LineFormatter(const RecordingStore& recording, const DateTimeFormats& formats, Windows1251Text& textEncoder)
        : store(recording), dateTime(formats), encoder(textEncoder) {
        for (std::size_t c = 0; c < kLogColumns.size(); ++c)
            columns[c] = SampleColumn::resolve(store, kLogColumns[c].channel, kLogColumns[c].applyScale);
    }

    // The most the line of sample `index` may take (its date and time
    // texts known by now); throws for an invalid time stamp.
    std::size_t room(std::size_t index) {
        const TTimeStamp stamp = store.sampleTimes[index];
        // The run adds the file.
        requireValidTimeStamp(stamp, index);
        dateText = &date.encode(dateTime.dateText(stamp), encoder);
        timeText = &time.encode(dateTime.timeText(stamp), encoder);
        // Both texts, the commas, the longest numbers and CR LF.
        return dateText->size() + timeText->size() + columns.size() * (1 + kThreeDecimalsMaxChars) + 1 +
               kLineEnd.size();
    }

    // Writes the line of sample `index`, CR LF included, at `out`, which has
    // the room room(index) just gave; returns the end of the line.
    char* write(std::size_t index, char* out) const noexcept {
        out = std::copy(dateText->begin(), dateText->end(), out);
        *out++ = ',';
        out = std::copy(timeText->begin(), timeText->end(), out);
        const auto sample = static_cast<std::uint32_t>(index);
        for (const SampleColumn& column : columns) {
            *out++ = ',';
            out = writeNumber(column.value(sample), out);
        }
        return std::copy(kLineEnd.begin(), kLineEnd.end(), out);
    }
};

void writeLines(const RecordingStore& store, StageRun& run, OutputFile& out, const DateTimeFormats& formats) {
    Windows1251Text encoder;
    LineFormatter lines(store, formats, encoder);
    out.write(titleLine(encoder));
    // Lines are gathered in a block larger than the file's buffer, which
    // the file hands to the system without another copy. A stop or a
    // failure of the work empties the file anyway, so a block not yet
    // handed over matters to nobody then; a fault of the recording keeps the
    // lines before it.
    std::string block(kBlockBytes, '\0');
    std::size_t filled = 0;
    // The count is taken anew before each line, like the store's length.
    for (std::size_t index = 0; index < store.recordCount(); ++index) {
        // The records are far apart in memory; the values of one a few
        // records on are asked for while this line is made.
        for (const SampleColumn& column : lines.columns)
            column.prefetch(static_cast<std::uint32_t>(index + kRecordsAhead));
        std::size_t room = 0;
        try {
            room = lines.room(index);
        } catch (const ConvertError& error) {
            if (error.inRecording()) out.write(std::string_view(block.data(), filled));
            throw;
        }
        if (room > block.size() - filled) {
            out.write(std::string_view(block.data(), filled));
            filled = 0;
            if (room > block.size()) block.resize(room);
        }
        filled = static_cast<std::size_t>(lines.write(index, block.data() + filled) - block.data());
        run.passRecord(kCerberusLogRecordPoints);
        if (run.stopRequested()) {
            out.discard();
            return;
        }
    }
    out.write(std::string_view(block.data(), filled));
}

// Lines already written must not stay behind as a log that looks complete
// after a failure of the work; the error that ended the writer is the one
// reported.
void discardQuietly(OutputFile& out) {
    try {
        out.discard();
    } catch (const ConvertError&) {
    }
}

}  // namespace

void writeCerberusLog(const RecordingStore& store, StageRun& run, OutputFile& out,
                      const DateTimeFormats& formats) {
    try {
        writeLines(store, run, out, formats);
    } catch (const ConvertError& error) {
        // A fault of the recording keeps the title and the lines before it,
        // as the other outputs keep their records.
        if (error.inRecording()) throw;
        discardQuietly(out);
        throw;
    } catch (...) {
        discardQuietly(out);
        throw;
    }
}

}  // namespace zet
