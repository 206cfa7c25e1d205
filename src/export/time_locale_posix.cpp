// TimeLocale on Linux: an LC_TIME locale opened beside the global one; see
// time_locale.h. The process's global locale is neither read nor changed.
// LC_CTYPE comes from the same name, so that the locale's CODESET is the
// codeset of the texts strftime_l writes; those are converted to UTF-8.
#include "export/time_locale.h"

#include <langinfo.h>
#include <locale.h>
#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "base/error.h"
#include "export/date_time_format.h"
#include "export/windows1251_text.h"

namespace zet {

std::string environmentTimeLocaleName() {
    for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') return value;
    }
    return "C";
}

struct TimeLocale::State {
    locale_t handle{};
    std::string name;
    // Converter from the locale's codeset; nullptr for UTF-8, for ASCII and
    // for a codeset ICU does not know (the bytes are then taken as UTF-8).
    UConverter* fromCodeset = nullptr;
    std::string formatted;
    std::u16string units;

    explicit State(const std::string& localeName) : name(localeName.empty() ? environmentTimeLocaleName() : localeName) {
        handle = ::newlocale(LC_TIME_MASK | LC_CTYPE_MASK, name.c_str(), locale_t{});
        if (handle == locale_t{}) {
            // The environment names a locale this system does not have.
            handle = ::newlocale(LC_TIME_MASK | LC_CTYPE_MASK, "C", locale_t{});
            name = "C";
        }
        if (handle == locale_t{}) fail("", "", "cannot open the C locale: " + systemErrorText(errno));
        // The C locale's ASCII passes other bytes through; those can only come
        // from a pattern the user typed, taken to be UTF-8 like the rest.
        const std::string codeset = info(CODESET);
        if (codeset != "UTF-8" && codeset != "ANSI_X3.4-1968") {
            UErrorCode status = U_ZERO_ERROR;
            fromCodeset = ucnv_open(codeset.c_str(), &status);
            if (U_FAILURE(status)) fromCodeset = nullptr;
        }
    }
    ~State() {
        if (fromCodeset != nullptr) ucnv_close(fromCodeset);
        ::freelocale(handle);
    }

    std::string info(nl_item item) const { return ::nl_langinfo_l(item, handle); }

    void toUtf8(const std::string& text, std::string& out) {
        if (fromCodeset == nullptr || isAscii(text)) {
            out = text;
            return;
        }
        if (text.size() > static_cast<std::size_t>(INT32_MAX / 4)) fail("", "", "date text too long");
        const auto source = static_cast<int32_t>(text.size());
        // Sized for the usual case; a longer result is measured and redone.
        units.resize(text.size() + 1);
        UErrorCode status = U_ZERO_ERROR;
        int32_t unitCount = ucnv_toUChars(fromCodeset, units.data(), static_cast<int32_t>(units.size()),
                                          text.data(), source, &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            units.resize(static_cast<std::size_t>(unitCount) + 1);
            status = U_ZERO_ERROR;
            unitCount = ucnv_toUChars(fromCodeset, units.data(), static_cast<int32_t>(units.size()), text.data(),
                                      source, &status);
        }
        if (U_FAILURE(status)) fail("", "", std::string("cannot read a date text: ") + u_errorName(status));
        out.resize(static_cast<std::size_t>(unitCount) * 3 + 1);
        int32_t byteCount = 0;
        u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &byteCount, units.data(), unitCount,
                           0xFFFD, nullptr, &status);
        if (U_FAILURE(status)) fail("", "", std::string("cannot write a date text: ") + u_errorName(status));
        out.resize(static_cast<std::size_t>(byteCount));
    }
};

TimeLocale::TimeLocale(const std::string& name) : state_(std::make_unique<State>(name)) {}

TimeLocale::~TimeLocale() = default;

const std::string& TimeLocale::name() const noexcept { return state_->name; }

std::string TimeLocale::shortDatePattern() const { return state_->info(D_FMT); }

std::string TimeLocale::longTimePattern() const { return state_->info(T_FMT); }

void TimeLocale::format(const std::string& pattern, const std::tm& fields, std::string& out) {
    std::string& formatted = state_->formatted;
    formatted.clear();
    if (!pattern.empty()) {
        std::tm zoneless = fields;
        // Recorder times carry no zone: they are shown as they stand, as UTC.
        zoneless.tm_gmtoff = 0;
        zoneless.tm_zone = "UTC";
        // strftime gives 0 both for no room and for an empty text; past the
        // last size the text is taken to be empty.
        for (const std::size_t size : {std::size_t{128}, std::size_t{4096}, std::size_t{65536}}) {
            formatted.resize(size);
            const std::size_t length =
                ::strftime_l(formatted.data(), size, pattern.c_str(), &zoneless, state_->handle);
            if (length != 0) {
                formatted.resize(length);
                break;
            }
            if (size == 65536) formatted.clear();
        }
    }
    state_->toUtf8(formatted, out);
}

}  // namespace zet
