// Progress protocol of a run; see run_context.h.
#include "app/run/run_context.h"

#include <cmath>
#include <limits>

namespace zet {

void RunContext::resetProgress(std::uint32_t recordCount) {
    const std::uint64_t stages = 1u + static_cast<unsigned>(host_.currentOutputChoices().count());
    // Computed in 64 bits: the 32-bit product can wrap to 0 for huge record
    // counts and give an infinite step.
    progressStep = 100.0 / static_cast<double>(std::uint64_t{recordCount} * stages);
    progressPercent = 0.0;
    hasShown_ = false;
}

void RunContext::restrictProgress(std::uint32_t recordsConverted) {
    const std::uint64_t stages = 1u + static_cast<unsigned>(host_.currentOutputChoices().count());
    progressStep = 100.0 / static_cast<double>(std::uint64_t{recordsConverted} * stages);
    // Where the reading of a recording of only those records would have left
    // the percentage, added up step by step as the reader does, so that the
    // writers show the very texts they show for such a recording.
    progressPercent = 0.0;
    for (std::uint32_t record = 0; record < recordsConverted; ++record) progressPercent += progressStep;
}

namespace {
std::string_view prefixOf(Stage stage) noexcept { return stage == Stage::reading ? kReadingPrefix : kWritingPrefix; }
}  // namespace

void RunContext::advanceProgress(Stage stage) {
    if (!currentItem) return;
    progressPercent += progressStep;
    // The usual case, told without truncating: the whole percent shown
    // last still holds, for the same stage.
    if (hasShown_ && stage == shownStage_ && progressPercent >= static_cast<double>(shownPercent_) &&
        progressPercent < static_cast<double>(shownPercent_) + 1.0 && shownPercent_ >= 0)
        return;
    const double truncated = std::trunc(progressPercent);
    // A percentage out of any sane range cannot come from the protocol, but
    // converting it unchecked would be undefined.
    const long long percent =
        std::isfinite(truncated) && std::fabs(truncated) < 1e15 ? static_cast<long long>(truncated) : 0;
    if (hasShown_ && percent == shownPercent_ && stage == shownStage_) return;
    hasShown_ = true;
    shownPercent_ = percent;
    shownStage_ = stage;
    std::string text(prefixOf(stage));
    text += std::to_string(percent);
    text += '%';
    host_.setItemText(*currentItem, text);
}

}  // namespace zet
