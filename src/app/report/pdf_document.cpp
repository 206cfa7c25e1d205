// The PDF document over libharu; see pdf_document.h.
#include "app/report/pdf_document.h"

#include <hpdf.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "base/error.h"
#include "base/translation.h"

namespace zet::report {

namespace {

// libharu reports errors through a C callback; they are kept and raised
// afterwards, never thrown through the library's C frames.
struct ErrorState {
    HPDF_STATUS first = HPDF_OK;
    HPDF_STATUS detail = 0;
};

void onError(HPDF_STATUS error, HPDF_STATUS detail, void* user) {
    auto* state = static_cast<ErrorState*>(user);
    if (state->first == HPDF_OK) {
        state->first = error;
        state->detail = detail;
    }
}

HPDF_REAL real(double value) noexcept {
    // libharu writes reals as fixed-point text within +-32767; a value far
    // outside every page is clamped rather than wrapped.
    return static_cast<HPDF_REAL>(std::clamp(value, -30000.0, 30000.0));
}

HPDF_REAL channel(std::uint8_t value) noexcept { return static_cast<HPDF_REAL>(value) / 255.0f; }

// The page contents are written into libharu's page streams partly by hand
// (the curves' paths), and they and the fonts' streams are compressed here
// rather than by libharu (see PdfDocument::finish), through the page, font
// and stream records of its headers: those of this release.
static_assert(HPDF_VERSION_ID == 20300, "the page streams are written as libharu 2.3.0 keeps them");

// zlib's fastest level: a chart page's paths and a font take a quarter of
// the default level's time, for a file about a fifth larger.
constexpr int kContentCompression = Z_BEST_SPEED;
// The threads that compress the streams (each stream on one of them, so the
// bytes do not depend on how many there are).
constexpr std::size_t kCompressionThreads = 4;

// Appends a page coordinate (clamped as real() does) with at most two
// decimals and no trailing zeros: a hundredth of a point is far below what
// a screen or a printer shows, and the curves' paths are most of a chart
// page's bytes.
void appendCoordinate(std::string& out, double value) {
    const long long hundredths = std::llround(std::clamp(value, -30000.0, 30000.0) * 100.0);
    unsigned long long magnitude = static_cast<unsigned long long>(hundredths < 0 ? -hundredths : hundredths);
    if (hundredths < 0) out += '-';
    char digits[24];
    std::size_t n = 0;
    unsigned long long whole = magnitude / 100;
    do {
        digits[n++] = static_cast<char>('0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    while (n > 0) out += digits[--n];
    const unsigned fraction = static_cast<unsigned>(magnitude % 100);
    if (fraction != 0) {
        out += '.';
        out += static_cast<char>('0' + fraction / 10);
        if (fraction % 10 != 0) out += static_cast<char>('0' + fraction % 10);
    }
}

// The entry libharu would write for a FlateDecode stream, written into the
// dictionary of a page's contents that are compressed already.
HPDF_STATUS writeFlateFilter(HPDF_Dict, HPDF_Stream out) { return HPDF_Stream_WriteStr(out, "/Filter [ /FlateDecode ]\012"); }

}  // namespace

struct PdfDocument::Impl {
    ErrorState errors;
    HPDF_Doc doc = nullptr;
    HPDF_Font regular = nullptr;
    HPDF_Font bold = nullptr;
    std::vector<HPDF_Page> pages;
    std::vector<double> pageHeights;
    std::array<HPDF_ExtGState, 256> opacity{};  // made when first used

    HPDF_ExtGState stateOf(std::uint8_t alpha) {
        if (opacity[alpha] == nullptr) {
            opacity[alpha] = HPDF_CreateExtGState(doc);
            HPDF_ExtGState_SetAlphaFill(opacity[alpha], channel(alpha));
            HPDF_ExtGState_SetAlphaStroke(opacity[alpha], channel(alpha));
        }
        return opacity[alpha];
    }

    // The stream objects to compress in finish(), in the file's order.
    std::vector<HPDF_Dict> toCompress;

    // Takes the contents of `page` to be compressed. What libharu would
    // close before writing the page (a text or path object, saved graphics
    // states) is closed first, so that nothing is added to the stream
    // afterwards.
    void closeContents(HPDF_Page page) {
        const auto attr = static_cast<HPDF_PageAttr>(page->attr);
        if (attr->gmode == HPDF_GMODE_PATH_OBJECT) HPDF_Page_EndPath(page);
        if (attr->gmode == HPDF_GMODE_TEXT_OBJECT) HPDF_Page_EndText(page);
        while (attr->gstate != nullptr && attr->gstate->prev != nullptr) HPDF_Page_GRestore(page);
        toCompress.push_back(attr->contents);
    }

    // Takes the streams of an embedded font to be compressed: the font
    // file, the glyph map and the text map, which libharu makes as the file
    // is written and would compress at zlib's default level (the two fonts'
    // were the slowest part of a short report). Made here instead, once
    // every text is drawn, by libharu's own step before writing the font,
    // which finds them made when the file is written.
    void closeFont(HPDF_Font font) {
        const auto attr = static_cast<HPDF_FontAttr>(font->attr);
        if (attr == nullptr || attr->fontdef == nullptr || font->before_write_fn == nullptr) return;
        font->filter = HPDF_STREAM_FILTER_NONE;  // the filter libharu gives the font's streams
        if (font->before_write_fn(font) != HPDF_OK) failHere("fonts");
        toCompress.push_back(attr->map_stream);
        toCompress.push_back(attr->cmap_stream);
        if (HPDF_Dict descriptor = attr->fontdef->descriptor; descriptor != nullptr)
            toCompress.push_back(static_cast<HPDF_Dict>(HPDF_Dict_GetItem(descriptor, "FontFile2", HPDF_OCLASS_DICT)));
    }

    // Compresses the streams taken at kContentCompression, in place:
    // libharu then writes them as they are, with the filter entry. The
    // compression itself only reads the streams' buffers, so that it runs
    // on a few threads at once; libharu's calls are made here alone.
    void compressStreams() {
        std::vector<HPDF_Dict> dicts;
        for (HPDF_Dict dict : toCompress) {
            if (dict == nullptr || dict->filter != HPDF_STREAM_FILTER_NONE || dict->write_fn != nullptr) continue;
            const HPDF_Stream stream = dict->stream;
            if (stream == nullptr || stream->type != HPDF_STREAM_MEMORY || stream->size == 0) continue;
            dicts.push_back(dict);
        }
        toCompress.clear();
        std::vector<std::string> packed(dicts.size());
        std::atomic<std::size_t> next{0};
        std::atomic<bool> failed{false};
        std::atomic<bool> outOfMemory{false};
        const auto work = [&] {
            for (std::size_t i = next++; i < dicts.size(); i = next++) {
                try {
                    if (!deflateStream(dicts[i]->stream, packed[i])) failed = true;
                } catch (const std::bad_alloc&) {
                    outOfMemory = true;  // thrown again on the calling thread
                }
            }
        };
        {
            std::vector<std::jthread> helpers;
            const std::size_t threads = std::min<std::size_t>(kCompressionThreads, dicts.size());
            for (std::size_t t = 1; t < threads; ++t) {
                try {
                    helpers.emplace_back(work);
                } catch (const std::system_error&) {
                    break;  // fewer helpers, or none: the calling thread does the rest
                }
            }
            work();
        }
        if (outOfMemory) throw std::bad_alloc();
        if (failed) failHere("compressing");
        for (std::size_t i = 0; i < dicts.size(); ++i) {
            HPDF_MemStream_FreeData(dicts[i]->stream);
            HPDF_Stream_Write(dicts[i]->stream, reinterpret_cast<const HPDF_BYTE*>(packed[i].data()),
                              static_cast<HPDF_UINT>(packed[i].size()));
            dicts[i]->write_fn = writeFlateFilter;
            std::string().swap(packed[i]);
        }
    }

    // The bytes of a memory stream deflated into `out`; false when zlib fails.
    static bool deflateStream(HPDF_Stream stream, std::string& out) {
        z_stream zip{};
        if (deflateInit(&zip, kContentCompression) != Z_OK) return false;
        out.assign(deflateBound(&zip, stream->size), '\0');
        zip.next_out = reinterpret_cast<Bytef*>(out.data());
        zip.avail_out = static_cast<uInt>(out.size());
        const HPDF_UINT buffers = HPDF_MemStream_GetBufCount(stream);
        int status = Z_OK;
        for (HPDF_UINT i = 0; i < buffers && status == Z_OK; ++i) {
            HPDF_UINT length = 0;
            HPDF_BYTE* bytes = HPDF_MemStream_GetBufPtr(stream, i, &length);
            zip.next_in = bytes;
            zip.avail_in = length;
            status = deflate(&zip, i + 1 == buffers ? Z_FINISH : Z_NO_FLUSH);
        }
        out.resize(out.size() - zip.avail_out);
        out.shrink_to_fit();  // the bound is about the raw size; the rest is given back
        deflateEnd(&zip);
        return status == Z_STREAM_END;
    }

    [[noreturn]] void failHere(std::string_view what) const {
        char code[64];
        std::snprintf(code, sizeof code, "0x%04X/%u", static_cast<unsigned>(errors.first),
                      static_cast<unsigned>(errors.detail));
        fail("", "", substitute(tr("the PDF could not be made (%1: libharu error %2)"), {what, code}));
    }
};

namespace {

class PdfCanvas final : public preview::Canvas {
public:
    PdfCanvas(PdfDocument::Impl& doc, HPDF_Page page, double pageHeight, Placement placement)
        : doc_(doc), page_(page), pageHeight_(pageHeight), at_(placement) {}

    void fillRect(const preview::Rect& rect, preview::Color color) override {
        endText();
        if (rect.width <= 0.0 || rect.height <= 0.0 || color.a == 0) return;
        useAlpha(color.a);
        HPDF_Page_SetRGBFill(page_, channel(color.r), channel(color.g), channel(color.b));
        HPDF_Page_Rectangle(page_, x(rect.x), y(rect.bottom()), length(rect.width), length(rect.height));
        HPDF_Page_Fill(page_);
    }

    void strokeRect(const preview::Rect& rect, preview::Color color, double width) override {
        endText();
        if (color.a == 0) return;
        stroke(color, width);
        HPDF_Page_Rectangle(page_, x(rect.x), y(rect.bottom()), length(rect.width), length(rect.height));
        HPDF_Page_Stroke(page_);
    }

    void line(preview::Point from, preview::Point to, preview::Color color, double width) override {
        endText();
        if (color.a == 0) return;
        stroke(color, width);
        HPDF_Page_MoveTo(page_, x(from.x), y(from.y));
        HPDF_Page_LineTo(page_, x(to.x), y(to.y));
        HPDF_Page_Stroke(page_);
    }

    void polyline(std::span<const preview::Point> points, preview::Color color, double width) override {
        endText();
        if (points.size() < 2 || color.a == 0) return;
        stroke(color, width);
        HPDF_Page_SetLineJoin(page_, HPDF_ROUND_JOIN);
        // A curve has two points a pixel column: its path is written into
        // the page's stream at once rather than an operator at a time
        // through libharu, which is several times slower. Outside a text or
        // path object, as here, libharu's record of the page stays true.
        const auto attr = static_cast<HPDF_PageAttr>(page_->attr);
        if (attr->gmode == HPDF_GMODE_PAGE_DESCRIPTION) {
            path_.clear();
            for (std::size_t i = 0; i < points.size(); ++i) {
                appendCoordinate(path_, at_.x + points[i].x * at_.scale);
                path_ += ' ';
                appendCoordinate(path_, pageHeight_ - (at_.y + points[i].y * at_.scale));
                path_ += i == 0 ? " m\012" : " l\012";
            }
            path_ += "S\012";
            HPDF_Stream_Write(attr->stream, reinterpret_cast<const HPDF_BYTE*>(path_.data()),
                              static_cast<HPDF_UINT>(path_.size()));
        } else {
            HPDF_Page_MoveTo(page_, x(points[0].x), y(points[0].y));
            for (std::size_t i = 1; i < points.size(); ++i) HPDF_Page_LineTo(page_, x(points[i].x), y(points[i].y));
            HPDF_Page_Stroke(page_);
        }
        HPDF_Page_SetLineJoin(page_, HPDF_MITER_JOIN);
    }

    void text(preview::Point baseline, std::string_view utf8, const preview::TextStyle& style) override {
        // libharu takes a zero-ended string: control characters and an
        // embedded zero end nothing early here.
        std::string shown;
        shown.reserve(utf8.size());
        for (const char c : utf8)
            if (static_cast<unsigned char>(c) >= 0x20) shown += c;
        if (shown.empty() || style.color.a == 0) return;
        HPDF_Font font = style.bold ? doc_.bold : doc_.regular;
        const double size = style.size * at_.scale;
        double left = at_.x + baseline.x * at_.scale;
        if (style.anchor != preview::TextAnchor::Start) {
            const HPDF_TextWidth measured =
                HPDF_Font_TextWidth(font, reinterpret_cast<const HPDF_BYTE*>(shown.data()),
                                    static_cast<HPDF_UINT>(shown.size()));
            const double width = static_cast<double>(measured.width) * size / 1000.0;
            left -= style.anchor == preview::TextAnchor::Middle ? width / 2.0 : width;
        }
        // Texts drawn one after another share one text object, its font,
        // size and colour set only where they change: a table's cells are
        // most of the report's texts.
        if (style.color.a != alpha_) {
            endText();
            useAlpha(style.color.a);
        }
        if (!inText_) {
            HPDF_Page_BeginText(page_);
            inText_ = true;
            textFont_ = nullptr;
            textColor_.reset();
        }
        const preview::Color rgb{style.color.r, style.color.g, style.color.b, 255};
        if (textColor_ != rgb) {
            HPDF_Page_SetRGBFill(page_, channel(rgb.r), channel(rgb.g), channel(rgb.b));
            textColor_ = rgb;
        }
        if (font != textFont_ || real(size) != textSize_) {
            HPDF_Page_SetFontAndSize(page_, font, real(size));
            textFont_ = font;
            textSize_ = real(size);
        }
        HPDF_Page_TextOut(page_, real(left), y(baseline.y), shown.c_str());
    }

    void pushClip(const preview::Rect& rect) override {
        endText();
        HPDF_Page_GSave(page_);
        saved_.push_back(alpha_);
        HPDF_Page_Rectangle(page_, x(rect.x), y(rect.bottom()), length(rect.width), length(rect.height));
        HPDF_Page_Clip(page_);
        HPDF_Page_EndPath(page_);
    }

    void popClip() override {
        endText();
        if (saved_.empty()) return;
        HPDF_Page_GRestore(page_);
        alpha_ = saved_.back();
        saved_.pop_back();
    }

    ~PdfCanvas() override {
        endText();
        while (!saved_.empty()) popClip();
    }

private:
    HPDF_REAL x(double at) const noexcept { return real(at_.x + at * at_.scale); }
    HPDF_REAL y(double at) const noexcept { return real(pageHeight_ - (at_.y + at * at_.scale)); }
    HPDF_REAL length(double value) const noexcept { return real(value * at_.scale); }

    void endText() {
        if (!inText_) return;
        HPDF_Page_EndText(page_);
        inText_ = false;
    }

    void useAlpha(std::uint8_t alpha) {
        if (alpha == alpha_) return;
        HPDF_Page_SetExtGState(page_, doc_.stateOf(alpha));
        alpha_ = alpha;
    }

    void stroke(preview::Color color, double width) {
        useAlpha(color.a);
        HPDF_Page_SetRGBStroke(page_, channel(color.r), channel(color.g), channel(color.b));
        HPDF_Page_SetLineWidth(page_, real(std::max(width * at_.scale, 0.1)));
    }

    PdfDocument::Impl& doc_;
    HPDF_Page page_;
    double pageHeight_;
    Placement at_;
    std::uint8_t alpha_ = 255;
    std::vector<std::uint8_t> saved_;
    std::string path_;
    // The open text object, and what it was last set to.
    bool inText_ = false;
    HPDF_Font textFont_ = nullptr;
    HPDF_REAL textSize_ = 0.0f;
    std::optional<preview::Color> textColor_;
};

}  // namespace

PdfDocument::PdfDocument(const PdfDocumentInfo& info) : impl_(std::make_unique<Impl>()) {
    impl_->doc = HPDF_New(onError, &impl_->errors);
    if (impl_->doc == nullptr) fail("", "", std::string(tr("not enough memory to make the PDF")));
    // The fonts and the other objects libharu compresses itself; the pages'
    // contents are compressed in finish().
    HPDF_SetCompressionMode(impl_->doc, HPDF_COMP_IMAGE | HPDF_COMP_METADATA);
    HPDF_UseUTFEncodings(impl_->doc);
    HPDF_SetCurrentEncoder(impl_->doc, "UTF-8");
    const auto load = [&](const std::string& path) {
        // libharu opens the file with fopen(): a path outside the local code
        // page (Windows) or a missing file is reported by name here.
        std::FILE* probe = std::fopen(path.c_str(), "rb");
        if (probe == nullptr) fail(path, "", std::string(tr("the report's font cannot be read")));
        std::fclose(probe);
        const char* name = HPDF_LoadTTFontFromFile(impl_->doc, path.c_str(), HPDF_TRUE);
        HPDF_Font font = name != nullptr ? HPDF_GetFont(impl_->doc, name, "UTF-8") : nullptr;
        if (font == nullptr) fail(path, "", std::string(tr("the report's font cannot be read")));
        return font;
    };
    impl_->regular = load(info.fontPath);
    impl_->bold = load(info.boldFontPath);
    if (!info.title.empty()) HPDF_SetInfoAttr(impl_->doc, HPDF_INFO_TITLE, info.title.c_str());
    if (!info.creator.empty()) HPDF_SetInfoAttr(impl_->doc, HPDF_INFO_CREATOR, info.creator.c_str());
    if (info.created) {
        const UtcDateTime at = utcDateTime(*info.created);
        HPDF_Date date{};
        date.year = at.year;
        date.month = at.month;
        date.day = at.day;
        date.hour = at.hour;
        date.minutes = at.minute;
        date.seconds = at.second;
        date.ind = 'Z';
        HPDF_SetInfoDateAttr(impl_->doc, HPDF_INFO_CREATION_DATE, date);
    }
    if (impl_->errors.first != HPDF_OK) impl_->failHere("document");
}

PdfDocument::~PdfDocument() {
    if (impl_->doc != nullptr) HPDF_Free(impl_->doc);
}

std::size_t PdfDocument::addPage(double width, double height) {
    HPDF_Page page = HPDF_AddPage(impl_->doc);
    if (page == nullptr) impl_->failHere("page");
    HPDF_Page_SetWidth(page, real(width));
    HPDF_Page_SetHeight(page, real(height));
    impl_->pages.push_back(page);
    impl_->pageHeights.push_back(height);
    return impl_->pages.size() - 1;
}

std::size_t PdfDocument::pageCount() const noexcept { return impl_->pages.size(); }

std::unique_ptr<preview::Canvas> PdfDocument::canvas(std::size_t page, Placement placement) {
    return std::make_unique<PdfCanvas>(*impl_, impl_->pages.at(page), impl_->pageHeights.at(page), placement);
}

double PdfDocument::textWidth(std::string_view utf8, double size, bool bold) const {
    if (utf8.empty()) return 0.0;
    const HPDF_TextWidth measured = HPDF_Font_TextWidth(bold ? impl_->bold : impl_->regular,
                                                        reinterpret_cast<const HPDF_BYTE*>(utf8.data()),
                                                        static_cast<HPDF_UINT>(utf8.size()));
    return static_cast<double>(measured.width) * size / 1000.0;
}

std::string PdfDocument::finish() {
    if (impl_->errors.first != HPDF_OK) impl_->failHere("drawing");
    for (HPDF_Page page : impl_->pages) impl_->closeContents(page);
    impl_->closeFont(impl_->regular);
    impl_->closeFont(impl_->bold);
    impl_->compressStreams();
    if (impl_->errors.first != HPDF_OK) impl_->failHere("drawing");
    if (HPDF_SaveToStream(impl_->doc) != HPDF_OK) impl_->failHere("saving");
    std::string bytes(HPDF_GetStreamSize(impl_->doc), '\0');
    HPDF_ResetStream(impl_->doc);
    std::size_t done = 0;
    while (done < bytes.size()) {
        HPDF_UINT32 chunk = static_cast<HPDF_UINT32>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
        const HPDF_STATUS status =
            HPDF_ReadFromStream(impl_->doc, reinterpret_cast<HPDF_BYTE*>(bytes.data() + done), &chunk);
        done += chunk;
        if (status == HPDF_STREAM_EOF || chunk == 0) break;
        if (status != HPDF_OK) impl_->failHere("saving");
    }
    bytes.resize(done);
    return bytes;
}

UtcDateTime utcDateTime(std::int64_t seconds) noexcept {
    // Days since 1970-01-01 to a civil date (proleptic Gregorian calendar).
    std::int64_t days = seconds / 86400;
    std::int64_t rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    UtcDateTime out;
    out.day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    out.month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    out.year = static_cast<int>(yearOfEra + era * 400 + (out.month <= 2 ? 1 : 0));
    out.hour = static_cast<int>(rest / 3600);
    out.minute = static_cast<int>(rest / 60 % 60);
    out.second = static_cast<int>(rest % 60);
    return out;
}

}  // namespace zet::report
