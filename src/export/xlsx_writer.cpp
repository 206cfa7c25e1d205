// The workbook writer: the columns chosen once per file, one row per record
// in constant-memory mode, the summary sheet last; see xlsx_writer.h.
#include "export/xlsx_writer.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <chrono>
#include <cstdio>
#include <future>
#include <ctime>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "base/utf16_text.h"
#include "base/error.h"
#include "base/local_time.h"
#include "base/native_file.h"
#include "base/translation.h"
#include "base/unfinished_file.h"
#include "catalogue/channel_catalogue.h"
#include "catalogue/curve_table.h"
#include "export/job_summary.h"
#include "export/sample_lookup.h"
#include "export/workbook_scratch.h"
#include "recording/sample_time.h"

namespace zet {

namespace {

// Catalogue channels outside the older recorder's layout that the workbook
// still knows a unit for: the return line is a pressure, stored in MPa.
struct ExtraUnit {
    std::int32_t channel;
    std::string_view unit;
    double factor;
};
constexpr ExtraUnit kExtraUnits[] = {{19, "bar", 10.0}};

// Sheet, format and layout constants.
constexpr std::string_view kDataSheet = "Данные";
constexpr std::string_view kSummarySheet = "Сводка";
constexpr std::uint8_t kRegionalDateTimeFormat = 22;  // Excel's built-in "m/d/yyyy h:mm", shown regionally
constexpr const char* kTimeOfDayFormat = "hh:mm:ss.000";
constexpr const char* kSummaryTimeFormat = "dd.mm.yyyy hh:mm:ss";
constexpr const char* kDurationFormat = "[h]:mm:ss";
constexpr double kDateTimeWidth = 17.0;
constexpr double kTimeOfDayWidth = 13.0;
constexpr double kMinimumWidth = 10.0;
constexpr double kMaximumWidth = 40.0;
// Excel's day 61 is 1 March 1900; before it Excel counts a 29 February
// 1900 that never was, so earlier dates are written as text.
constexpr double kFirstExactExcelDay = 61.0;
constexpr std::size_t kCopyBlockBytes = std::size_t{1} << 20;

std::size_t codePoints(std::string_view utf8) {
    return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// One value column of the data sheets.
struct DataColumn {
    std::string header;                  // "Глубина, м"
    SampleColumn values;
    std::optional<std::int32_t> input;   // the analog input that governs it
    bool stateWord = false;              // the state word itself, as its integer
};

std::string headerOf(std::string_view quantity, std::string_view unit) {
    std::string header(quantity);
    if (!unit.empty()) {
        header += ", ";
        header += unit;
    }
    return header;
}

std::string_view unitOfCaption(std::string_view caption) {
    const std::size_t comma = caption.find(", ");
    return comma == std::string_view::npos ? std::string_view() : caption.substr(comma + 2);
}

// The curves of the chart's table, then the recording's other channels
// that the catalogue names, in its order, and the state word. Each channel
// of the recording is one column at most. Channels the catalogue does not
// know (no name, no unit: most of a recorder's 64 are unused inputs) are
// left out, and `leftOut` gets their numbers, which the summary names.
std::vector<DataColumn> dataColumns(const RecordingStore& store, std::vector<std::int32_t>& leftOut) {
    std::vector<DataColumn> columns;
    std::set<const ChannelValues*> used;
    for (const CurveRow& row : chartCurves) {
        SampleColumn values = SampleColumn::resolve(store, row.channel, false);
        if (values.values == nullptr || !used.insert(values.values).second) continue;
        values.factor = row.factor;
        columns.push_back({headerOf(row.quantity, row.unit), values, governingInput(row.channel), false});
    }
    for (const ChannelLongName& name : channelLongNames) {
        SampleColumn values = SampleColumn::resolve(store, name.number, false);
        if (values.values == nullptr || !used.insert(values.values).second) continue;
        std::string_view unit;
        for (const ChannelRow& row : olderRecorderLayout)
            if (row.number == name.number) {
                unit = unitOfCaption(row.caption);
                values.factor = row.factor;
            }
        for (const ExtraUnit& extra : kExtraUnits)
            if (extra.channel == name.number) {
                unit = extra.unit;
                values.factor = extra.factor;
            }
        columns.push_back({headerOf(utf8FromUtf16(name.longName), unit), values, governingInput(name.number), false});
    }
    if (const ChannelValues* state = stateWordValues(store); state != nullptr && used.insert(state).second)
        columns.push_back({utf8FromUtf16(analogStateName), SampleColumn{state, 1.0}, std::nullopt, true});
    for (const auto& [number, values] : store.channelData)
        if (!used.contains(&values)) leftOut.push_back(number);
    return columns;
}

// "16–27, 29, 60–64": numbers in order, runs as ranges.
std::string numberRuns(const std::vector<std::int32_t>& numbers) {
    std::string text;
    for (std::size_t i = 0; i < numbers.size();) {
        std::size_t j = i;
        while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1) ++j;
        if (!text.empty()) text += ", ";
        text += std::to_string(numbers[i]);
        if (j > i) text += (j == i + 1 ? ", " : "–") + std::to_string(numbers[j]);
        i = j + 1;
    }
    return text;
}

std::string dataSheetName(std::size_t index) {
    return index == 0 ? std::string(kDataSheet) : std::string(kDataSheet) + " " + std::to_string(index + 1);
}

// "1 048 575": thousands apart, as Russian text has them.
std::string grouped(std::size_t value) {
    std::string digits = std::to_string(value);
    for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, " ");
    return digits;
}

// A value as the workbook keeps it: to a ten-thousandth of its unit, finer
// than any output shows (the .log three decimals, the .mdb two) and than the
// recorder's single-precision readings resolve at a job's magnitudes; the
// shorter numbers make the sheets a third smaller and quicker to write.
// Values too large for the rounding to matter are kept as they are.
double kept(double value) noexcept {
    constexpr double kSteps = 10'000.0;
    constexpr double kLimit = 1e11;
    return std::fabs(value) < kLimit ? std::round(value * kSteps) / kSteps : value;
}

// An Excel date-time: days since 30 December 1899, the time of day as the
// fraction. The double nearest the exact value may lie a fraction of a
// microsecond below it, which a reader that truncates (LibreOffice) shows as
// the millisecond before; the next double up is taken then, so every reader
// shows the recorder's millisecond.
// The time the workbook says it was made, as libxlsxwriter takes it
// (seconds since 1970, UTC): SOURCE_DATE_EPOCH's when set, else 0 (now).
std::time_t createdTime() {
    const std::optional<std::tm> fixed = reproducibleTime();
    if (!fixed) return 0;
    // Days from 1970-01-01 to the civil date (proleptic Gregorian).
    const int year = fixed->tm_year + 1900 - (fixed->tm_mon < 2 ? 1 : 0);
    const int era = (year >= 0 ? year : year - 399) / 400;
    const int yearOfEra = year - era * 400;
    const int month = fixed->tm_mon + 1;
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + fixed->tm_mday - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    const long long days = static_cast<long long>(era) * 146097 + dayOfEra - 719468;
    return static_cast<std::time_t>(days * 86400 + fixed->tm_hour * 3600 + fixed->tm_min * 60 + fixed->tm_sec);
}

double excelDays(JobMs ms) {
    const JobMs day = ms >= 0 ? ms / 86'400'000 : -((-ms + 86'399'999) / 86'400'000);
    const long double exact = static_cast<long double>(day - kDateDelta) +
                              static_cast<long double>(ms - day * 86'400'000) / 86'400'000.0L;
    const double nearest = static_cast<double>(exact);
    return static_cast<long double>(nearest) < exact ? std::nextafter(nearest, HUGE_VAL) : nearest;
}

// A workbook being written, and the file it goes to; abandoned (its
// temporary files and its file removed) unless finished.
class Workbook {
public:
    Workbook(const RecordingStore& store, OutputFile& out, const WorkbookOptions& options)
        : store_(store),
          out_(out),
          options_(options),
          columns_(dataColumns(store, leftOut_)) {
        const std::optional<WorkbookScratch> scratch = workbookScratch(out.path());
        if (!scratch)
            fail(out.path(), {}, std::string(tr("the workbook cannot be written into a folder of this name: "
                                                "give an output folder whose name is in Latin letters")));
        // The zip is an unfinished file of the run's own: named per run, made
        // new, removed on a stop, a failure or a signal like every output's.
        switch (zip_.start(scratch->zipPath)) {
        case UnfinishedFile::Start::created:
            break;
        case UnfinishedFile::Start::writtenByAnother:
            throw WrittenByAnotherConversion(out.path());
        case UnfinishedFile::Start::failed:
            fail(out.path(), {},
                 trf("the workbook could not be written: %1", {systemErrorText(native::lastFileError())}));
        }
        zipPath_ = zip_.path();
        tmpDir_ = scratch->tmpDir;
        lxw_workbook_options settings{};
        settings.constant_memory = LXW_TRUE;
        settings.tmpdir = tmpDir_.data();
        // A sheet's XML beyond 4 GB needs the zip's 64-bit fields; the
        // widest cell takes about 48 bytes.
        const double sheetBytes = 48.0 * static_cast<double>(columns_.size() + 2) *
                                  static_cast<double>(std::min(options.sheetRows, std::max<std::size_t>(store.recordCount(), 1)));
        settings.use_zip64 = sheetBytes > 3.5e9 ? LXW_TRUE : LXW_FALSE;
        book_ = workbook_new_opt(zipPath_.c_str(), &settings);
        if (book_ == nullptr) failed(LXW_ERROR_MEMORY_MALLOC_FAILED);
        // The one date the file records: the clock's, or SOURCE_DATE_EPOCH's,
        // which makes the workbook of a recording the same bytes everywhere.
        lxw_doc_properties properties{};
        properties.title = options.recordingName.empty() ? nullptr : const_cast<char*>(options.recordingName.c_str());
        properties.created = createdTime();
        check(workbook_set_properties(book_, &properties));
        makeFormats();
    }
    ~Workbook() {
        if (book_ != nullptr) lxw_workbook_free(book_);
        // zip_ goes after it, and its file with it.
    }
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    // Writes record `record`'s row; throws ConvertError for an invalid time.
    void addRecord(std::size_t record) {
        const TTimeStamp stamp = store_.sampleTimes[record];
        requireValidTimeStamp(stamp, record);
        const std::size_t sheet = record / options_.sheetRows;
        if (sheet >= sheets_.size()) addDataSheet();
        lxw_worksheet* ws = sheets_.back();
        const auto row = static_cast<lxw_row_t>(record % options_.sheetRows + 1);
        const JobMs ms = jobMs(stamp);
        const double days = excelDays(ms);
        if (days >= kFirstExactExcelDay) {
            check(worksheet_write_number(ws, row, 0, days, dateTime_));
            check(worksheet_write_number(ws, row, 1, days, timeOfDay_));
        } else {
            DateParts date;
            TimeParts time;
            splitSampleTime(stamp, date, time);
            char text[64];
            std::snprintf(text, sizeof text, "%02u.%02u.%04u %02u:%02u:%02u.%03d", unsigned{date.day},
                          unsigned{date.month}, unsigned{date.year}, unsigned{time.hour}, unsigned{time.minute},
                          unsigned{time.second}, static_cast<int>(stamp.Time % 1000));
            check(worksheet_write_string(ws, row, 0, text, nullptr));
        }
        const std::uint32_t mask = stateWordAt(stateValues_, record);
        const auto index = static_cast<std::uint32_t>(record);
        for (std::size_t c = 0; c < columns_.size(); ++c) {
            const DataColumn& column = columns_[c];
            if (column.input && stateValues_ != nullptr && !inputValid(mask, *column.input)) continue;
            const double value = column.stateWord ? static_cast<double>(stateWordAt(column.values.values, record))
                                                  : column.values.value(index);
            if (!std::isfinite(value)) continue;
            check(worksheet_write_number(ws, row, static_cast<lxw_col_t>(c + 2), kept(value), nullptr));
        }
        rowsWritten_ = record + 1;
    }

