// Builds ConvertError messages; fail() is the single raise point.
#include "base/error.h"

#include <cstring>

namespace zet {

namespace {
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

ConvertError::ConvertError(std::string path, std::string position, std::string reason)
    : std::runtime_error(composeMessage(path, position, reason)),
      path_(std::move(path)),
      position_(std::move(position)),
      reason_(std::move(reason)) {}

void fail(std::string path, std::string position, std::string reason) {
    throw ConvertError(std::move(path), std::move(position), std::move(reason));
}

std::string systemErrorText(int errorNumber) {
    char buffer[256] = {};
    // GNU strerror_r may return a static string instead of filling the buffer.
    const char* text = strerror_r(errorNumber, buffer, sizeof buffer);
    return text ? std::string(text) : std::string("error ") + std::to_string(errorNumber);
}

}  // namespace zet
