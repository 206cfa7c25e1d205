// The name of a table row as a test name: its `name` with every character
// that is not a letter or digit replaced by '_'.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace zet::preview {

template <class Case>
std::string caseName(const ::testing::TestParamInfo<Case>& row) {
    std::string name;
    for (const char ch : row.param.name) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
}

}  // namespace zet::preview
