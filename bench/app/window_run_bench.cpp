// The window's run on a large recording, timed: what an operator waits for
// after pressing "Старт", with the event throttling of the window's yield.
//
//   window_run_bench [--6110] [--mdb] [--log] [--records N] [FILE.zet]
//   window_run_bench --write-recording FILE.zet [--records N]
//
// Without FILE.zet it converts makeLargeRecording(N, 64) (N = 1,000,000)
// written to a scratch folder. Runs on Qt's offscreen platform unless
// QT_QPA_PLATFORM says otherwise; the window is shown, so repaints count.
// Prints the outputs written, the run's wall time (from "Старт" until the
// run has returned), how often the run let the window's events through, and
// the peak resident memory. compare_with_zetconv.sh
// times the whole process against zetconv.

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/qt/main_window.h"
#include "support/bench_support.h"
#include "support/synthetic_recording.h"

namespace {


struct Arguments {
    bool olderRecorder = false;
    bool medco = false;
    bool cerberus = false;
    std::uint32_t records = 1000000;
    std::string input;
    std::string writeRecording;
};

bool parse(int argc, char** argv, Arguments& arguments) {
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--6110") arguments.olderRecorder = true;
        else if (argument == "--mdb") arguments.medco = true;
        else if (argument == "--log") arguments.cerberus = true;
        else if (argument == "--records" && i + 1 < argc)
            arguments.records = static_cast<std::uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        else if (argument == "--write-recording" && i + 1 < argc) arguments.writeRecording = argv[++i];
        else if (!argument.starts_with("-") && arguments.input.empty()) arguments.input = argument;
        else return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Arguments arguments;
    if (!parse(argc, argv, arguments)) {
        std::fprintf(stderr, "usage: window_run_bench [--6110] [--mdb] [--log] [--records N] [FILE.zet]\n"
                             "       window_run_bench --write-recording FILE.zet [--records N]\n");
        return 2;
    }
    if (!arguments.writeRecording.empty()) {
        zet::testing::writeFile(arguments.writeRecording, zet::testing::makeLargeRecording(arguments.records, 64));
        return 0;
    }

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir scratch;
    QString input = QString::fromStdString(arguments.input);
    if (input.isEmpty()) {
        input = scratch.filePath(QStringLiteral("large.zet"));
        zet::testing::writeFile(QFile::encodeName(input).toStdString(),
                                zet::testing::makeLargeRecording(arguments.records, 64));
    }

    TfrmMain window;
    QStringList errors;
    window.setFileChooser([input](QWidget*) { return QStringList{input}; });
    window.setErrorReporter([&errors](QWidget*, const QString& message) { errors.append(message); });
    window.show();
    window.aOpenFilesExecute();
    window.findChild<QCheckBox*>(QStringLiteral("chb6110"))->setChecked(arguments.olderRecorder);
    window.findChild<QCheckBox*>(QStringLiteral("chbMDB"))->setChecked(arguments.medco);
    window.findChild<QCheckBox*>(QStringLiteral("cbCerberus"))->setChecked(arguments.cerberus);
    QApplication::processEvents();

    // A zero timer fires once in every event pass the run lets through. The
    // time before the first pass is the file being read and the store being
    // sized, where the core does not yield; the gaps after it are the
    // window's throttling and the stages' own stretches without a yield.
    QElapsedTimer clock;
    qint64 firstPassNs = -1;
    qint64 lastPassNs = 0;
    qint64 longestGapNs = 0;
    long passes = 0;
    QTimer everyPass;
    QObject::connect(&everyPass, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (firstPassNs < 0) firstPassNs = now;
        else longestGapNs = std::max(longestGapNs, now - lastPassNs);
        lastPassNs = now;
        ++passes;
    });
    everyPass.start(0);
    clock.start();
    window.aStartExecute();
    const qint64 endNs = clock.nsecsElapsed();
    everyPass.stop();
    if (firstPassNs >= 0) longestGapNs = std::max(longestGapNs, endNs - lastPassNs);
    const double seconds = static_cast<double>(endNs) / 1e9;

    if (!errors.isEmpty()) {
        std::fprintf(stderr, "window_run_bench: %s\n", qPrintable(errors.join('\n')));
        return 1;
    }
    const QString result = window.findChild<QTableWidget*>(QStringLiteral("lvFiles"))->item(0, 1)->text();
    std::printf("window run: %s\n", qPrintable(input));
    std::printf("  outputs: %s\n", result.isEmpty() ? "(none)" : qPrintable(result));
    std::printf("  wall time of the run: %.3f s\n", seconds);
    std::printf("  event passes during the run: %ld; the first after %.1f ms, then at most %.1f ms apart\n",
                passes, static_cast<double>(firstPassNs) / 1e6, static_cast<double>(longestGapNs) / 1e6);
    std::printf("  peak RSS: %ld KiB\n", zet::bench::peakResidentKiB());
    return 0;
}
