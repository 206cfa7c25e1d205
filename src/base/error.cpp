// Builds ConvertError messages; fail() is the single raise point.
#include "base/error.h"

namespace zet {

namespace {
// Puts the non-empty ones of path and position before the reason, each followed by a colon and a
// space, and throws the result as a ConvertError; failInRecording goes through fail with an empty
// path.
std::string composeMessage(const std::string& path, const std::string& position,
                           const std::string& reason) {
    std::string message;
    for (const std::string* part : {&path, &position}) {
        if (!part->empty()) {
            message += *part;
            message += ": ";
        }
    }
    message += reason;
    return message;
}
}  // namespace

// The base is initialised before the members, so the message is composed while the three strings
// still hold their text; only then are they moved.
ConvertError::ConvertError(std::string path, std::string position, std::string reason, FaultOrigin origin)
    : std::runtime_error(composeMessage(path, position, reason)),
      path_(std::move(path)),
      position_(std::move(position)),
      reason_(std::move(reason)),
      origin_(origin) {}

void fail(std::string path, std::string position, std::string reason, FaultOrigin origin) {
    throw ConvertError(std::move(path), std::move(position), std::move(reason), origin);
}

void failInRecording(std::string position, std::string reason) {
    fail("", std::move(position), std::move(reason), FaultOrigin::recording);
}

}  // namespace zet
