// A small JSON reader for the lines that tests/readers/dump-mdb.mjs prints.
//
// Parses one JSON document into a tree of Json values; numbers are kept as
// doubles (from_chars of the text: exactly what the JavaScript side printed,
// whatever the test's locale). Throws std::runtime_error on malformed input.
// Test-only, not for general use.
#pragma once

#include <charconv>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zet::testing::mdb {

// type tells which of the other members holds the value; the rest keep their defaults. A default
// Json is therefore null.
struct Json {
    enum class Type { Null, Bool, Number, String, Array, Object } type = Type::Null;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<Json> items;
    std::map<std::string, Json> fields;

    // Never adds a key, unlike std::map's own operator[]. On a value that is not an object fields
    // is empty, so each lookup throws.
    const Json& operator[](const std::string& key) const {
        const auto it = fields.find(key);
        if (it == fields.end()) throw std::runtime_error("missing JSON field " + key);
        return it->second;
    }
    bool has(const std::string& key) const { return fields.contains(key); }
};

// Recursive descent over one text: value() calls itself for nested items, and the methods share
// the position i_, each leaving it just after what it consumed.
class JsonParser {
public:
    explicit JsonParser(std::string_view text) : s_(text) {}
    Json parse() {
        Json v = value();
        // Blanks after the document are skipped first, so anything else left over is an error: 1 2
        // fails with trailing characters.
        space();
        if (i_ != s_.size()) fail("trailing characters");
        return v;
    }

private:
    [[noreturn]] void fail(const char* what) const {
        throw std::runtime_error(std::string("bad JSON: ") + what + " at " + std::to_string(i_) + ": " +
                                 std::string(s_.substr(0, 200)));
    }
    void space() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\r' || s_[i_] == '\t')) ++i_;
    }
    // Skips blanks even when the character does not match, so a caller can try another one at the
    // same place.
    bool take(char c) {
        space();
        if (i_ < s_.size() && s_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }
    void appendUtf8(std::string& out, unsigned cp) {
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            // Reached by code points joined from two escapes: 0x1F600 becomes F0 9F 98 80.
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    unsigned hex4() {
        if (i_ + 4 > s_.size()) fail("short \\u escape");
        const unsigned v = static_cast<unsigned>(std::stoul(std::string(s_.substr(i_, 4)), nullptr, 16));
        i_ += 4;
        return v;
    }
    // Starts after the opening quote, which the caller has consumed, and ends past the closing
    // one. Bytes outside escapes are copied unchanged, so UTF-8 text passes through.
    std::string string() {
        std::string out;
        while (true) {
            if (i_ >= s_.size()) fail("unterminated string");
            const char c = s_[i_++];
            if (c == '"') return out;
            if (c != '\\') {
                out.push_back(c);
                continue;
            }
            if (i_ >= s_.size()) fail("bad escape");
            const char e = s_[i_++];
            switch (e) {
            case 'n': out.push_back('\n'); break;
            case 't': out.push_back('\t'); break;
            case 'r': out.push_back('\r'); break;
            case 'b': out.push_back('\b'); break;
            case 'f': out.push_back('\f'); break;
            case 'u': {
                unsigned cp = hex4();
                // The length test must precede the reads of s_[i_] and s_[i_ + 1], which could
                // otherwise run past the end.
                if (cp >= 0xD800 && cp < 0xDC00 && i_ + 6 <= s_.size() && s_[i_] == '\\' && s_[i_ + 1] == 'u') {
                    i_ += 2;
                    const unsigned low = hex4();
                    // Joins a surrogate pair: D83D and DE00 give 0x10000 + 0xF400 + 0x200 =
                    // 0x1F600.
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                }
                appendUtf8(out, cp);
                break;
            }
            // Quote, backslash and slash stand for themselves after a backslash.
            default: out.push_back(e);
            }
        }
    }
    Json value() {
        space();
        if (i_ >= s_.size()) fail("unexpected end");
        Json v;
        const char c = s_[i_];
        if (c == '{') {
            ++i_;
            v.type = Json::Type::Object;
            if (take('}')) return v;
            do {
                if (!take('"')) fail("expected key");
                std::string key = string();
                if (!take(':')) fail("expected colon");
                // A repeated key overwrites the earlier value, so the last one counts.
                v.fields[key] = value();
            } while (take(','));
            if (!take('}')) fail("expected }");
        } else if (c == '[') {
            ++i_;
            v.type = Json::Type::Array;
            // The empty array returns here because the loop below demands a value after the
            // bracket and after each comma; [1,] therefore fails as a bad value.
            if (take(']')) return v;
            do {
                v.items.push_back(value());
            } while (take(','));
            if (!take(']')) fail("expected ]");
        } else if (c == '"') {
            ++i_;
            v.type = Json::Type::String;
            v.text = string();
        } else if (s_.substr(i_, 4) == "null") {
            i_ += 4;
        } else if (s_.substr(i_, 4) == "true") {
            i_ += 4;
            v.type = Json::Type::Bool;
            v.boolean = true;
        } else if (s_.substr(i_, 5) == "false") {
            i_ += 5;
            v.type = Json::Type::Bool;
        } else {
            const std::string_view rest = s_.substr(i_);
            const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), v.number);
            if (error != std::errc()) fail("bad value");
            i_ += static_cast<std::size_t>(end - rest.data());
            v.type = Json::Type::Number;
        }
        return v;
    }

    // A view, not a copy: the caller's text must outlive the parser.
    std::string_view s_;
    std::size_t i_ = 0;
};

// The parser lasts only for this call, and the returned tree owns its strings, so text may go away
// afterwards.
inline Json parseJson(std::string_view text) { return JsonParser(text).parse(); }

}  // namespace zet::testing::mdb
