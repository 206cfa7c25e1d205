// The chart's canvas on Windows: GDI+ on a 32-bit back buffer.
//
// Lines, polylines and rectangles are drawn by GDI+, smoothed, fills with
// their alpha. Texts are drawn by GDI on the same buffer: GDI+ finds no
// font family under Wine, GDI does, and GDI's fonts are the ones the
// window's controls use. The buffer is a DIB section selected into a
// memory device context, and the GDI+ bitmap draws on its bits, so a text
// costs no copy of the buffer (Graphics::GetHDC made one per text: seconds
// a paint under Wine at 150 %). The bitmap's format is 32-bit RGB, the
// buffer opaque: GDI leaves a zero where an alpha channel would be, which
// GDI+ would take for a transparent pixel under a later translucent fill.
//
// The chart's coordinates are device-independent pixels; the canvas
// scales them to the buffer's DPI (96 = 1:1). Clipping nests as
// GraphicsState saves in GDI+ and as a stack of intersected rectangles for
// GDI's texts.
//
// One canvas lives as long as its window: begin() starts a paint on a
// buffer of the window's size (kept while the size stays), end() finishes
// it, copyTo() puts the buffer on a window's device context. A GDI+ call
// that fails is remembered (status()) and the paint goes on without it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "app/preview/canvas.h"

namespace Gdiplus {
class Bitmap;
class Graphics;
}  // namespace Gdiplus

namespace zet::win32 {

// Starts GDI+ for the process the first time it is asked; true when it runs.
bool gdiplusStarted() noexcept;

class GdiplusCanvas final : public preview::Canvas {
public:
    GdiplusCanvas();
    ~GdiplusCanvas() override;
    GdiplusCanvas(const GdiplusCanvas&) = delete;
    GdiplusCanvas& operator=(const GdiplusCanvas&) = delete;

    // Starts a paint on a buffer of `width` x `height` device pixels at
    // `dpi`, cleared to white; false (nothing to draw on) when GDI+ fails.
    bool begin(int width, int height, UINT dpi);
    // Finishes the paint: every drawing is in the buffer.
    void end();
    // Copies the buffer to `target` at (x, y); false without a buffer.
    bool copyTo(HDC target, int x, int y) const;
    // Copies the buffer scaled into `width` x `height` device pixels of
    // `target` at (x, y) (a printer's page); false without a buffer.
    bool stretchTo(HDC target, int x, int y, int width, int height) const;
    // The first GDI+ status other than Ok since begin() (0: none).
    int status() const noexcept { return status_; }
    // The buffer's colour at (x, y) as 0xAARRGGBB, for tests; 0 outside.
    std::uint32_t pixel(int x, int y) const;

    void fillRect(const preview::Rect& rect, preview::Color color) override;
    void strokeRect(const preview::Rect& rect, preview::Color color, double width) override;
    void line(preview::Point from, preview::Point to, preview::Color color, double width) override;
    void polyline(std::span<const preview::Point> points, preview::Color color, double width) override;
    void text(preview::Point baseline, std::string_view utf8, const preview::TextStyle& style) override;
    void pushClip(const preview::Rect& rect) override;
    void popClip() override;

private:
    bool check(int status) noexcept;
    HFONT font(double size, bool bold);
    double scaled(double pixels) const noexcept { return pixels * scale_; }

    void release() noexcept;

    // The buffer: a top-down DIB section in a memory device context, and
    // the GDI+ bitmap over its bits.
    HDC dc_ = nullptr;
    HBITMAP dib_ = nullptr;
    HGDIOBJ originalBitmap_ = nullptr;
    std::uint32_t* bits_ = nullptr;
    std::unique_ptr<Gdiplus::Bitmap> bitmap_;
    std::unique_ptr<Gdiplus::Graphics> graphics_;
    int width_ = 0;
    int height_ = 0;
    UINT dpi_ = 96;
    double scale_ = 1.0;
    int status_ = 0;
    // GDI+'s saved states and the clip rectangles in device pixels, the
    // innermost last (each already intersected with the ones before).
    std::vector<DWORD> states_;
    std::vector<RECT> clips_;
    // Fonts by pixel height (at the current DPI) and weight.
    std::map<std::pair<int, bool>, HFONT> fonts_;
};

}  // namespace zet::win32
