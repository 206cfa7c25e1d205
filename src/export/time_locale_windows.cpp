// TimeLocale on Windows: the user's regional settings; see time_locale.h.
//
// The short date format (LOCALE_SSHORTDATE) and the long time format
// (LOCALE_STIMEFORMAT) are Windows pictures ("dd.MM.yyyy", "H:mm:ss"); they
// are turned into the strftime patterns the rest of the program speaks, and
// texts are made by the formatter below rather than GetDateFormatEx, which
// takes no date before 1601 (a recorder's clock can say anything from year
// 1 on). Day and month names and the AM/PM marks come from the locale.
// strftime conversions known here: %a %A %b %B %h %C %d %D %e %F %H %I %j %m
// %M %n %p %R %S %t %T %u %w %y %Y %z %Z %x %X %c %%, with the flags "-"
// (no padding), "_" (blank padding) and "0"; E and O are ignored. Any other
// conversion is written as it stands.
#include "export/time_locale.h"

#include <windows.h>

#include <array>
#include <string_view>

#include "base/wide_text.h"
#include "export/date_time_format.h"

namespace zet {

namespace {

// Asks Windows for one locale text. The returned length counts the closing null, so "Sunday" comes
// back as 7 and 6 characters are kept. A failed call gives 0 and an empty text gives 1: both end
// as an empty string, and so does a text that does not fit in the buffer.
std::wstring localeInfo(const wchar_t* locale, LCTYPE item) {
    wchar_t buffer[256] = {};
    const int length = ::GetLocaleInfoEx(locale, item, buffer, 256);
    return length > 1 ? std::wstring(buffer, static_cast<std::size_t>(length - 1)) : std::wstring();
}

// A length of 1 or less means failure or an empty name, so callers get a non-empty locale name
// either way.
std::string userLocaleName() {
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    if (::GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH) <= 1) return "en-US";
    return windows::toUtf8(name);
}

// A Windows date or time picture as a strftime pattern.
std::string patternOfPicture(std::wstring_view picture) {
    std::string pattern;
    // The loop steps by varying amounts, past a whole quoted literal or a whole run of one letter,
    // so it has no increment of its own. "dd.MM.yyyy" becomes "%d.%m.%Y" and "H:mm:ss" becomes
    // "%-H:%M:%S".
    for (std::size_t i = 0; i < picture.size();) {
        const wchar_t c = picture[i];
        if (c == L'\'') {
            // A quoted literal; '' inside it is one quote.
            ++i;
            std::wstring literal;
            // A literal whose closing quote is absent runs to the end of the picture.
            while (i < picture.size()) {
                if (picture[i] == L'\'') {
                    if (i + 1 < picture.size() && picture[i + 1] == L'\'') {
                        literal += L'\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                literal += picture[i++];
            }
            // A percent sign in the literal is doubled, because the result is read again as a
            // strftime pattern, where a single one would start a conversion.
            for (const char byte : windows::toUtf8(literal)) pattern += byte == '%' ? std::string("%%") : std::string(1, byte);
            continue;
        }
        // The length of the run of equal letters chooses the form: "d" is the bare day, "dd" the
        // padded day, "ddd" the short day name, "dddd" the full one.
        std::size_t run = 1;
        while (i + run < picture.size() && picture[i + run] == c) ++run;
        // Runs longer than four letters take the last form.
        const auto pick = [run](const char* one, const char* two, const char* three, const char* four) {
            return std::string(run == 1 ? one : run == 2 ? two : run == 3 ? three : four);
        };
        switch (c) {
            case L'd': pattern += pick("%-d", "%d", "%a", "%A"); break;
            case L'M': pattern += pick("%-m", "%m", "%b", "%B"); break;
            case L'y': pattern += pick("%-y", "%y", "%Y", "%Y"); break;
            case L'h': pattern += run == 1 ? "%-I" : "%I"; break;
            case L'H': pattern += run == 1 ? "%-H" : "%H"; break;
            case L'm': pattern += run == 1 ? "%-M" : "%M"; break;
            case L's': pattern += run == 1 ? "%-S" : "%S"; break;
            // One "t" and several give the same conversion, the locale's whole AM/PM mark.
            case L't': pattern += "%p"; break;
            case L'g': break;  // the era ("A.D."): not shown
            case L'%': pattern += std::string(run * 2, '%'); break;
            // Separators and letters with no meaning here pass through, with the full length of
            // their run.
            default: pattern += windows::toUtf8(std::wstring(run, c)); break;
        }
        i += run;
    }
    return pattern;
}

// Appends a number padded to `width`, which counts the minus sign too. With width 2 the value 5
// gives "05", with flag '_' " 5", and with flag '-' just "5"; other flags pad with zeros like no
// flag.
void appendNumber(std::string& out, long long value, int width, char flag) {
    const bool negative = value < 0;
    std::string digits = std::to_string(negative ? -value : value);
    if (flag != '-') {
        const char pad = flag == '_' ? ' ' : '0';
        while (static_cast<int>(digits.size()) + (negative ? 1 : 0) < width) digits.insert(digits.begin(), pad);
    }
    if (negative) out += '-';
    out += digits;
}

}  // namespace

std::string environmentTimeLocaleName() { return userLocaleName(); }

// Day names, month names and AM/PM marks are read once, at construction, while the date and time
// pictures are asked for at each use.
struct TimeLocale::State {
    std::string name;
    std::wstring wideName;
    std::array<std::string, 7> dayAbbreviations;  // Sunday first, as tm_wday
    std::array<std::string, 7> dayNames;
    std::array<std::string, 12> monthAbbreviations;
    std::array<std::string, 12> monthNames;
    std::string am;
    std::string pm;

    explicit State(const std::string& localeName) {
        std::wstring wide = windows::toWide(localeName);
        // An empty name or one Windows does not accept falls back to the user's locale.
        if (wide.empty() || !::IsValidLocaleName(wide.c_str())) wide = windows::toWide(userLocaleName());
        // Must be set before the name tables are filled, since text() passes it to Windows.
        wideName = wide;
        name = windows::toUtf8(wide);
        // LOCALE_SDAYNAME1 is Monday.
        for (int day = 0; day < 7; ++day) {
            // Shifts Windows' Monday-first order to that of tm_wday: Monday (day 0) goes to slot
            // 1, Sunday (day 6) to slot 0.
            const int slot = (day + 1) % 7;
            dayNames[static_cast<std::size_t>(slot)] = text(static_cast<LCTYPE>(LOCALE_SDAYNAME1 + day));
            dayAbbreviations[static_cast<std::size_t>(slot)] = text(static_cast<LCTYPE>(LOCALE_SABBREVDAYNAME1 + day));
        }
        for (int month = 0; month < 12; ++month) {
            monthNames[static_cast<std::size_t>(month)] = text(static_cast<LCTYPE>(LOCALE_SMONTHNAME1 + month));
            monthAbbreviations[static_cast<std::size_t>(month)] =
                text(static_cast<LCTYPE>(LOCALE_SABBREVMONTHNAME1 + month));
        }
        am = text(LOCALE_S1159);
        pm = text(LOCALE_S2359);
    }

    std::string text(LCTYPE item) const { return windows::toUtf8(localeInfo(wideName.c_str(), item)); }
    std::string picturePattern(LCTYPE item) const { return patternOfPicture(localeInfo(wideName.c_str(), item)); }

    // Appends `t` written by `pattern`. `depth` is 0 for the caller's pattern and 1 inside the
    // locale's own formats. The names are looked up without a range check, so tm_wday must be 0 to
    // 6 and tm_mon 0 to 11.
    void append(std::string& out, std::string_view pattern, const std::tm& t, int depth) const {
        for (std::size_t i = 0; i < pattern.size(); ++i) {
            if (pattern[i] != '%') {
                out += pattern[i];
                continue;
            }
            const std::size_t start = i++;
            char flag = 0;
            // Several flags may follow each other; the last one counts.
            while (i < pattern.size() && std::string_view("_-0^#").find(pattern[i]) != std::string_view::npos)
                flag = pattern[i++];
            while (i < pattern.size() && (pattern[i] == 'E' || pattern[i] == 'O')) ++i;
            // The pattern ended inside a conversion, so its start is written as text: "50%" stays
            // "50%".
            if (i >= pattern.size()) {
                out.append(pattern.substr(start));
                break;
            }
            const long long year = 1900LL + t.tm_year;
            // Hours 0 and 12 both show as 12, and 13 shows as 1.
            const int hour12 = t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12;
            const auto at = [](const auto& names, int index) -> const std::string& {
                return names[static_cast<std::size_t>(index)];
            };
            switch (pattern[i]) {
                case 'a': out += at(dayAbbreviations, t.tm_wday); break;
                case 'A': out += at(dayNames, t.tm_wday); break;
                case 'b':
                case 'h': out += at(monthAbbreviations, t.tm_mon); break;
                case 'B': out += at(monthNames, t.tm_mon); break;
                case 'C': appendNumber(out, year / 100, 2, flag); break;
                case 'd': appendNumber(out, t.tm_mday, 2, flag); break;
                case 'e': appendNumber(out, t.tm_mday, 2, flag == 0 ? '_' : flag); break;
                // The composite conversions expand through this same method and hand `depth` on
                // unchanged.
                case 'D': append(out, "%m/%d/%y", t, depth); break;
                case 'F': append(out, "%Y-%m-%d", t, depth); break;
                case 'H': appendNumber(out, t.tm_hour, 2, flag); break;
                case 'I': appendNumber(out, hour12, 2, flag); break;
                case 'j': appendNumber(out, t.tm_yday + 1, 3, flag); break;
                case 'm': appendNumber(out, t.tm_mon + 1, 2, flag); break;
                case 'M': appendNumber(out, t.tm_min, 2, flag); break;
                case 'n': out += '\n'; break;
                case 't': out += '\t'; break;
                case 'p': out += t.tm_hour < 12 ? am : pm; break;
                case 'R': append(out, "%H:%M", t, depth); break;
                case 'S': appendNumber(out, t.tm_sec, 2, flag); break;
                case 'T': append(out, "%H:%M:%S", t, depth); break;
                case 'u': appendNumber(out, t.tm_wday == 0 ? 7 : t.tm_wday, 1, flag); break;
                case 'w': appendNumber(out, t.tm_wday, 1, flag); break;
                case 'y': appendNumber(out, year % 100, 2, flag); break;
                // Width 1 means no padding: year 1 is written "1", also within %F.
                case 'Y': appendNumber(out, year, 1, flag); break;
                case 'z': out += "+0000"; break;
                case 'Z': out += "UTC"; break;
                case '%': out += '%'; break;
                // The locale's own formats; they cannot name themselves again.
                case 'x':
                    // At depth 1 this writes nothing, which ends the recursion if a locale's
                    // format led back to itself.
                    if (depth == 0) append(out, picturePattern(LOCALE_SSHORTDATE), t, 1);
                    break;
                case 'X':
                    if (depth == 0) append(out, picturePattern(LOCALE_STIMEFORMAT), t, 1);
                    break;
                case 'c':
                    if (depth == 0) {
                        append(out, picturePattern(LOCALE_SSHORTDATE), t, 1);
                        out += ' ';
                        append(out, picturePattern(LOCALE_STIMEFORMAT), t, 1);
                    }
                    break;
                // Copies everything from the percent sign on, flags included, so "%-Q" comes out
                // as "%-Q".
                default: out.append(pattern.substr(start, i + 1 - start)); break;
            }
        }
    }
};

TimeLocale::TimeLocale(const std::string& name) : state_(std::make_unique<State>(name)) {}

TimeLocale::~TimeLocale() = default;

const std::string& TimeLocale::name() const noexcept { return state_->name; }

std::string TimeLocale::shortDatePattern() const { return state_->picturePattern(LOCALE_SSHORTDATE); }

std::string TimeLocale::longTimePattern() const { return state_->picturePattern(LOCALE_STIMEFORMAT); }

// `out` is cleared before `pattern` is read, so the two must not be the same string. An empty
// pattern leaves `out` empty.
void TimeLocale::format(const std::string& pattern, const std::tm& fields, std::string& out) {
    out.clear();
    state_->append(out, pattern, fields, 0);
}

}  // namespace zet
