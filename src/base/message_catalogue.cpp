// Reading a .mo catalogue; see message_catalogue.h. The layout (the gettext
// manual, "The Format of GNU MO Files"): a magic number that also gives the
// byte order, a revision, the number of strings N, and the offsets of two
// tables of N (length, offset) pairs, the originals' and the translations'.
#include "base/message_catalogue.h"

#include <cstdint>
#include <optional>

namespace zet {

namespace {

constexpr std::uint32_t kMagic = 0x950412DE;
constexpr std::uint32_t kSwappedMagic = 0xDE120495;

class Reader {
public:
    explicit Reader(std::span<const std::byte> bytes) : bytes_(bytes) {}

    bool swapped = false;

    std::optional<std::uint32_t> word(std::uint64_t offset) const {
        if (offset > bytes_.size() || bytes_.size() - offset < 4) return std::nullopt;
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const auto byte = static_cast<std::uint32_t>(bytes_[offset + std::uint64_t(i)]);
            value |= swapped ? byte << (8 * (3 - i)) : byte << (8 * i);
        }
        return value;
    }

    // The string of entry `index` of the table at `table`: `length` bytes
    // at `offset`, followed by a NUL, all within the bytes.
    std::optional<std::string_view> string(std::uint64_t table, std::uint32_t index) const {
        const auto length = word(table + 8ULL * index);
        const auto offset = word(table + 8ULL * index + 4);
        if (!length || !offset) return std::nullopt;
        if (*offset > bytes_.size() || bytes_.size() - *offset <= *length) return std::nullopt;
        if (bytes_[std::size_t(*offset) + *length] != std::byte{0}) return std::nullopt;
        return std::string_view(reinterpret_cast<const char*>(bytes_.data()) + *offset, *length);
    }

private:
    std::span<const std::byte> bytes_;
};

}  // namespace

MessageCatalogue::MessageCatalogue(std::span<const std::byte> bytes) {
    Reader reader(bytes);
    const auto magic = reader.word(0);
    if (!magic || (*magic != kMagic && *magic != kSwappedMagic)) return;
    reader.swapped = *magic == kSwappedMagic;
    const auto revision = reader.word(4);
    const auto count = reader.word(8);
    const auto originals = reader.word(12);
    const auto translations = reader.word(16);
    // Major revision 0 is the only one there is.
    if (!revision || (*revision >> 16) != 0 || !count || !originals || !translations) return;
    // Each entry takes 8 bytes of each table: a count the bytes cannot hold is damage.
    if (*count > bytes.size() / 16) return;
    translations_.reserve(*count);
    for (std::uint32_t i = 0; i < *count; ++i) {
        const auto original = reader.string(*originals, i);
        const auto translation = reader.string(*translations, i);
        if (!original || !translation) {
            translations_.clear();
            return;
        }
        // The header (empty original), and messages with a context (EOT) or
        // plural forms (NUL inside), are not this program's.
        if (original->empty() || original->find('\x04') != std::string_view::npos ||
            original->find('\0') != std::string_view::npos || translation->empty())
            continue;
        translations_.emplace(*original, *translation);
    }
    valid_ = true;
}

std::string_view MessageCatalogue::find(std::string_view original) const noexcept {
    const auto found = translations_.find(original);
    return found == translations_.end() ? std::string_view() : found->second;
}

}  // namespace zet