    // The summary sheet, then the zip.
    // The zip is made on a thread of its own while this one calls
    // run.whileWaiting() every kWaitSliceMs, which lets a window's events
    // through without passing a yield point.
    void close(StageRun& run) {
        if (sheets_.empty()) addDataSheet();
        finishDataSheets();
        writeSummary();
        // libxlsxwriter opens the zip by its name now.
        if (!zip_.openToOthers())
            fail(out_.path(), {}, trf("the workbook could not be written: %1", {systemErrorText(native::lastFileError())}));
        lxw_workbook* book = book_;
        book_ = nullptr;  // workbook_close frees it, whatever it returns
        std::future<lxw_error> closed = std::async(std::launch::async, [book] { return workbook_close(book); });
        while (closed.wait_for(std::chrono::milliseconds(kWaitSliceMs)) != std::future_status::ready) run.whileWaiting();
        const lxw_error result = closed.get();
        if (result != LXW_NO_ERROR) failed(result);
    }

    // Copies the closed workbook into `out`.
    void copyInto() {
        const native::FileHandle file = native::openForReading(zipPath_);
        if (file == native::kNoFile)
            fail(out_.path(), {}, trf("the workbook could not be written: %1", {systemErrorText(native::lastFileError())}));
        std::vector<std::byte> block(kCopyBlockBytes);
        try {
            for (;;) {
                const std::ptrdiff_t got = native::readSome(file, block.data(), block.size());
                if (got < 0)
                    fail(out_.path(), {},
                         trf("the workbook could not be written: %1", {systemErrorText(native::lastFileError())}));
                if (got == 0) break;
                out_.write(std::span<const std::byte>(block.data(), static_cast<std::size_t>(got)));
            }
        } catch (...) {
            native::closeFile(file);
            throw;
        }
        native::closeFile(file);
    }

private:
    void makeFormats() {
        header_ = workbook_add_format(book_);
        format_set_bold(header_);
        dateTime_ = workbook_add_format(book_);
        format_set_num_format_index(dateTime_, kRegionalDateTimeFormat);
        timeOfDay_ = workbook_add_format(book_);
        format_set_num_format(timeOfDay_, kTimeOfDayFormat);
        summaryTime_ = workbook_add_format(book_);
        format_set_num_format(summaryTime_, kSummaryTimeFormat);
        duration_ = workbook_add_format(book_);
        format_set_num_format(duration_, kDurationFormat);
        if (header_ == nullptr || dateTime_ == nullptr || timeOfDay_ == nullptr || summaryTime_ == nullptr ||
            duration_ == nullptr)
            failed(LXW_ERROR_MEMORY_MALLOC_FAILED);
    }

