// zetconv: the headless front end over the conversion run.
//
// Converts each FILE.zet (a FOLDER: the .zet files under it) like the
// window's run does, beside each file or into --output-dir, printing each
// file's result text (the written paths) on stdout, or a one-line summary
// when no output is chosen; --from/--to restrict every file to the records of that
// time range, --svg writes the chart. Errors name the file and the reason on stderr; the run
// goes on with the next file and the exit status is 1. Ctrl-C requests a
// stop (checked where the window's "Стоп" is), as do SIGTERM, SIGHUP and a
// closed pipe (console.h); a second Ctrl-C ends at once.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "app/run/conversion_run.h"
#include "app/run/recording_folders.h"
#include "base/error.h"
#include "base/folders.h"
#include "base/native_file.h"
#include "base/version.h"
#include "cli/cli_options.h"
#include "cli/console.h"
#include "cli/progress_line.h"
#include "cli/recording_summary.h"
#include "recording/recording_reader.h"
#include "base/translation.h"

namespace {

using zet::console::Stream;
using zet::tr;
using zet::trf;

void print(Stream stream, const std::string& text) { zet::console::write(stream, text); }

// For an output beside its recording that could not be written: when the
// recording's folder takes no new file (a read-only medium, no permission),
// says so and names the way out.
std::string folderHint(const zet::cli::Options& options, const std::string& output) {
    if (options.outputDir) return {};
    std::string folder = zet::folderOf(output);
    if (folder.empty()) folder = ".";
    if (zet::native::canCreateFilesIn(folder)) return {};
    return trf("; the folder %1 cannot be written (read-only or no permission): use --output-dir DIR", {folder});
}

// The run's host: the files and choices of the command line, the progress
// line on stderr, and each file's result printed as the run tells of it.
class CliHost : public zet::RunHost {
public:
    CliHost(const zet::cli::Options& options, bool showBar) : options_(options), showBar_(showBar) {}

    void attach(zet::RunContext& context, const zet::ConversionRun& run) {
        context_ = &context;
        run_ = &run;
    }
    int status() const noexcept { return status_; }

    void yield() override {
        if (zet::console::stopRequests() > 0 && context_) context_->runState = zet::kStopRequested;
    }
    // All yield() does: the run tests the flag itself.
    const std::atomic<int>* stopFlag() const override { return zet::console::stopRequestFlag(); }
    zet::OutputChoices currentOutputChoices() const override { return options_.outputs; }
    zet::TimeRange itemRange(std::size_t /*item*/) const override { return options_.range; }
    std::string itemOutputFolder(std::size_t /*item*/) override { return options_.outputDir.value_or(std::string()); }
    std::size_t itemCount() const override { return options_.files.size(); }
    std::string itemPath(std::size_t item) const override { return options_.files[item]; }
    void setItemText(std::size_t item, const std::string& text) override {
        if (!showBar_ || !context_) return;
        // Measured each time: the terminal may be resized during a run.
        print(Stream::err, "\r" + zet::cli::progressLine(static_cast<int>(context_->progressPercent), text,
                                                          options_.files[item], zet::console::columns(Stream::err)));
        barShown_ = true;
    }

    void fileConverted(std::size_t item, const zet::FileResult& result) override {
        const std::string& file = options_.files[item];
        clearBar();
        for (const zet::RefusedOutput& refused : result.refused) {
            const std::string hint =
                refused.reason == zet::RefusalReason::readOnly ? folderHint(options_, refused.path) : "";
            print(Stream::err, "zetconv: " + refused.path + ": " + zet::refusalText(refused.reason) + hint + "\n");
            status_ = 1;
        }
        if (result.stop == zet::StopPoint::reading) {
            print(Stream::err, "zetconv: " + file + ": " + std::string(tr("stopped while reading; no output written")) + "\n");
        } else if (result.stop == zet::StopPoint::writing) {
            print(Stream::err, "zetconv: " + file + ": " +
                                   trf("stopped while writing %1; %2", {result.stoppedOutput, zet::keptText(result)}) +
                                   "\n");
        } else if (!options_.outputs.any()) {
            print(Stream::out, zet::cli::summarizeRecording(file, run_->lastLayout(), *store_) + "\n");
        } else if (result.cutShort()) {
            print(Stream::err, "zetconv: " + file + ": " +
                                   trf("warning: the file is cut short; %1 of %2 records were present and converted",
                                       {std::to_string(result.recordsPresent), std::to_string(result.recordCount)}) +
                                   "\n");
        }
        if (result.stopped()) status_ = 1;
        if (!result.written.empty()) print(Stream::out, zet::writtenPathsText(result) + "\n");
    }

