// The ConvertError an action raises, for tests that look at it.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "base/error.h"

namespace zet::testing {

// Runs `action`, which must throw ConvertError; returns it.
inline ConvertError errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const ConvertError& error) {
        return error;
    }
    ADD_FAILURE() << "no ConvertError";
    return ConvertError("", "", "");
}

}  // namespace zet::testing
