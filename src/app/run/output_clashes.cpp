// Clashes of outputs found before a run; see output_clashes.h.
#include "app/run/output_clashes.h"

#include "app/run/conversion_run.h"
#include "app/run/recording_folders.h"
#include "base/native_file.h"
#include "base/translation.h"

namespace zet {

namespace {

// A file name with its ASCII letters in lower case: names that may be one
// file on a file system that ignores letter case fall into one group.
std::string foldedName(const std::string& path) {
    std::string name = fileNameOf(path);
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return name;
}

std::string folderOrCurrent(const std::string& path) {
    const std::string folder = folderOf(path);
    return folder.empty() ? "." : folder;
}

// Whether two paths of one folded name are one file, or would be once
// written: one name in one folder, or one existing file.
bool meet(const std::string& a, const std::string& b) {
    if (fileNameOf(a) == fileNameOf(b) && native::sameFile(folderOrCurrent(a), folderOrCurrent(b))) return true;
    return native::pathKind(a) != native::PathKind::missing && native::pathKind(b) != native::PathKind::missing &&
           native::sameFile(a, b);
}

}  // namespace

OutputPlan::OutputPlan(std::vector<std::string> inputs) : inputs_(std::move(inputs)) {
    for (std::size_t item = 0; item < inputs_.size(); ++item)
        recordings_[foldedName(inputs_[item])].push_back({inputs_[item], item});
}

std::optional<OutputClash> OutputPlan::admit(std::size_t item, const std::string& outputFolder,
                                             const std::vector<std::string>& extensions) {
    // The first entry of `byName` that `path` meets, of another item.
    const auto metBy = [item](const ByName& byName, const std::string& path) -> const Entry* {
        const auto group = byName.find(foldedName(path));
        if (group == byName.end()) return nullptr;
        for (const Entry& entry : group->second)
            if (entry.item != item && meet(path, entry.path)) return &entry;
        return nullptr;
    };
    const std::string& input = inputs_.at(item);
    const std::string base = outputBasePath(input, outputFolder);
    std::vector<std::string> outputs;
    for (const std::string& extension : extensions) outputs.push_back(ChangeFileExt(base, extension));

    for (const std::string& output : outputs) {
        const Entry* recording = metBy(recordings_, output);
        // Its own recording, named otherwise, is no other recording.
        if (recording != nullptr && !meet(input, recording->path))
            return OutputClash{item, recording->item, OutputClash::Kind::replacesRecording, output};
    }
    // Given again: the same outputs once more.
    if (metBy(admittedRecordings_, input) != nullptr) return std::nullopt;
    for (const std::string& output : outputs) {
        if (const Entry* met = metBy(admittedOutputs_, output))
            return OutputClash{item, met->item, OutputClash::Kind::sameOutputs, output};
    }
    admittedRecordings_[foldedName(input)].push_back({input, item});
    for (const std::string& output : outputs) admittedOutputs_[foldedName(output)].push_back({output, item});
    return std::nullopt;
}

std::vector<OutputClash> findOutputClashes(const std::vector<std::string>& inputs, const std::string& outputFolder,
                                           const std::vector<std::string>& extensions) {
    OutputPlan plan(inputs);
    std::vector<OutputClash> clashes;
    for (std::size_t item = 0; item < inputs.size(); ++item) {
        if (std::optional<OutputClash> clash = plan.admit(item, outputFolder, extensions))
            clashes.push_back(std::move(*clash));
    }
    return clashes;
}

std::string clashText(const OutputClash& clash, const std::vector<std::string>& inputs) {
    const std::string& other = inputs.at(clash.other);
    switch (clash.kind) {
    case OutputClash::Kind::sameOutputs:
        return trf("not converted: its output %1 would replace that of %2", {clash.output, other});
    case OutputClash::Kind::replacesRecording:
        return trf("not converted: its output %1 would replace the recording %2", {clash.output, other});
    }
    return {};
}

}  // namespace zet
