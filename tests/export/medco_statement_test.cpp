// The two statement texts define the Medco table and its row: this test
// parses them (the small SQL subset they use) and checks that the columns
// and the parameter bindings the writer uses are exactly what they say.
#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "export/medco_statements.h"

namespace zet {
namespace {

using jet::ColumnSpec;
using jet::ColumnType;

// Tokens: words, [bracketed names] (kept without brackets), :parameters
// (kept without the colon) and the punctuation ( ) ,.
struct Token {
    // The text is stored without brackets or colon, so only the kind tells the column [Date] from
    // the parameter :Date.
    enum class Kind { Word, Name, Parameter, Punct } kind;
    std::string text;
};

// Makes one pass from left to right. Each branch moves past what it has read or throws, so the
// loop always ends.
std::vector<Token> tokenize(const std::string& sql) {
    std::vector<Token> tokens;
    std::size_t at = 0;
    while (at < sql.size()) {
        const char c = sql[at];
        // Only the space counts as a separator; a tab or line break in a statement is an
        // unexpected character.
        if (c == ' ') {
            ++at;
        } else if (c == '(' || c == ')' || c == ',') {
            tokens.push_back({Token::Kind::Punct, std::string(1, c)});
            ++at;
        } else if (c == '[') {
            // Everything up to the closing bracket is one name, commas and spaces included. In
            // "[Depth,m]" the bracket closes at offset 8, and the 7 characters between give
            // "Depth,m"; without this branch the comma would end the column.
            const std::size_t close = sql.find(']', at);
            if (close == std::string::npos) throw std::runtime_error("unclosed [");
            tokens.push_back({Token::Kind::Name, sql.substr(at + 1, close - at - 1)});
            at = close + 1;
        } else if (c == ':' || std::isalpha(static_cast<unsigned char>(c))) {
            const std::size_t start = c == ':' ? at + 1 : at;
            // Digits and underscores may follow the first character, so ":f1" gives the parameter
            // "f1". The cast to unsigned char is needed because isalnum is undefined for negative
            // char values.
            std::size_t end = start;
            while (end < sql.size() && (std::isalnum(static_cast<unsigned char>(sql[end])) || sql[end] == '_')) ++end;
            tokens.push_back({c == ':' ? Token::Kind::Parameter : Token::Kind::Word, sql.substr(start, end - start)});
            at = end;
        } else {
            throw std::runtime_error(std::string("unexpected character ") + c);
        }
    }
    return tokens;
}

// Reads the tokens once, front to back, with no way to step back. It owns the list and never
// changes it, so the references from next() stay valid as long as the cursor does.
class Cursor {
public:
    explicit Cursor(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}
    const Token& next() {
        // Running out of tokens is an error here, so the parse functions need no end checks of
        // their own before each read.
        if (at_ >= tokens_.size()) throw std::runtime_error("statement ends early");
        return tokens_[at_++];
    }
    void expect(Token::Kind kind, const std::string& text) {
        const Token& token = next();
        // Both kind and text must match: a column written as [TABLE] does not pass for the word
        // TABLE.
        if (token.kind != kind || token.text != text) throw std::runtime_error("expected " + text + ", got " + token.text);
    }
    std::string take(Token::Kind kind) {
        const Token& token = next();
        if (token.kind != kind) throw std::runtime_error("unexpected token " + token.text);
        return token.text;
    }
    // Looks without consuming, so the caller can choose a branch and then read the same token
    // again. At the end of the statement the answer is simply false.
    bool peekWord(const std::string& word) const {
        return at_ < tokens_.size() && tokens_[at_].kind == Token::Kind::Word && tokens_[at_].text == word;
    }
    bool done() const { return at_ == tokens_.size(); }

private:
    std::vector<Token> tokens_;
    std::size_t at_ = 0;
};

// The Jet dialect's column types, as the writer's ColumnSpec values.
ColumnSpec columnOf(const std::string& name, const std::string& type) {
    if (type == "AUTOINCREMENT") return {name, ColumnType::LongInteger, true, false, 0};
    // Both SQL types become the one DateTime column type, so this test cannot tell DATE from TIME
    // by the column; the exact text comparison can.
    if (type == "DATE" || type == "TIME") return {name, ColumnType::DateTime, false, false, 0};
    if (type == "FLOAT") return {name, ColumnType::Double, false, false, 0};
    // Throws instead of guessing, so a new type in the statement has to be added here before the
    // column test can pass.
    throw std::runtime_error("type " + type + " is not in the subset");
}

struct ParsedTable {
    std::string name;
    std::vector<ColumnSpec> columns;
};

// Reads entries until the closing parenthesis, each one a column definition or the PRIMARY KEY
// clause. The clause marks a column already collected, so it has to come after that column's
// definition.
ParsedTable parseCreateTable(const std::string& sql) {
    Cursor cursor(tokenize(sql));
    ParsedTable table;
    cursor.expect(Token::Kind::Word, "CREATE");
    cursor.expect(Token::Kind::Word, "TABLE");
    table.name = cursor.take(Token::Kind::Word);
    cursor.expect(Token::Kind::Punct, "(");
    while (true) {
        // Column names are always bracketed here, so a bare word PRIMARY can only start the key
        // clause.
        if (cursor.peekWord("PRIMARY")) {
            cursor.next();
            cursor.expect(Token::Kind::Word, "KEY");
            cursor.expect(Token::Kind::Punct, "(");
            const std::string keyColumn = cursor.take(Token::Kind::Name);
            cursor.expect(Token::Kind::Punct, ")");
            bool found = false;
            for (ColumnSpec& column : table.columns) {
                if (column.name == keyColumn) column.primaryKey = found = true;
            }
            // Without this a key on a misspelt column would parse as a table with no key.
            if (!found) throw std::runtime_error("key column " + keyColumn + " is not defined");
        } else {
            const std::string name = cursor.take(Token::Kind::Name);
            table.columns.push_back(columnOf(name, cursor.take(Token::Kind::Word)));
        }
        const Token& separator = cursor.next();
        if (separator.text == ")") break;
        if (separator.text != ",") throw std::runtime_error("expected , or )");
    }
    // The closing parenthesis must be the last token, so anything added after it, a further clause
    // for example, is refused.
    if (!cursor.done()) throw std::runtime_error("text after the statement");
    return table;
}

struct ParsedInsert {
    std::string table;
    std::vector<std::string> columns;
    std::vector<std::string> parameters;
};

// Collects columns and parameters in the order of the text, and position is what pairs them: entry
// 2 is "Depth,m" with "f1". The two counts are not compared here; the bindings test does that
// before it relies on the pairing.
ParsedInsert parseInsert(const std::string& sql) {
    Cursor cursor(tokenize(sql));
    ParsedInsert insert;
    cursor.expect(Token::Kind::Word, "INSERT");
    cursor.expect(Token::Kind::Word, "INTO");
    insert.table = cursor.take(Token::Kind::Word);
    cursor.expect(Token::Kind::Punct, "(");
    do {
        insert.columns.push_back(cursor.take(Token::Kind::Name));
    } while (cursor.next().text == ",");
    cursor.expect(Token::Kind::Word, "VALUES");
    cursor.expect(Token::Kind::Punct, "(");
    // Declared outside the loop because both the loop condition and the check after it need the
    // last token read.
    std::string separator;
    do {
        insert.parameters.push_back(cursor.take(Token::Kind::Parameter));
        separator = cursor.next().text;
    } while (separator == ",");
    if (separator != ")" || !cursor.done()) throw std::runtime_error("bad end of VALUES");
    return insert;
}

// The uneven spacing is part of the expected text, since it is compared character by character;
// tidying it here would make the test fail.
constexpr const char* kCreateDatalog =
    "CREATE TABLE datalog( [Id] AUTOINCREMENT,[Date] DATE,[Time] TIME,[Depth,m] FLOAT, [Tube Pressure, bar] "
    "FLOAT,[Well Head Pressure, bar] FLOAT, [Weight,kN] FLOAT, PRIMARY KEY ([Id]))";
constexpr const char* kInsertDatalog =
    "INSERT INTO datalog( [Date] , [Time], [Depth,m], [Tube Pressure, bar], [Well Head Pressure, bar], "
    "[Weight,kN] )  VALUES( :Date, :Time, :f1, :f2, :f3, :f4)";

// Pins the exact characters of both statements. The tests that parse them check the meaning, and
// would still pass if only the spacing changed.
TEST(MedcoStatements, TextsForDatalogReadExactly) {
    EXPECT_EQ(medcoCreateTableText("datalog"), kCreateDatalog);
    EXPECT_EQ(medcoInsertText("datalog"), kInsertDatalog);
}

TEST(MedcoStatements, TableNameGoesInUnquoted) {
    // The name stands directly before the parenthesis without brackets, unlike the column names,
    // and the parsers above read it as a plain word.
    EXPECT_TRUE(medcoCreateTableText("other").starts_with("CREATE TABLE other( [Id]"));
    EXPECT_TRUE(medcoInsertText("other").starts_with("INSERT INTO other( [Date] ,"));
}

TEST(MedcoStatements, ColumnsAreThoseOfTheCreateText) {
    const ParsedTable parsed = parseCreateTable(medcoCreateTableText(kMedcoTableName));
    EXPECT_EQ(parsed.name, kMedcoTableName);
    const std::vector<ColumnSpec>& used = medcoColumns();
    // Both sizes are settled before the loop, which uses one index for the two lists.
    ASSERT_EQ(parsed.columns.size(), used.size());
    ASSERT_EQ(used.size(), kMedcoColumnCount);
    for (std::size_t i = 0; i < used.size(); ++i) {
        SCOPED_TRACE(parsed.columns[i].name);
        EXPECT_EQ(used[i].name, parsed.columns[i].name);
        EXPECT_EQ(used[i].type, parsed.columns[i].type);
        EXPECT_EQ(used[i].autoNumber, parsed.columns[i].autoNumber);
        EXPECT_EQ(used[i].primaryKey, parsed.columns[i].primaryKey);
        // None of the types in the statement carries a length, so each size must be 0.
        EXPECT_EQ(used[i].size, 0);
    }
    EXPECT_TRUE(used[kMedcoIdColumn].autoNumber);
}

TEST(MedcoStatements, BindingsAreThoseOfTheInsertText) {
    const ParsedInsert parsed = parseInsert(medcoInsertText(kMedcoTableName));
    EXPECT_EQ(parsed.table, kMedcoTableName);
    ASSERT_EQ(parsed.columns.size(), parsed.parameters.size());
    // With the check above, this makes p a valid index into the columns, the parameters and the
    // bindings alike.
    ASSERT_EQ(parsed.parameters.size(), kMedcoInsertBindings.size());
    // Counts the parameters each column receives, so that two bindings aimed at one column are
    // noticed, as is a column left without any.
    std::vector<int> filled(kMedcoColumnCount, 0);
    for (std::size_t p = 0; p < kMedcoInsertBindings.size(); ++p) {
        SCOPED_TRACE(parsed.parameters[p]);
        // The writer sets the parameters in the order they appear...
        EXPECT_EQ(kMedcoInsertBindings[p].parameter, parsed.parameters[p]);
        // ...and each goes into the column the text pairs it with.
        ASSERT_LT(kMedcoInsertBindings[p].column, kMedcoColumnCount);
        EXPECT_EQ(medcoColumns()[kMedcoInsertBindings[p].column].name, parsed.columns[p]);
        ++filled[kMedcoInsertBindings[p].column];
    }
    // Every column but the autonumber gets exactly one parameter.
    for (std::size_t c = 0; c < kMedcoColumnCount; ++c) {
        // The Id must stay at 0 because the database numbers the rows itself.
        EXPECT_EQ(filled[c], c == kMedcoIdColumn ? 0 : 1) << medcoColumns()[c].name;
    }
}

TEST(MedcoStatements, InsertStatementIsComposedOncePerProcess) {
    // Every writer in this test program uses "datalog", so whichever call
    // came first composed it from that name.
    const std::string& first = insertStatement(kMedcoTableName);
    // The other name has no effect: the text already exists and is returned as it is.
    const std::string& later = insertStatement("somewhere_else");
    // Compares addresses, not text, to show that both calls return the same string object.
    EXPECT_EQ(&first, &later);
    EXPECT_EQ(later, kInsertDatalog);
    EXPECT_EQ(insertStatementTable(), kMedcoTableName);
}

// Makes sure the parsers can fail at all; otherwise the tests above would prove little. The three
// inputs have an unsupported type, a key on a column that is not defined, and a VALUES list that
// ends before its parenthesis.
TEST(MedcoStatements, TheTestParserRejectsWhatIsNotInTheSubset) {
    EXPECT_THROW(parseCreateTable("CREATE TABLE t( [a] TEXT)"), std::runtime_error);
    EXPECT_THROW(parseCreateTable("CREATE TABLE t( [a] FLOAT, PRIMARY KEY ([b]))"), std::runtime_error);
    EXPECT_THROW(parseInsert("INSERT INTO t( [a] )  VALUES( :a"), std::runtime_error);
}

}  // namespace
}  // namespace zet
