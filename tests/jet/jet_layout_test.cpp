// Byte-level checks of what the writer puts on disk, against values taken
// from Jet-created files, and the structural checker on trees of all depths.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/bytes.h"
#include "jet/format.h"
#include "jet/header_page.h"
#include "jet/index_builder.h"
#include "jet/text.h"
#include "jet/verify.h"
#include "test_support.h"

namespace {

using namespace zet::jet;
using jettest::TempDir;

// A file that cannot be opened gives an empty vector rather than an error.
std::vector<std::byte> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // The iterators copy raw bytes without skipping whitespace. The extra parentheses keep this
    // line from being parsed as a function declaration.
    std::vector<char> chars((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::byte> bytes(chars.size());
    std::memcpy(bytes.data(), chars.data(), chars.size());
    return bytes;
}

// Turns pairs of hex digits into bytes, so "7F 80" gives two bytes and an empty text gives none.
// Blanks may stand between pairs but not inside one, and a single digit left at the end is dropped
// by the loop condition.
std::vector<std::byte> hex(const std::string& text) {
    std::vector<std::byte> out;
    for (std::size_t i = 0; i + 1 < text.size();) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        out.push_back(static_cast<std::byte>(std::stoul(text.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return out;
}

// The span points into `file`, so callers keep the vector in a named local for as long as they use
// the page. The page number is widened before the multiplication so that the byte offset is not
// computed in 32 bits.
std::span<const std::byte> pageOf(const std::vector<std::byte>& file, std::uint32_t page) {
    return std::span<const std::byte>(file).subspan(std::size_t{page} * format::kPageSize,
                                                    format::kPageSize);
}

// Rows are stacked downwards from the end of the page, while their 16-bit start offsets run
// upwards. Row 0 therefore ends at the page end, and row n ends where row n - 1 starts.
std::span<const std::byte> rowOf(std::span<const std::byte> page, std::size_t row) {
    const std::size_t start = zet::le::get16(page, format::kDataRowOffsets + 2 * row);
    const std::size_t end =
        row == 0 ? format::kPageSize : zet::le::get16(page, format::kDataRowOffsets + 2 * (row - 1));
    return page.subspan(start, end - start);
}

// A database with the Medco table and `rows` rows.
std::string writeMedco(const TempDir& dir, std::uint32_t rows, const std::string& name = "m.mdb") {
    // The name is relative to `dir`, so the TempDir has to outlive each use of the returned path.
    const std::string path = dir.file(name);
    auto db = Database::create(path);
    Table& table = db.createTable("datalog", jettest::medcoColumns());
    for (std::uint32_t i = 0; i < rows; ++i) {
        jettest::appendMedcoRow(table, i);
    }
    // Closed before the path is handed out, because the callers read the file straight from disk.
    db.close();
    return path;
}

TEST(JetHeader, MaskIsTheRc4KeystreamOfTheFormatKey) {
    // Only these first 16 bytes are compared; the header test below applies the mask over 128
    // bytes.
    const auto expected = hex("B5 6F 03 62 61 08 C2 55 EB A9 67 72 43 3F 00 9C");
    const auto& mask = headerMask();
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(mask[i], std::to_integer<std::uint8_t>(expected[i])) << "byte " << i;
    }
}

TEST(JetHeader, PageZeroHoldsJetsValuesUnmasked) {
    TempDir dir;
    const auto file = readFile(writeMedco(dir, 0));
    const auto page = pageOf(file, 0);
    EXPECT_EQ(std::memcmp(page.data(), hex("00 01 00 00").data(), 4), 0);
    // Sixteen bytes cover the 15 characters and the terminating zero.
    EXPECT_EQ(std::memcmp(page.data() + 4, "Standard Jet DB", 16), 0);
    EXPECT_EQ(zet::le::get8(page, 0x14), 1);
    // The masked area runs from 0x18 up to but not including 0x98, 128 bytes. XOR with the same
    // mask a second time restores the plain values.
    std::vector<std::byte> plain(page.begin() + 0x18, page.begin() + 0x98);
    for (std::size_t i = 0; i < plain.size(); ++i) {
        plain[i] ^= static_cast<std::byte>(headerMask()[i]);
    }
    // Takes an offset within the page and subtracts the 0x18 bytes that `plain` leaves out, so
    // 0x3C becomes index 36. It must not be used for offsets outside the masked area.
    const auto at = [&](std::size_t offset) { return plain.data() + offset - 0x18; };
    EXPECT_EQ(std::memcmp(at(0x3C), hex("E4 04 00 00 00 00").data(), 6), 0) << "code page, key 0";
    // The same four bytes must repeat ten times, filling 0x42 to 0x69.
    for (std::size_t i = 0; i < 40; i += 4) {
        EXPECT_EQ(std::memcmp(at(0x42 + i), hex("59 A5 00 00").data(), 4), 0) << "password mask";
    }
    EXPECT_EQ(std::memcmp(at(0x6E), hex("09 04 00 00").data(), 4), 0) << "sort order";
    // The expected date is a constant, so this check fails if the writer stamps the file with the
    // current time.
    EXPECT_EQ(std::memcmp(at(0x72), hex("3E 85 D3 3B 3E AB E4 40").data(), 8), 0) << "date";
    // These bytes lie just past the masked area, so they are compared in the raw page instead of
    // through `at`.
    EXPECT_EQ(std::memcmp(page.data() + 0x98, hex("54 06 00 00 34 2E 30 00").data(), 8), 0);
}

// `page` is the fixed place of the table's definition page in a new file, and `length` is the
// 32-bit value stored there at offset 8.
struct TdefLengthCase {
    const char* table;
    std::uint32_t page;
    std::uint32_t length;
};

// GoogleTest finds PrintTo through the namespace of its argument and uses it in messages, which
// otherwise would show the struct as raw bytes.
void PrintTo(const TdefLengthCase& c, std::ostream* out) { *out << c.table; }

class JetCatalogDefinition : public testing::TestWithParam<TdefLengthCase> {};

TEST_P(JetCatalogDefinition, HasTheLengthOfJetsOwn) {
    TempDir dir;
    const auto file = readFile(writeMedco(dir, 3));
    EXPECT_EQ(zet::le::get32(pageOf(file, GetParam().page), 8), GetParam().length);
}

// The lambda makes the table name the test name. GoogleTest wants such names unique and built from
// letters, digits and underscores, so a table with a blank in its name would need a separate
// label.
INSTANTIATE_TEST_SUITE_P(
    SystemTables, JetCatalogDefinition,
    testing::Values(TdefLengthCase{"MSysObjects", 2, 1050}, TdefLengthCase{"MSysACEs", 3, 335},
                    TdefLengthCase{"MSysQueries", 4, 525},
                    TdefLengthCase{"MSysRelationships", 5, 813},
                    TdefLengthCase{"datalog", 16, 502}),
    [](const auto& c) { return std::string(c.param.table); });

TEST(JetCatalog, TablesContainerRowMatchesJetsBytes) {
    TempDir dir;
    const auto file = readFile(writeMedco(dir, 0));
    // The first two bytes are the column count, 17, and the next four are 0x0F000001, the same Id
    // that the TablesContainer integer key case encodes below. The two dates in the row are
    // constants, like the one in the header.
    const auto expected = hex(
        "11 00 01 00 00 0F 00 00 00 0F 03 00 4E FB D3 3B 3E AB E4 40 4E FB D3 3B 3E AB E4 40 "
        "00 00 00 80 54 00 61 00 62 00 6C 00 65 00 73 00 65 89 2E 00 "
        "2E 00 2E 00 2E 00 2E 00 2E 00 2E 00 2E 00 2E 00 2E 00 2C 00 20 00 0B 00 FF 00 00");
    const auto row = rowOf(pageOf(file, 14), 0);
    // The sizes must agree before memcmp, which would otherwise read past a shorter row.
    ASSERT_EQ(row.size(), expected.size());
    EXPECT_EQ(std::memcmp(row.data(), expected.data(), expected.size()), 0);
}

TEST(JetCatalog, AccessEntryRowMatchesJetsLayout) {
    TempDir dir;
    const auto file = readFile(writeMedco(dir, 0));
    // Row 4: ObjectId 0x0F000001, SID 65 8E, ACM 983294, inheritable.
    const auto expected = hex("04 00 01 00 00 0F FE 00 0F 00 65 8E 0C 00 0A 00 01 00 0F");
    const auto row = rowOf(pageOf(file, 15), 4);
    ASSERT_EQ(row.size(), expected.size());
    EXPECT_EQ(std::memcmp(row.data(), expected.data(), expected.size()), 0);
    EXPECT_EQ(zet::le::get16(pageOf(file, 15), format::kDataRowCount), 19) << "16 + 3 for datalog";
}

TEST(JetRows, MedcoRowIs55BytesAnd71FitAPage) {
    TempDir dir;
    // One row more than a page takes, so that page 18 is full and the last row has to go
    // elsewhere.
    const auto file = readFile(writeMedco(dir, 72));
    const auto page = pageOf(file, 18);
    EXPECT_EQ(zet::le::get32(page, format::kDataOwner), 16u);
    EXPECT_EQ(zet::le::get16(page, format::kDataRowCount), 71);
    // Each row costs 55 bytes plus a 2-byte offset, so 71 rows take 4047 bytes. The 35 bytes left
    // are fewer than the 57 that another row needs.
    EXPECT_EQ(zet::le::get16(page, format::kDataFreeSpace), 35);
    const auto row = rowOf(page, 0);
    // 2 bytes of column count, 4 of Id, six 8-byte dates and doubles and 1 byte of null mask make
    // 55.
    ASSERT_EQ(row.size(), 55u);
    EXPECT_EQ(zet::le::get16(row, 0), 7);
    EXPECT_EQ(zet::le::get32(row, 2), 1u) << "Id";
    // Seven columns use the seven low bits, which gives 0x7F.
    EXPECT_EQ(zet::le::get8(row, 54), 0x7F) << "null mask: all present";
}

struct TextKeyCase {
    const char* name;
    const char* text;
    const char* key;  // hex; empty = refused
};

void PrintTo(const TextKeyCase& c, std::ostream* out) { *out << c.name; }

class JetTextKey : public testing::TestWithParam<TextKeyCase> {};

// A key is 7F, the codes of the characters, then 01 00. Upper and lower case share a code: the T
// of "Tables" and the t of "datalog" both give 6D.
TEST_P(JetTextKey, EncodesGeneralLegacyCodes) {
    std::u16string units;
    ASSERT_TRUE(appendUtf16(GetParam().text, units));
    std::vector<std::byte> key;
    // The result is empty on success and otherwise holds a message. Refused texts are tested only
    // for the presence of a message, not for its wording or for what is left in `key`.
    const auto problem = appendTextKey(units, key);
    if (std::string(GetParam().key).empty()) {
        EXPECT_TRUE(problem.has_value());
    } else {
        ASSERT_FALSE(problem.has_value()) << *problem;
        EXPECT_EQ(key, hex(GetParam().key));
    }
}

// Blanks inside a text are encoded as 07, but blanks at the end vanish, so "ab" and "ab  " get
// equal keys.
INSTANTIATE_TEST_SUITE_P(
    Names, JetTextKey,
    testing::Values(
        TextKeyCase{"Tables", "Tables", "7F 6D 4A 4C 5E 51 6B 01 00"},
        TextKeyCase{"Databases", "Databases", "7F 4F 4A 6D 4A 4C 4A 6B 51 6B 01 00"},
        TextKeyCase{"MSysDb", "MSysDb", "7F 60 6B 76 6B 4F 4C 01 00"},
        TextKeyCase{"MSysRelationships", "MSysRelationships",
                    "7F 60 6B 76 6B 69 51 5E 4A 6D 59 64 62 6B 57 59 66 6B 01 00"},
        TextKeyCase{"datalog", "datalog", "7F 4F 4A 6D 4A 5E 64 55 01 00"},
        TextKeyCase{"BlanksAndCommas", "Tube Pressure, bar",
                    "7F 6D 6F 4C 51 07 66 69 51 6B 6B 6F 69 51 1A 07 4C 4A 69 01 00"},
        TextKeyCase{"TrailingBlanksIgnored", "ab  ", "7F 4A 4C 01 00"},
        TextKeyCase{"Digits", "r09", "7F 69 36 48 01 00"},
        TextKeyCase{"ApostropheRefused", "O'Brien", ""},
        TextKeyCase{"HyphenRefused", "a-b", ""},
        TextKeyCase{"AccentRefused", "caf\xC3\xA9", ""}),
    [](const auto& c) { return std::string(c.param.name); });

struct IntegerKeyCase {
    const char* name;
    std::int64_t value;
    const char* key;
};

void PrintTo(const IntegerKeyCase& c, std::ostream* out) { *out << c.name; }

class JetIntegerKey : public testing::TestWithParam<IntegerKeyCase> {};

// After the 7F come four bytes, highest first, with the sign bit inverted. Comparing keys byte by
// byte then follows numeric order: -1 gives 7F FF FF FF and sorts before 1, which gives 80 00 00
// 01.
TEST_P(JetIntegerKey, FlipsTheSignBitBigEndian) {
    std::vector<std::byte> key;
    appendIntegerKey(key, GetParam().value, 4);
    EXPECT_EQ(key, hex(GetParam().key));
}

INSTANTIATE_TEST_SUITE_P(
    Values, JetIntegerKey,
    testing::Values(IntegerKeyCase{"One", 1, "7F 80 00 00 01"},
                    IntegerKeyCase{"TablesContainer", 0x0F000001, "7F 8F 00 00 01"},
                    IntegerKeyCase{"Minimum", -2147483648LL, "7F 00 00 00 00"},
                    IntegerKeyCase{"MinusOne", -1, "7F 7F FF FF FF"}),
    [](const auto& c) { return std::string(c.param.name); });

struct DateCase {
    const char* name;
    int year;
    unsigned month;
    unsigned day;
    double serial;
};

void PrintTo(const DateCase& c, std::ostream* out) { *out << c.name; }

class JetDateSerial : public testing::TestWithParam<DateCase> {};

TEST_P(JetDateSerial, CountsDaysFrom18991230) {
    // Exact comparison is fine here because whole day numbers of this size have no rounding in a
    // double.
    EXPECT_EQ(dateSerial(GetParam().year, GetParam().month, GetParam().day), GetParam().serial);
}

// The cases include both sides of day zero and a leap day: 1 January 2000 is 36526, and 29
// February comes 59 days later, at 36585.
INSTANTIATE_TEST_SUITE_P(
    Dates, JetDateSerial,
    testing::Values(DateCase{"DayZero", 1899, 12, 30, 0.0}, DateCase{"DayOne", 1899, 12, 31, 1.0},
                    DateCase{"LeapDay2000", 2000, 2, 29, 36585.0},
                    DateCase{"March2023", 2023, 3, 15, 45000.0},
                    DateCase{"Before1900", 1899, 12, 29, -1.0}),
    [](const auto& c) { return std::string(c.param.name); });

// Index depth is decided by entries per page. Pages are prefix compressed:
// the first entry is stored whole, the others without the prefix all share.
// Medco leaf entries are 9 bytes (7F, 4 key bytes, 4 row pointer bytes):
// - A leaf of Ids below 65536 shares 7F 80 00 and holds 602 entries
//   (9 + 601 * 6 = 3615 of 3616 bytes). A leaf running across a multiple of
//   65536 would share only 2 bytes, so the leaf before it closes early:
//   519 entries up to Id 65535, 520 up to 131071 and up to 196607.
// - Node entries are 13 bytes (leaf entry + child page); root entries
//   spanning more than 65536 Ids share 7F 80, so a root holds 328 entries
//   (13 + 327 * 11 = 3610) plus the tail: 329 leaves.
// - Two levels therefore hold 326 * 602 + 519 + 520 + 520 = 197811 rows.
struct TreeCase {
    const char* name;
    std::uint32_t rows;
    // Counts the leaf level too, so 1 means that the root is itself a leaf, as it is for an empty
    // table.
    std::uint32_t levels;
};

void PrintTo(const TreeCase& c, std::ostream* out) { *out << c.name; }

class JetIndexTree : public testing::TestWithParam<TreeCase> {};

TEST_P(JetIndexTree, IsSoundAtEveryDepth) {
    TempDir dir;
    const auto result = verifyDatabase(writeMedco(dir, GetParam().rows));
    for (const auto& problem : result.problems) ADD_FAILURE() << problem;
    // The system tables are not listed in the result, so a single user table gives a single entry.
    ASSERT_EQ(result.tables.size(), 1u);
    EXPECT_EQ(result.tables[0].rows, GetParam().rows);
    EXPECT_EQ(result.tables[0].indexLevels, GetParam().levels);
}

// The sizes sit in pairs on each side of a limit: 602 rows fill one leaf and 603 need a root, and
// one row past 197811 forces a third level.
INSTANTIATE_TEST_SUITE_P(
    Sizes, JetIndexTree,
    testing::Values(TreeCase{"Empty", 0, 1}, TreeCase{"OneRow", 1, 1},
                    TreeCase{"FullLeaf", 602, 1}, TreeCase{"TwoLeaves", 603, 2},
                    TreeCase{"FullTwoLevels", 197811, 2},
                    TreeCase{"ThreeLevels", 197812, 3}),
    [](const auto& c) { return std::string(c.param.name); });

TEST(JetIndexTree, PageBoundCoversWhatTheBuilderWrites) {
    // The bound ignores compression (401 nine-byte entries per leaf, 279
    // children per node), which only puts more on a page:
    // 1 leaf; 2 leaves + root; 279 leaves + root; 280 leaves + 2 nodes + root.
    EXPECT_EQ(IndexBuilder::pageBound(0, 9), 1u);
    // 401 entries of 9 bytes use 3609 of the 3616 bytes. A node fits 278 entries of 13 bytes, 3614
    // bytes, and its tail adds the 279th child.
    EXPECT_EQ(IndexBuilder::pageBound(402, 9), 3u);
    EXPECT_EQ(IndexBuilder::pageBound(401 * 279, 9), 280u);
    EXPECT_EQ(IndexBuilder::pageBound(401 * 279 + 1, 9), 283u);
}

// Entries of one index page, re-expanded: every entry but the first is
// stored without the first `prefix` bytes of the first.
std::vector<std::vector<std::byte>> expandedEntries(std::span<const std::byte> page) {
    const std::size_t prefix = zet::le::get16(page, format::kIndexPrefix);
    std::vector<std::vector<std::byte>> entries;
    std::size_t start = 0;
    // A set bit at `pos` marks the end of one entry and the start of the next. Entries of 9, 6 and
    // 6 stored bytes set bits 9, 15 and 21. The upper bound is inclusive because the last entry
    // may end exactly at the end of the area.
    for (std::size_t pos = 1; pos <= format::kIndexEntryBytes; ++pos) {
        if (((std::to_integer<unsigned>(page[format::kIndexMask + pos / 8]) >> (pos % 8)) & 1u) == 0) {
            continue;
        }
        std::vector<std::byte> entry;
        // The first entry is stored whole and supplies the prefix for the later ones, so it must
        // be in the vector before they are rebuilt.
        if (!entries.empty()) {
            entry.assign(entries.front().begin(),
                         entries.front().begin() + static_cast<std::ptrdiff_t>(prefix));
        }
        const auto stored = page.subspan(format::kIndexEntries + start, pos - start);
        entry.insert(entry.end(), stored.begin(), stored.end());
        entries.push_back(std::move(entry));
        start = pos;
    }
    return entries;
}

TEST(JetIndexPage, LeafStoresTheSharedPrefixOnce) {
    // 1500 rows: leaves of 602, 602 and 296 entries under one root.
    TempDir dir;
    const std::string path = writeMedco(dir, 1500);
    ASSERT_TRUE(verifyDatabase(path).ok());
    const auto file = readFile(path);
    constexpr std::uint32_t kDatalogTdef = 16;
    std::vector<std::uint32_t> leaves;
    // Finds the leaves by page type and owner instead of walking the tree. Taking leaves[1] as the
    // middle leaf relies on leaves being written to the file in key order.
    for (std::uint32_t n = 0; n < file.size() / format::kPageSize; ++n) {
        const auto page = pageOf(file, n);
        if (zet::le::get8(page, 0) == format::kPageIndexLeaf &&
            zet::le::get32(page, format::kIndexOwner) == kDatalogTdef) {
            leaves.push_back(n);
        }
    }
    ASSERT_EQ(leaves.size(), 3u);
    // The middle leaf, Ids 603..1204: all share 7F 80 00.
    const auto page = pageOf(file, leaves[1]);
    EXPECT_EQ(zet::le::get16(page, format::kIndexPrefix), 3);
    // The 602 entries take 3615 bytes, which leaves 1 byte free.
    EXPECT_EQ(zet::le::get16(page, format::kIndexFreeSpace), 3616 - (9 + 601 * 6));
    const auto entries = expandedEntries(page);
    ASSERT_EQ(entries.size(), 602u);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        std::vector<std::byte> key;
        appendIntegerKey(key, static_cast<std::int64_t>(603 + i), 4);
        // Nine bytes are the 5-byte key and the 4-byte row pointer. The next check compares the
        // key alone and needs the entry to be at least that long.
        ASSERT_EQ(entries[i].size(), 9u) << "entry " << i;
        EXPECT_TRUE(std::equal(key.begin(), key.end(), entries[i].begin())) << "entry " << i;
    }
}

}  // namespace

namespace {

TEST(JetGlobalMap, GrowsInlineThenTurnsIntoAReferenceMap) {
    // Page 1 row 0 covers the file inline up to about 32,000 pages, beyond
    // that it refers to 0x05 map pages. Rows of seven 250-character texts
    // fill a page each, so the page count is about the row count.
    TempDir dir;
    // Seven texts of 250 characters at two bytes each take 3500 bytes, so a second row does not
    // fit on a 4096-byte page.
    const std::string text(250, 'x');
    const std::pair<std::uint32_t, std::uint8_t> cases[] = {{1000, 0x00}, {33000, 0x01}};
    for (const auto& [rows, mapType] : cases) {
        const std::string path = dir.file("g" + std::to_string(rows) + ".mdb");
        {
            // The inner scope ends the life of the database object before the file is opened for
            // reading.
            auto db = Database::create(path);
            std::vector<ColumnSpec> columns = {{"Id", ColumnType::LongInteger, true, true}};
            for (int c = 0; c < 7; ++c) {
                columns.push_back({"Text " + std::to_string(c), ColumnType::Text});
            }
            Table& table = db.createTable("wide", columns);
            // The first value stays null because Id is an autonumber that the table fills in.
            const std::vector<Value> values = {Value(), text, text, text, text, text, text, text};
            for (std::uint32_t i = 0; i < rows; ++i) table.appendRow(values);
            db.close();
        }
        {
            std::ifstream in(path, std::ios::binary);
            std::vector<char> page1(format::kPageSize);
            // Reads page 1 alone, since the larger file exceeds 130 MB.
            in.seekg(format::kPageSize);
            in.read(page1.data(), static_cast<std::streamsize>(page1.size()));
            const auto bytes = std::as_bytes(std::span<const char>(page1));
            // The map type is the first byte of the row, so the row's start offset is all that is
            // needed.
            const std::size_t row0 = zet::le::get16(bytes, format::kDataRowOffsets);
            EXPECT_EQ(zet::le::get8(bytes, row0), mapType) << rows << " rows";
        }
        const auto result = verifyDatabase(path);
        for (const auto& problem : result.problems) ADD_FAILURE() << problem;
        // Confirms that the rows took at least a page each, without which the larger case might
        // not get past the inline limit.
        EXPECT_GT(result.pages, rows);
        std::filesystem::remove(path);
    }
}

}  // namespace