    void addDataSheet() {
        lxw_worksheet* ws = workbook_add_worksheet(book_, dataSheetName(sheets_.size()).c_str());
        if (ws == nullptr) failed(LXW_ERROR_CREATING_TMPFILE);
        sheets_.push_back(ws);
        check(worksheet_write_string(ws, 0, 0, "Дата и время", header_));
        check(worksheet_write_string(ws, 0, 1, "Время", header_));
        for (std::size_t c = 0; c < columns_.size(); ++c)
            check(worksheet_write_string(ws, 0, static_cast<lxw_col_t>(c + 2), columns_[c].header.c_str(), header_));
        check(worksheet_set_column(ws, 0, 0, kDateTimeWidth, nullptr));
        check(worksheet_set_column(ws, 1, 1, kTimeOfDayWidth, nullptr));
        for (std::size_t c = 0; c < columns_.size(); ++c) {
            const double width = std::clamp(static_cast<double>(codePoints(columns_[c].header)) * 1.1 + 2.0,
                                            kMinimumWidth, kMaximumWidth);
            check(worksheet_set_column(ws, static_cast<lxw_col_t>(c + 2), static_cast<lxw_col_t>(c + 2), width, nullptr));
        }
        worksheet_freeze_panes(ws, 1, 2);
    }

