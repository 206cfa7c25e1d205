// GDI+ and GDI drawing for the chart; see gdiplus_canvas.h.
#include "app/win32/gdiplus_canvas.h"

#include <objidl.h>

#include <gdiplus.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "app/window/control_layout.h"
#include "base/wide_text.h"

namespace zet::win32 {

namespace {

// Gdiplus::Color takes alpha first. All four channels convert to bytes, so a wrong order here
// would compile and only show as wrong colours.
Gdiplus::Color gdiplusColor(preview::Color color) {
    return Gdiplus::Color(color.a, color.r, color.g, color.b);
}

}  // namespace

bool gdiplusStarted() noexcept {
    // Started once and kept for the process's life: GDI+ objects may live
    // in statics until the end.
    static const bool started = [] {
        // The token serves only GdiplusShutdown, which this start never calls, so it may go out of
        // scope. The result is kept too: after a failed start each later call returns false
        // without trying again.
        ULONG_PTR token = 0;
        Gdiplus::GdiplusStartupInput input;
        return Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok;
    }();
    return started;
}

GdiplusCanvas::GdiplusCanvas() = default;

GdiplusCanvas::~GdiplusCanvas() {
    // text() restores dc_ after each use, so no cached font is still selected when the loop below
    // deletes it.
    release();
    for (const auto& entry : fonts_) DeleteObject(entry.second);
}

// Frees the buffer from the outside in: the Graphics draws on the Bitmap, and the Bitmap on the
// DIB's bits, which it does not own. The device context's first bitmap is selected back because
// GDI does not delete a bitmap that is still selected. The null checks let begin() call this on a
// half-made buffer. Fonts do not depend on the buffer and stay.
void GdiplusCanvas::release() noexcept {
    graphics_.reset();
    bitmap_.reset();
    if (dc_ != nullptr) {
        SelectObject(dc_, originalBitmap_);
        DeleteDC(dc_);
    }
    if (dib_ != nullptr) DeleteObject(dib_);
    dc_ = nullptr;
    dib_ = nullptr;
    originalBitmap_ = nullptr;
    bits_ = nullptr;
    width_ = 0;
    height_ = 0;
}

// Keeps the first failure but answers for this call alone: after InvalidParameter and then Ok,
// status_ is still InvalidParameter and the second call returns true.
bool GdiplusCanvas::check(int status) noexcept {
    if (status != Gdiplus::Ok && status_ == Gdiplus::Ok) status_ = status;
    return status == Gdiplus::Ok;
}

bool GdiplusCanvas::begin(int width, int height, UINT dpi) {
    // A paint that was never ended is dropped here. Its saved states belong to the old Graphics
    // and mean nothing to the next one, so both stacks are emptied with it.
    graphics_.reset();
    states_.clear();
    clips_.clear();
    status_ = Gdiplus::Ok;
    if (!gdiplusStarted()) {
        status_ = Gdiplus::GdiplusNotInitialized;
        return false;
    }
    // A window without a client area gives 0 x 0, for which no DIB section can be made; it gets a
    // buffer of one pixel.
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (dpi == 0) dpi = 96;
    // The cache is keyed by pixel height, not DPI, so without this it would keep gathering the
    // heights of every scale used.
    if (dpi != dpi_) {
        for (const auto& entry : fonts_) DeleteObject(entry.second);
        fonts_.clear();
        dpi_ = dpi;
    }
    scale_ = double(dpi_) / 96.0;
    // bitmap_ is set last, so a null one means no complete buffer, and a begin() that failed
    // halfway is tried afresh next time.
    if (!bitmap_ || width != width_ || height != height_) {
        release();
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;  // top-down, as GDI+ lays rows out
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        dc_ = CreateCompatibleDC(nullptr);
        dib_ = dc_ != nullptr ? CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
        if (dib_ == nullptr || bits == nullptr) {
            release();
            status_ = Gdiplus::OutOfMemory;
            return false;
        }
        // The DIB stays selected for the buffer's whole life, which lets text() and the copies use
        // dc_ directly.
        originalBitmap_ = SelectObject(dc_, dib_);
        bits_ = static_cast<std::uint32_t*>(bits);
        width_ = width;
        height_ = height;
        // At 32 bits a row needs no padding: 101 pixels take 404 bytes, already a multiple of
        // four. The positive stride matches the negative biHeight above; with only one of them
        // changed, GDI+ and GDI would draw upside down to each other.
        auto created = std::make_unique<Gdiplus::Bitmap>(width, height, width * 4, PixelFormat32bppRGB,
                                                         static_cast<BYTE*>(bits));
        if (!check(created->GetLastStatus())) {
            release();
            return false;
        }
        bitmap_ = std::move(created);
    }
    auto graphics = std::make_unique<Gdiplus::Graphics>(bitmap_.get());
    if (!check(graphics->GetLastStatus())) return false;
    // A non-null graphics_ marks an open paint: the drawing methods do nothing without it, and the
    // copies and pixel() refuse while it is set.
    graphics_ = std::move(graphics);
    // Pixel centres at half coordinates, as the chart is laid out for (and
    // as SVG and Qt have them): a 1-pixel line on x + 0.5 is one pixel wide.
    check(graphics_->SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias));
    check(graphics_->SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf));
    // A kept buffer still holds the previous paint.
    check(graphics_->Clear(Gdiplus::Color(255, 255, 255, 255)));
    return status_ == Gdiplus::Ok;
}

