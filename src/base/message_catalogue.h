// A gettext message catalogue (.mo) held in memory: the translation of each
// English message.
//
// The catalogues are built from po/<language>.po by msgfmt and linked into
// the programs as data, so both builds read them the same way (MinGW-w64 has
// no libintl). The reader checks every count, offset and length against the
// bytes present and takes no message it cannot read whole; a damaged
// catalogue is empty, never a crash. Messages with a context or plural forms
// are not used by this program and are left out.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <unordered_map>

namespace zet {

class MessageCatalogue {
public:
    MessageCatalogue() = default;
    // Reads the catalogue in `bytes`, which must outlive it; `valid()` says
    // whether it could be read.
    explicit MessageCatalogue(std::span<const std::byte> bytes);

    bool valid() const noexcept { return valid_; }
    std::size_t size() const noexcept { return translations_.size(); }
    // The translation of `original`, or empty when the catalogue has none.
    std::string_view find(std::string_view original) const noexcept;

private:
    bool valid_ = false;
    std::unordered_map<std::string_view, std::string_view> translations_;
};

}  // namespace zet
