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

Gdiplus::Color gdiplusColor(preview::Color color) {
    return Gdiplus::Color(color.a, color.r, color.g, color.b);
}

}  // namespace

bool gdiplusStarted() noexcept {
    // Started once and kept for the process's life: GDI+ objects may live
    // in statics until the end.
    static const bool started = [] {
        ULONG_PTR token = 0;
        Gdiplus::GdiplusStartupInput input;
        return Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok;
    }();
    return started;
}

GdiplusCanvas::GdiplusCanvas() = default;

GdiplusCanvas::~GdiplusCanvas() {
    graphics_.reset();
    bitmap_.reset();
    for (const auto& entry : fonts_) DeleteObject(entry.second);
}

bool GdiplusCanvas::check(int status) noexcept {
    if (status != Gdiplus::Ok && status_ == Gdiplus::Ok) status_ = status;
    return status == Gdiplus::Ok;
}

bool GdiplusCanvas::begin(int width, int height, UINT dpi) {
    graphics_.reset();
    states_.clear();
    clips_.clear();
    status_ = Gdiplus::Ok;
    if (!gdiplusStarted()) {
        status_ = Gdiplus::GdiplusNotInitialized;
        return false;
    }
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (dpi == 0) dpi = 96;
    if (dpi != dpi_) {
        for (const auto& entry : fonts_) DeleteObject(entry.second);
        fonts_.clear();
        dpi_ = dpi;
    }
    scale_ = double(dpi_) / 96.0;
    if (!bitmap_ || width != width_ || height != height_) {
        bitmap_.reset();
        auto created = std::make_unique<Gdiplus::Bitmap>(width, height, PixelFormat32bppARGB);
        if (!check(created->GetLastStatus())) return false;
        bitmap_ = std::move(created);
        width_ = width;
        height_ = height;
    }
    auto graphics = std::make_unique<Gdiplus::Graphics>(bitmap_.get());
    if (!check(graphics->GetLastStatus())) return false;
    graphics_ = std::move(graphics);
    // Pixel centres at half coordinates, as the chart is laid out for (and
    // as SVG and Qt have them): a 1-pixel line on x + 0.5 is one pixel wide.
    check(graphics_->SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias));
    check(graphics_->SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf));
    check(graphics_->Clear(Gdiplus::Color(255, 255, 255, 255)));
    return status_ == Gdiplus::Ok;
}

void GdiplusCanvas::end() {
    if (!graphics_) return;
    while (!states_.empty()) popClip();
    graphics_->Flush(Gdiplus::FlushIntentionSync);
    graphics_.reset();
}

bool GdiplusCanvas::copyTo(HDC target, int x, int y) const {
    if (!bitmap_ || graphics_) return false;
    Gdiplus::Rect whole(0, 0, width_, height_);
    Gdiplus::BitmapData data{};
    if (bitmap_->LockBits(&whole, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) != Gdiplus::Ok) return false;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = int(data.Stride / 4);
    info.bmiHeader.biHeight = -height_;  // top-down, as the buffer's rows lie
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    const int copied = SetDIBitsToDevice(target, x, y, DWORD(width_), DWORD(height_), 0, 0, 0, UINT(height_),
                                         data.Scan0, &info, DIB_RGB_COLORS);
    bitmap_->UnlockBits(&data);
    return copied > 0;
}

std::uint32_t GdiplusCanvas::pixel(int x, int y) const {
    if (!bitmap_ || x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    Gdiplus::Color color;
    if (bitmap_->GetPixel(x, y, &color) != Gdiplus::Ok) return 0;
    return color.GetValue();
}

void GdiplusCanvas::fillRect(const preview::Rect& rect, preview::Color color) {
    if (!graphics_ || rect.width <= 0.0 || rect.height <= 0.0) return;
    Gdiplus::SolidBrush brush(gdiplusColor(color));
    check(graphics_->FillRectangle(&brush, Gdiplus::REAL(scaled(rect.x)), Gdiplus::REAL(scaled(rect.y)),
                                   Gdiplus::REAL(scaled(rect.width)), Gdiplus::REAL(scaled(rect.height))));
}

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
    if (!graphics_ || points.size() < 2) return;
    std::vector<Gdiplus::PointF> scaledPoints;
    scaledPoints.reserve(points.size());
    for (const preview::Point& point : points) {
        scaledPoints.emplace_back(Gdiplus::REAL(scaled(point.x)), Gdiplus::REAL(scaled(point.y)));
    }
    Gdiplus::Pen pen(gdiplusColor(color), Gdiplus::REAL(scaled(width)));
    check(pen.SetLineJoin(Gdiplus::LineJoinRound));
    check(graphics_->DrawLines(&pen, scaledPoints.data(), INT(scaledPoints.size())));
}

HFONT GdiplusCanvas::font(double size, bool bold) {
    const int pixels = std::max(1, int(std::lround(scaled(size))));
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
    if (!clips_.empty() && (clips_.back().right <= clips_.back().left || clips_.back().bottom <= clips_.back().top))
        return;
    const HFONT chosen = font(style.size, style.bold);
    if (chosen == nullptr) return;
    const std::wstring wide = windows::toWide(utf8);
    // GDI+'s drawings so far are in the buffer before GDI draws on it.
    const HDC dc = graphics_->GetHDC();
    if (dc == nullptr) {
        check(graphics_->GetLastStatus() == Gdiplus::Ok ? Gdiplus::GenericError : graphics_->GetLastStatus());
        return;
    }
    const int saved = SaveDC(dc);
    if (!clips_.empty()) {
        const RECT& clip = clips_.back();
        IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
    }
    SelectObject(dc, chosen);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(style.color.r, style.color.g, style.color.b));
    UINT align = TA_BASELINE | TA_NOUPDATECP;
    switch (style.anchor) {
        case preview::TextAnchor::Start: align |= TA_LEFT; break;
        case preview::TextAnchor::Middle: align |= TA_CENTER; break;
        case preview::TextAnchor::End: align |= TA_RIGHT; break;
    }
    SetTextAlign(dc, align);
    TextOutW(dc, int(std::lround(scaled(baseline.x))), int(std::lround(scaled(baseline.y))), wide.c_str(),
             int(wide.size()));
    RestoreDC(dc, saved);
    graphics_->ReleaseHDC(dc);
}

void GdiplusCanvas::pushClip(const preview::Rect& rect) {
    if (!graphics_) return;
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
    if (!graphics_ || states_.empty()) return;
    check(graphics_->Restore(states_.back()));
    states_.pop_back();
    clips_.pop_back();
}

}  // namespace zet::win32