    void finishDataSheets() {
        for (std::size_t s = 0; s < sheets_.size(); ++s) {
            const std::size_t first = s * options_.sheetRows;
            const std::size_t rows = std::min(options_.sheetRows, rowsWritten_ > first ? rowsWritten_ - first : 0);
            check(worksheet_autofilter(sheets_[s], 0, 0, static_cast<lxw_row_t>(rows),
                                       static_cast<lxw_col_t>(columns_.size() + 1)));
        }
    }

    // The summary sheet, written row after row.
    void writeSummary() {
        lxw_worksheet* ws = workbook_add_worksheet(book_, std::string(kSummarySheet).c_str());
        if (ws == nullptr) failed(LXW_ERROR_CREATING_TMPFILE);
        const JobSummary summary = summarizeJob(store_, 0, rowsWritten_ == 0 ? 0 : rowsWritten_ - 1);
        const std::size_t records = rowsWritten_;
        lxw_row_t row = 0;
        const auto text = [&](lxw_col_t col, const std::string& value, lxw_format* format = nullptr) {
            check(worksheet_write_string(ws, row, col, value.c_str(), format));
        };
        // Counts and times as they are, readings as the data sheets keep them.
        const auto exact = [&](lxw_col_t col, double value, lxw_format* format = nullptr) {
            if (std::isfinite(value)) check(worksheet_write_number(ws, row, col, value, format));
            else text(col, "—");
        };
        const auto number = [&](lxw_col_t col, double value) { exact(col, kept(value)); };
        const auto time = [&](lxw_col_t col, JobMs at) { exact(col, excelDays(at), summaryTime_); };
        const auto duration = [&](lxw_col_t col, std::int64_t ms) {
            exact(col, static_cast<double>(ms) / 86'400'000.0, duration_);
        };
        check(worksheet_set_column(ws, 0, 0, 30.0, nullptr));
        check(worksheet_set_column(ws, 1, 7, 20.0, nullptr));

        if (!options_.recordingName.empty()) {
            text(0, "Запись", header_);
            text(1, options_.recordingName);
            ++row;
        }
        text(0, "Записей", header_);
        exact(1, static_cast<double>(records));
        ++row;
        if (records > 0) {
            text(0, "Начало", header_);
            time(1, summary.firstTime);
            ++row;
            text(0, "Конец", header_);
            time(1, summary.lastTime);
            ++row;
            text(0, "Длительность", header_);
            duration(1, summary.lastTime - summary.firstTime);
            ++row;
        }
        text(0, "Листы данных", header_);
        std::string sheets;
        for (std::size_t s = 0; s < sheets_.size(); ++s) sheets += (s == 0 ? "" : ", ") + dataSheetName(s);
        text(1, sheets + " (не более " + grouped(options_.sheetRows) + " записей на листе)");
        ++row;
        if (!leftOut_.empty()) {
            text(0, "Не вошли в книгу", header_);
            text(1, (leftOut_.size() == 1 ? "канал " : "каналы ") + numberRuns(leftOut_) +
                        ": их нет в каталоге (ни названия, ни единицы)");
            ++row;
        }
        text(0, "Датчики", header_);
        if (!summary.hasStateWord) text(1, "слова состояния аналоговых входов нет: все показания приняты");
        else if (summary.health.empty()) text(1, "все аналоговые входы исправны");
        else text(1, "неисправностей входов: " + std::to_string(summary.health.size()) + " (ниже)");
        row += 2;

        const char* curveHeader[] = {"Величина", "Единица", "Минимум", "Время минимума",
                                     "Максимум", "Время максимума", "Среднее", "Показаний"};
        for (lxw_col_t c = 0; c < 8; ++c) text(c, curveHeader[c], header_);
        ++row;
        for (const CurveStatistics& curve : summary.curves) {
            if (!curve.present) continue;
            text(0, std::string(curve.curve->quantity));
            text(1, std::string(curve.curve->unit));
            number(2, curve.minimum);
            if (curve.readings > 0) time(3, curve.minimumTime);
            number(4, curve.maximum);
            if (curve.readings > 0) time(5, curve.maximumTime);
            number(6, curve.mean);
            exact(7, static_cast<double>(curve.readings));
            ++row;
        }
        ++row;
        text(0, "Наибольшая глубина, м", header_);
        if (summary.deepest) {
            number(1, summary.deepest->depth);
            time(2, summary.deepest->time);
        } else {
            text(1, "—");
        }
        row += 2;

        char rule[200];
        std::snprintf(rule, sizeof rule,
                      "Этапы: движение при скорости больше %g м/мин, этап короче %lld с присоединён к предыдущему",
                      kPhaseSpeedThreshold, static_cast<long long>(kPhaseMergeMs / 1000));
        text(0, rule, header_);
        ++row;
        if (!summary.hasSpeed) {
            text(0, "скорости движения трубы в записи нет");
            ++row;
        } else {
            const char* phaseHeader[] = {"Этап", "Начало", "Конец", "Длительность", "Глубина от, м", "Глубина до, м"};
            for (lxw_col_t c = 0; c < 6; ++c) text(c, phaseHeader[c], header_);
            ++row;
            for (const JobPhase& phase : summary.phases) {
                text(0, std::string(jobPhaseName(phase.kind)));
                time(1, phase.start);
                time(2, phase.end);
                duration(3, phase.durationMs());
                number(4, phase.depthFrom);
                number(5, phase.depthTo);
                ++row;
            }
        }
        ++row;
        text(0, "Неисправности датчиков (аналоговый вход не в состоянии 0)", header_);
        ++row;
        if (summary.health.empty()) {
            text(0, summary.hasStateWord ? "нет" : "слова состояния в записи нет");
            ++row;
        } else {
            const char* healthHeader[] = {"Датчик", "Вход", "С", "По", "Длительность", "Записей"};
            for (lxw_col_t c = 0; c < 6; ++c) text(c, healthHeader[c], header_);
            ++row;
            for (const HealthSpan& span : summary.health) {
                text(0, std::string(span.curve->quantity));
                exact(1, static_cast<double>(span.input));
                time(2, span.from);
                time(3, span.to);
                duration(4, span.durationMs());
                exact(5, static_cast<double>(span.records()));
                ++row;
            }
        }
    }

