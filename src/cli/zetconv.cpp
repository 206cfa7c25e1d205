// zetconv: the headless front end over the conversion run.
//
// Converts each FILE.zet like the window's run does, printing each file's
// result text (the written paths) on stdout, or a one-line summary when no
// output is chosen. Errors name the file and the reason on stderr; the run
// goes on with the next file and the exit status is 1. Ctrl-C requests a
// stop (checked where the window's "Стоп" is); a second Ctrl-C ends at once.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "app/conversion_run.h"
#include "base/error.h"
#include "cli/cli_options.h"
#include "cli/recording_summary.h"
#include "recording/recording_reader.h"

namespace {

volatile std::sig_atomic_t interruptCount = 0;

extern "C" void onInterrupt(int) {
    interruptCount = interruptCount + 1;
    if (interruptCount >= 2) {
        std::signal(SIGINT, SIG_DFL);
        std::raise(SIGINT);
    }
}

class CliHost : public zet::RunHost {
public:
    CliHost(std::vector<std::string> files, zet::OutputChoices outputs, bool showBar)
        : files_(std::move(files)), outputs_(outputs), showBar_(showBar) {}

    void attach(zet::RunContext& context) { context_ = &context; }

    void yield() override {
        if (interruptCount > 0 && context_) context_->runState = zet::kStopRequested;
    }
    // All yield() does: the run tests the flag itself.
    const volatile std::sig_atomic_t* stopFlag() const override { return &interruptCount; }
    zet::OutputChoices currentOutputChoices() const override { return outputs_; }
    std::size_t itemCount() const override { return files_.size(); }
    std::string itemPath(std::size_t item) const override { return files_[item]; }
    void setItemText(std::size_t item, const std::string& text) override {
        if (!showBar_ || !context_) return;
        const int percent = static_cast<int>(context_->progressPercent);
        const int filled = std::max(0, std::min(30, percent * 30 / 100));
        std::fprintf(stderr, "\r[%.*s%*s] %s  %s", filled, "##############################", 30 - filled, "",
                     text.c_str(), files_[item].c_str());
        std::fflush(stderr);
        barShown_ = true;
    }
    void clearBar() {
        if (!barShown_) return;
        std::fprintf(stderr, "\r\033[K");
        std::fflush(stderr);
        barShown_ = false;
    }

private:
    std::vector<std::string> files_;
    zet::OutputChoices outputs_;
    bool showBar_;
    bool barShown_ = false;
    zet::RunContext* context_ = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
    const zet::cli::ParseResult parsed =
        zet::cli::parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    const zet::cli::Options& options = parsed.options;
    if (options.help) {
        std::cout << zet::cli::usageText();
        return 0;
    }
    if (options.version) {
        std::cout << "zetconv 1.0.3\n";
        return 0;
    }
    if (!parsed.error.empty()) {
        std::cerr << "zetconv: " << parsed.error << "\n" << zet::cli::usageText();
        return 2;
    }

    std::signal(SIGINT, onInterrupt);
    zet::DateTimeFormats formats = zet::DateTimeFormats::fromUserLocale();
    if (options.dateFormat) formats.datePattern = *options.dateFormat;
    if (options.timeFormat) formats.timePattern = *options.timeFormat;

    CliHost host(options.files, options.outputs, ::isatty(STDERR_FILENO) == 1);
    zet::RunContext context(host);
    host.attach(context);
    zet::RecordingStore store;
    zet::ConversionRun run(context, store, formats);

    int status = 0;
    context.runState = zet::kRunning;
    for (std::size_t item = 0; item < options.files.size(); ++item) {
        try {
            const std::string result = run.convertItem(item, options.outputs);
            host.clearBar();
            if (context.stopRequested()) {
                std::cerr << "zetconv: " << options.files[item] << ": stopped while reading; no output written\n";
                status = 1;
                break;
            }
            const zet::RecordingLayout& layout = run.lastLayout();
            if (options.outputs.count() == 0) {
                std::cout << zet::cli::summarizeRecording(options.files[item], layout, store) << "\n";
            } else {
                if (layout.recordsPresent < layout.recordCount)
                    std::cerr << "zetconv: " << options.files[item] << ": warning: the file is cut short; "
                              << layout.recordsPresent << " of " << layout.recordCount
                              << " records were present and converted\n";
                std::cout << result << "\n";
            }
        } catch (const std::exception& error) {
            host.clearBar();
            std::cerr << "zetconv: " << error.what() << "\n";
            status = 1;
        }
        std::cout.flush();
        host.yield();
        if (context.stopRequested()) {
            if (item + 1 < options.files.size()) {
                std::cerr << "zetconv: stopped; " << options.files.size() - item - 1 << " file(s) not converted\n";
                status = 1;
            }
            break;
        }
    }
    return status;
}
