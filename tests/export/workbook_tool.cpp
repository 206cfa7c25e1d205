// zet_workbook FILE.zet OUT.xlsx [FIRST LAST]: the Excel workbook of a
// recording (or of its records FIRST..LAST), for the comparison of the
// Linux and the Windows build and for looking at by hand.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "base/output_file.h"
#include "cli/console.h"
#include "export/xlsx_writer.h"
#include "recording/recording_reader.h"
#include "support/synthetic_recording.h"
#include "support/test_host.h"

int main(int argc, char** argv) {
    // UTF-8 arguments on Windows too (the wide command line).
    const std::vector<std::string> args = zet::console::arguments(argc, argv);
    if (args.size() != 2 && args.size() != 4) {
        std::fprintf(stderr, "usage: zet_workbook FILE.zet OUT.xlsx [FIRST LAST]\n");
        return 2;
    }
    try {
        zet::RecordingStore store;
        zet::testing::TestRun load;
        if (!zet::loadRecording(zet::testing::readFile(args[0]), store, load.context, args[0])) return 1;
        if (args.size() == 4) store.keepRecords(std::stoul(args[2]), std::stoul(args[3]));
        zet::WorkbookOptions options;
        const std::string& path = args[0];
        options.recordingName = path.substr(path.find_last_of("/\\") + 1);
        zet::testing::TestRun run;
        zet::OutputFile out(args[1]);
        zet::writeWorkbook(store, run.context, out, options);
        out.commit();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