    void check(lxw_error error) {
        if (error != LXW_NO_ERROR) failed(error);
    }

    [[noreturn]] void failed(lxw_error error) {
        fail(out_.path(), {}, trf("the workbook could not be written: %1", {lxw_strerror(error)}));
    }

    const RecordingStore& store_;
    OutputFile& out_;
    const WorkbookOptions& options_;
    UnfinishedFile zip_;
    std::string zipPath_;
    std::string tmpDir_;
    std::vector<std::int32_t> leftOut_;  // before columns_, which fills it
    std::vector<DataColumn> columns_;
    const ChannelValues* stateValues_ = stateWordValues(store_);
    lxw_workbook* book_ = nullptr;
    std::vector<lxw_worksheet*> sheets_;
    std::size_t rowsWritten_ = 0;
    lxw_format* header_ = nullptr;
    lxw_format* dateTime_ = nullptr;
    lxw_format* timeOfDay_ = nullptr;
    lxw_format* summaryTime_ = nullptr;
    lxw_format* duration_ = nullptr;
};

}  // namespace

void writeWorkbook(const RecordingStore& store, StageRun& run, OutputFile& out, const WorkbookOptions& options) {
    WorkbookOptions checked = options;
    checked.sheetRows = std::clamp<std::size_t>(options.sheetRows, 1, kWorkbookSheetRows);
    Workbook book(store, out, checked);
    for (std::size_t record = 0; record < store.recordCount(); ++record) {
        try {
            book.addRecord(record);
        } catch (const ConvertError& error) {
            if (!error.inRecording()) throw;
            // The records before the faulty one are the recording's content.
            book.close(run);
            book.copyInto();
            throw;
        }
        run.passRecord(kWorkbookRecordPoints);
        if (run.stopRequested()) return;
    }
    book.close(run);
    // A stop asked for while the zip was made keeps nothing.
    if (run.stopRequested()) return;
    book.copyInto();
}

}  // namespace zet