    // Every failure is reported and the run goes on with the next file.
    bool fileFailed(std::size_t item, const std::exception& error) override {
        const std::string& file = options_.files[item];
        clearBar();
        const auto* convertError = dynamic_cast<const zet::ConvertError*>(&error);
        // A failure of an output's own file (not of the recording) may
        // come from a folder that cannot be written.
        const bool ofAnOutput = convertError != nullptr && options_.outputs.any() && !convertError->inRecording() &&
                                !convertError->path().empty() && convertError->path() != file;
        print(Stream::err, std::string("zetconv: ") + error.what() +
                               (ofAnOutput ? folderHint(options_, convertError->path()) : "") + "\n");
        status_ = 1;
        return true;
    }

    void setStore(const zet::RecordingStore& store) { store_ = &store; }

private:
    void clearBar() {
        if (!barShown_) return;
        zet::console::clearLine(Stream::err);
        barShown_ = false;
    }

    const zet::cli::Options& options_;
    bool showBar_;
    bool barShown_ = false;
    int status_ = 0;
    zet::RunContext* context_ = nullptr;
    const zet::ConversionRun* run_ = nullptr;
    const zet::RecordingStore* store_ = nullptr;
};

int convertAll(const zet::cli::Options& options) {
    zet::DateTimeFormats formats = zet::DateTimeFormats::fromUserLocale();
    if (options.dateFormat) formats.datePattern = *options.dateFormat;
    if (options.timeFormat) formats.timePattern = *options.timeFormat;

    CliHost host(options, zet::console::isConsole(Stream::err));
    zet::RunContext context(host);
    zet::RecordingStore store;
    zet::ConversionRun run(context, store, formats);
    host.attach(context, run);
    host.setStore(store);

    const zet::RunEnd end = run.run();
    int status = host.status();
    if (end.stopped) {
        status = 1;
        const std::vector<std::string> notStarted(options.files.begin() + std::ptrdiff_t(end.itemsDone),
                                                  options.files.end());
        if (!notStarted.empty()) {
            print(Stream::err, "zetconv: " + trf("stopped; not started: %1", {zet::listInWords(notStarted)}) + "\n");
        }
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    zet::setLanguage(zet::userLanguage());
    const std::vector<std::string> arguments = zet::console::arguments(argc, argv);
    // Started from Explorer, the console window stays until Enter.
    const zet::console::AloneConsoleHint aloneHint(arguments.size());
    const zet::cli::ParseResult parsed = zet::cli::parseOptions(arguments);
    const zet::cli::Options& options = parsed.options;
    if (options.help) {
        print(Stream::out, zet::cli::usageText());
        return 0;
    }
    if (options.version) {
        print(Stream::out, "zetconv " ZET_VERSION "\n");
        return 0;
    }
    if (!parsed.error.empty()) {
        print(Stream::err, zet::cli::usageErrorText(parsed.error));
        return 2;
    }

    if (options.outputDir && !zet::native::isFolder(*options.outputDir)) {
        const bool missing = zet::native::pathKind(*options.outputDir) == zet::native::PathKind::missing;
        print(Stream::err, "zetconv: --output-dir " + *options.outputDir + ": " +
                               std::string(missing ? tr("no such folder (it must exist)") : tr("not a folder")) + "\n");
        return 2;
    }

    // Wildcards the Windows shells passed on as typed; a pattern matching
    // nothing is reported and counts as a failed file. So does a folder
    // holding no recording.
    std::vector<std::string> unmatched;
    zet::cli::Options expanded = options;
    const zet::ExpandedPaths inputs =
        zet::expandRecordingFolders(zet::console::expandFileArguments(options.files, unmatched));
    expanded.files = inputs.paths;
    // Into one output folder, two recordings of one base name (from two
    // folders) would write the same outputs: the later one is not converted.
    std::vector<std::string> sameName;
    if (options.outputDir) {
        std::map<std::string, std::string> firstOfName;
        std::vector<std::string> kept;
        for (const std::string& file : expanded.files) {
            const std::string base = zet::ChangeFileExt(zet::outputBasePath(file, *options.outputDir), "");
            const auto [first, isNew] = firstOfName.emplace(base, file);
            if (isNew) {
                kept.push_back(file);
            } else {
                sameName.push_back("zetconv: " + file + ": " +
                                   trf("not converted: its outputs in %1 would replace those of %2",
                                       {*options.outputDir, first->second}) +
                                   "\n");
            }
        }
        expanded.files = std::move(kept);
    }
    for (const std::string& pattern : unmatched) print(Stream::err, "zetconv: " + pattern + ": " + std::string(tr("no file matches")) + "\n");
    for (const zet::FolderProblem& problem : inputs.problems)
        print(Stream::err, "zetconv: " + problem.folder + ": " + problem.reason + "\n");
    for (const std::string& line : sameName) print(Stream::err, line);
    const bool someMissing = !unmatched.empty() || !inputs.problems.empty() || !sameName.empty();
    if (expanded.files.empty()) return 1;

    zet::console::installStopHandler();
    const int status = std::max(convertAll(expanded), someMissing ? 1 : 0);
    zet::console::runFinished();
    return status;
}