// Clips left open are popped while graphics_ is still set: popClip() returns early without it, and
// the loop would never finish. GdiFlush then completes GDI's batched calls, as pixel() reads the
// bits directly.
void GdiplusCanvas::end() {
    if (!graphics_) return;
    while (!states_.empty()) popClip();
    graphics_->Flush(Gdiplus::FlushIntentionSync);
    graphics_.reset();
    GdiFlush();
}

bool GdiplusCanvas::copyTo(HDC target, int x, int y) const {
    if (dc_ == nullptr || graphics_) return false;
    return BitBlt(target, x, y, width_, height_, dc_, 0, 0, SRCCOPY) != 0;
}

bool GdiplusCanvas::stretchTo(HDC target, int x, int y, int width, int height) const {
    if (dc_ == nullptr || graphics_) return false;
    // HALFTONE averages source pixels instead of dropping some when shrinking; Windows requires
    // the brush origin to be set again after choosing it.
    SetStretchBltMode(target, HALFTONE);
    SetBrushOrgEx(target, 0, 0, nullptr);
    return StretchBlt(target, x, y, width, height, dc_, 0, 0, width_, height_, SRCCOPY) != 0;
}

std::uint32_t GdiplusCanvas::pixel(int x, int y) const {
    if (bits_ == nullptr || graphics_ || x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    // Rows follow each other without gaps: in a buffer 100 wide, (3, 2) is element 203. The alpha
    // byte is forced to 255, since GDI leaves it zero; black thus reads 0xFF000000 and differs
    // from the 0 for outside.
    return bits_[std::size_t(y) * std::size_t(width_) + std::size_t(x)] | 0xFF000000u;
}

void GdiplusCanvas::fillRect(const preview::Rect& rect, preview::Color color) {
    if (!graphics_ || rect.width <= 0.0 || rect.height <= 0.0) return;
    Gdiplus::SolidBrush brush(gdiplusColor(color));
    check(graphics_->FillRectangle(&brush, Gdiplus::REAL(scaled(rect.x)), Gdiplus::REAL(scaled(rect.y)),
                                   Gdiplus::REAL(scaled(rect.width)), Gdiplus::REAL(scaled(rect.height))));
}

// The pen is centred on the outline, so half its width falls outside `rect`: a width of 2 at 144
// DPI is 3 pixels, 1.5 on either side.
void GdiplusCanvas::strokeRect(const preview::Rect& rect, preview::Color color, double width) {
    if (!graphics_) return;
    Gdiplus::Pen pen(gdiplusColor(color), Gdiplus::REAL(scaled(width)));
    check(graphics_->DrawRectangle(&pen, Gdiplus::REAL(scaled(rect.x)), Gdiplus::REAL(scaled(rect.y)),
                                   Gdiplus::REAL(scaled(rect.width)), Gdiplus::REAL(scaled(rect.height))));
}

void GdiplusCanvas::line(preview::Point from, preview::Point to, preview::Color color, double width) {
    if (!graphics_) return;
    Gdiplus::Pen pen(gdiplusColor(color), Gdiplus::REAL(scaled(width)));
    check(graphics_->DrawLine(&pen, Gdiplus::REAL(scaled(from.x)), Gdiplus::REAL(scaled(from.y)),
                              Gdiplus::REAL(scaled(to.x)), Gdiplus::REAL(scaled(to.y))));
}

void GdiplusCanvas::polyline(std::span<const preview::Point> points, preview::Color color, double width) {
    // DrawLines rejects fewer than two points, and that failure would stay in status_ for the
    // whole paint.
    if (!graphics_ || points.size() < 2) return;
    std::vector<Gdiplus::PointF> scaledPoints;
    scaledPoints.reserve(points.size());
    for (const preview::Point& point : points) {
        scaledPoints.emplace_back(Gdiplus::REAL(scaled(point.x)), Gdiplus::REAL(scaled(point.y)));
    }
    Gdiplus::Pen pen(gdiplusColor(color), Gdiplus::REAL(scaled(width)));
    // The default mitred join would throw long spikes at sharp turns.
    check(pen.SetLineJoin(Gdiplus::LineJoinRound));
    check(graphics_->DrawLines(&pen, scaledPoints.data(), INT(scaledPoints.size())));
}

// The canvas owns the font; callers must not delete it. At 144 DPI a size of 11 gives 16.5 and so
// 16 pixels; the added 0.01 keeps a product such as 15.9999 from falling to 15. The negative
// height asks for character height rather than cell height. A failed creation returns null and is
// not cached, so the next text tries again.
HFONT GdiplusCanvas::font(double size, bool bold) {
    // Rounded down: the chart's layout allows a text the width its size
    // estimates, and a font a fraction larger overruns it at 150 %.
    const int pixels = std::max(1, int(std::floor(scaled(size) + 0.01)));
    const auto key = std::make_pair(pixels, bold);
    if (const auto found = fonts_.find(key); found != fonts_.end()) return found->second;
    const std::wstring name = windows::toWide(layout::kFontName);
    const HFONT created = CreateFontW(-pixels, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                                      DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                                      DEFAULT_PITCH | FF_DONTCARE, name.c_str());
    if (created != nullptr) fonts_.emplace(key, created);
    return created;
}

void GdiplusCanvas::text(preview::Point baseline, std::string_view utf8, const preview::TextStyle& style) {
    if (!graphics_ || utf8.empty()) return;
    // Nested clips that do not meet leave an inverted rectangle: 30..40 inside 10..20 gives left
    // 30 and right 20. No text can show there.
    if (!clips_.empty() && (clips_.back().right <= clips_.back().left || clips_.back().bottom <= clips_.back().top))
        return;
    const HFONT chosen = font(style.size, style.bold);
    if (chosen == nullptr) return;
    const std::wstring wide = windows::toWide(utf8);
    // GDI+'s drawings so far are in the buffer before GDI draws on it, and
    // GDI's before GDI+ goes on.
    graphics_->Flush(Gdiplus::FlushIntentionSync);
    // Undoes the clip, font, colours and alignment in one step, so none of them reaches the next
    // text.
    const int saved = SaveDC(dc_);
    if (!clips_.empty()) {
        const RECT& clip = clips_.back();
        IntersectClipRect(dc_, clip.left, clip.top, clip.right, clip.bottom);
    }
    SelectObject(dc_, chosen);
    SetBkMode(dc_, TRANSPARENT);
    // GDI's text colour has no alpha: texts are opaque whatever style.color.a says.
    SetTextColor(dc_, RGB(style.color.r, style.color.g, style.color.b));
    UINT align = TA_BASELINE | TA_NOUPDATECP;
    switch (style.anchor) {
        case preview::TextAnchor::Start: align |= TA_LEFT; break;
        case preview::TextAnchor::Middle: align |= TA_CENTER; break;
        case preview::TextAnchor::End: align |= TA_RIGHT; break;
    }
    SetTextAlign(dc_, align);
    TextOutW(dc_, int(std::lround(scaled(baseline.x))), int(std::lround(scaled(baseline.y))), wide.c_str(),
             int(wide.size()));
    RestoreDC(dc_, saved);
    GdiFlush();
}

void GdiplusCanvas::pushClip(const preview::Rect& rect) {
    if (!graphics_) return;
    // Saved before the clip is narrowed, so that popClip() returns to the outer one. Each push
    // adds one entry to both stacks, and each pop removes one from both; they must stay equally
    // long.
    states_.push_back(graphics_->Save());
    check(graphics_->GetLastStatus());
    const double left = scaled(rect.x);
    const double top = scaled(rect.y);
    const double right = scaled(rect.right());
    const double bottom = scaled(rect.bottom());
    check(graphics_->SetClip(Gdiplus::RectF(Gdiplus::REAL(left), Gdiplus::REAL(top), Gdiplus::REAL(right - left),
                                            Gdiplus::REAL(bottom - top)),
                             Gdiplus::CombineModeIntersect));
    // GDI clips to whole pixels: the ones the rectangle covers at least half.
    RECT clip{LONG(std::lround(left)), LONG(std::lround(top)), LONG(std::lround(right)), LONG(std::lround(bottom))};
    if (!clips_.empty()) {
        const RECT& outer = clips_.back();
        clip = {std::max(clip.left, outer.left), std::max(clip.top, outer.top), std::min(clip.right, outer.right),
                std::min(clip.bottom, outer.bottom)};
    }
    clips_.push_back(clip);
}

void GdiplusCanvas::popClip() {
    // A pop without a matching push is ignored.
    if (!graphics_ || states_.empty()) return;
    check(graphics_->Restore(states_.back()));
    states_.pop_back();
    clips_.pop_back();
}

}  // namespace zet::win32
