// Text as Jet 4 stores it: UTF-16LE values, names and index keys.
//
// Owns UTF-8 to UTF-16 conversion, the rules for object names and the
// "General (legacy)" index key codes. Only the characters whose key codes
// are single bytes are accepted in indexed text (letters, digits, blank and
// common punctuation); everything else is refused with a reason rather than
// given a key that could sort differently from Access.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zet::jet {

// Appends the UTF-16 code units of UTF-8 `text` to `out`; returns false
// (leaving `out` partly extended) if `text` is not valid UTF-8.
bool appendUtf16(std::string_view text, std::u16string& out);

// Writes `text` as UTF-16LE into `out` (capacity `capacity` bytes); returns
// the bytes written, or nothing if the text is invalid UTF-8 or too long.
std::optional<std::size_t> encodeUtf16Le(std::string_view text, std::byte* out,
                                         std::size_t capacity);

// The reason `name` cannot be a table, column or index name, or nothing.
std::optional<std::string> nameProblem(std::string_view name);

// Case-insensitive (ASCII) equality, as Jet compares object names.
bool sameName(std::string_view a, std::string_view b);

// Appends the General (legacy) key of `text` - flag 0x7F, one code per
// character, 01 00 - to `key`. Returns the reason if a character has no
// simple code.
std::optional<std::string> appendTextKey(std::u16string_view text, std::vector<std::byte>& key);

}  // namespace zet::jet
