// zet_workbook FILE.zet OUT.xlsx [FIRST LAST]: the Excel workbook of a
// recording (or of its records FIRST..LAST), for the comparison of the
// Linux and the Windows build and for looking at by hand.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "base/output_file.h"
#include "export/xlsx_writer.h"
#include "recording/recording_reader.h"
#include "support/synthetic_recording.h"
#include "support/test_host.h"

int main(int argc, char** argv) {
    if (argc != 3 && argc != 5) {
        std::fprintf(stderr, "usage: zet_workbook FILE.zet OUT.xlsx [FIRST LAST]\n");
        return 2;
    }
    try {
        zet::RecordingStore store;
        zet::testing::TestRun load;
        if (!zet::loadRecording(zet::testing::readFile(argv[1]), store, load.context, argv[1])) return 1;
        if (argc == 5) store.keepRecords(std::strtoul(argv[3], nullptr, 10), std::strtoul(argv[4], nullptr, 10));
        zet::WorkbookOptions options;
        const std::string path = argv[1];
        options.recordingName = path.substr(path.find_last_of("/\\") + 1);
        zet::testing::TestRun run;
        zet::OutputFile out(argv[2]);
        zet::writeWorkbook(store, run.context, out, options);
        out.commit();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
