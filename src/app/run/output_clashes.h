// Recordings of one run whose outputs would meet, found before anything is
// written: two recordings whose outputs share a name (x.zet and x.ZET in one
// folder on Linux, two of one base name into one output folder), one whose
// output would replace another recording of the run (`a.zet` with `a.log`
// converted by --log). Without this, the later output replaces the earlier
// one without a word, or a recording is overwritten before it is read. One
// recording given twice (two spellings of its path, a link, a folder given
// twice) is no clash: converted again, it writes the same outputs.
//
// Names are compared as the file system compares them: the same name in
// the same folder (the folder known by its identity, so "d/x" and "./d/x"
// meet), and names that differ in the letter case of ASCII letters only
// when they turn out to be one existing file (a FAT stick on Linux,
// Windows); so x.zet and x.ZET meet on Linux's own file systems, where
// they are two files whose outputs are one. Used on the thread that plans
// the run; looks at the file system (stat) but changes nothing.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace zet {

struct OutputClash {
    enum class Kind {
        sameOutputs,        // an output of it is one of `other`'s outputs
        replacesRecording,  // an output of it is the recording `other`
    };
    std::size_t item = 0;   // the recording refused
    std::size_t other = 0;  // the one it clashes with
    Kind kind = Kind::sameOutputs;
    std::string output;     // the output of `item` concerned
};

// The recordings of a run, admitted one by one in the run's order as their
// outputs are settled (a window may ask for an output folder only when it
// comes to a recording).
class OutputPlan {
public:
    explicit OutputPlan(std::vector<std::string> inputs);

    // Whether recording `item` may be converted with outputs of these
    // `extensions` (".6110", ".mdb", ...) under its base name in
    // `outputFolder` (as outputBasePath takes it: "" for beside it): not
    // when an output of it would replace another recording of the run,
    // before or after it (its own recording is not counted: the run refuses
    // that one output itself), nor when an output of it meets one of those
    // admitted before (unless it is their recording once more). Admitted,
    // its outputs count against the later ones.
    std::optional<OutputClash> admit(std::size_t item, const std::string& outputFolder,
                                     const std::vector<std::string>& extensions);

    const std::vector<std::string>& inputs() const noexcept { return inputs_; }

private:
    struct Entry {
        std::string path;
        std::size_t item;
    };
    using ByName = std::unordered_map<std::string, std::vector<Entry>>;

    std::vector<std::string> inputs_;
    ByName recordings_;
    ByName admittedRecordings_;
    ByName admittedOutputs_;
};

// The recordings among `inputs` not to convert, each once, in order, all of
// them with the same `outputFolder` and `extensions` (OutputPlan::admit).
std::vector<OutputClash> findOutputClashes(const std::vector<std::string>& inputs, const std::string& outputFolder,
                                           const std::vector<std::string>& extensions);

// What the run says of a clash, after the refused recording's path: "not
// converted: its output /d/x.6110 would replace that of /d/x.zet" (in the
// current language).
std::string clashText(const OutputClash& clash, const std::vector<std::string>& inputs);

}  // namespace zet
