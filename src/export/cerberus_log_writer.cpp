// The Cerberus log writer; see cerberus_log_writer.h.
//
// Lines are written through the output file as they are formatted, so memory
// stays bounded; a stop, or an error while gathering the lines, truncates the
// file to 0 bytes, leaving on disk what a log built whole and saved at the
// end would leave. The five columns are resolved once per file. Numbers are
// formatted by appendThreeDecimals, which no locale touches; a value that is
// not finite gives an empty field, so every line keeps its seven fields.
#include "export/cerberus_log_writer.h"

#include <array>
#include <cmath>
#include <string>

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

// Appends `value` as printf's "%.3f" in the C locale would; nothing for a
// value that is not finite.
void appendNumber(double value, std::string& line) {
    if (std::isfinite(value)) appendThreeDecimals(value, line);
}

// A date or time text in Windows-1251, converted again only when the text
// changes (the formatter's text is the same for every sample of a day or a
// second). ASCII texts, the usual ones, are copied as they stand.
class EncodedText {
public:
    void append(const std::string& utf8, Windows1251Text& encoder, std::string& line) {
        if (isAscii(utf8)) {
            line += utf8;
            return;
        }
        if (!filled_ || utf8 != source_) {
            filled_ = false;
            encoded_.clear();
            encoder.appendUtf8(utf8, encoded_);
            source_ = utf8;
            filled_ = true;
        }
        line += encoded_;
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
    std::string line;

    LineFormatter(const RecordingStore& recording, const DateTimeFormats& formats, Windows1251Text& textEncoder)
        : store(recording), dateTime(formats), encoder(textEncoder) {
        for (std::size_t c = 0; c < kLogColumns.size(); ++c)
            columns[c] = SampleColumn::resolve(store, kLogColumns[c].channel, kLogColumns[c].applyScale);
    }

    // The line of sample `index`, CR LF included.
    const std::string& format(std::size_t index) {
        const TTimeStamp stamp = store.sampleTimes[index];
        line.clear();
        try {
            date.append(dateTime.dateText(stamp), encoder, line);
            line += ',';
            time.append(dateTime.timeText(stamp), encoder, line);
        } catch (const ConvertError& error) {
            // The time-stamp conversion knows neither file nor record.
            if (!error.path().empty() || !error.position().empty()) throw;
            failInRecording(trf("record %1", {std::to_string(index)}), error.reason());
        }
        const auto sample = static_cast<std::uint32_t>(index);
        for (const SampleColumn& column : columns) {
            line += ',';
            appendNumber(column.value(sample), line);
        }
        line += kLineEnd;
        return line;
    }
};

void writeLines(const RecordingStore& store, StageRun& run, OutputFile& out, const DateTimeFormats& formats) {
    Windows1251Text encoder;
    LineFormatter lines(store, formats, encoder);
    out.write(titleLine(encoder));
    // The count is taken anew before each line, like the store's length.
    for (std::size_t index = 0; index < store.recordCount(); ++index) {
        out.write(lines.format(index));
        run.advanceProgress(Stage::writing);
        run.yield();
        if (run.stopRequested()) {
            out.discard();
            return;
        }
    }
}

}  // namespace

void writeCerberusLog(const RecordingStore& store, StageRun& run, OutputFile& out,
                      const DateTimeFormats& formats) {
    try {
        writeLines(store, run, out, formats);
    } catch (...) {
        // Lines already written must not stay behind as a log that looks
        // complete; the error that ended the writer is the one reported.
        try {
            out.discard();
        } catch (const ConvertError&) {
        }
        throw;
    }
}

}  // namespace zet
