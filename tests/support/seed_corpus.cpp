// Writes small well-formed recordings into the folder given as argument,
// as a starting corpus for the reader's fuzzer.
#include <cstdio>
#include <string>

#include "support/synthetic_recording.h"

// Builds four small recordings and writes them into an existing folder: three channels, the same
// data under another kind and record size, no channels at all, and a generated one.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zet_seed_corpus FOLDER\n");
        return 2;
    }
    using zet::testing::RecordingBuilder;
    const std::string folder = argv[1];
    RecordingBuilder a;
    a.addChannel(4, u"Глубина").addChannel(59, u"Состояние аналоговых входов", 0).addChannel(2, u"x", 7);
    a.addRecord(zet::testing::stampOf(2024, 3, 1, 8, 0, 0), {1, 2, 0x3FC00000});
    a.addRecord(zet::testing::stampOf(2024, 3, 1, 8, 0, 1), {3, 4, 0x7FC00000});
    zet::testing::writeFile(folder + "/three-channels.zet", a.image());
    a.kind = 0xCCCCCCCDu;
    // Channels and records stay as they were; only the record grows, from the derived 12 + 4 * 3 =
    // 24 bytes to 42.
    a.recordSize = 42;
    zet::testing::writeFile(folder + "/named-42.zet", a.image());
    RecordingBuilder b;
    b.addRecord({0, 1}, {});
    zet::testing::writeFile(folder + "/no-channels.zet", b.image());
    zet::testing::writeFile(folder + "/large.zet", zet::testing::makeLargeRecording(3, 5));
    return 0;
}
