// SVG text for the chart; see svg_canvas.h.
#include "app/preview/svg_canvas.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace zet::preview {

namespace {

// A coordinate with at most one decimal, "12", "12.5", "-3.1"; the same text
// on every platform and in every locale.
void appendNumber(std::string& out, double value) {
    // NaN and the infinities have no SVG number and no defined result from llround, so they are
    // written as 0.
    if (!std::isfinite(value)) value = 0.0;
    value = std::clamp(value, -1e9, 1e9);  // far outside any chart; keeps the rounding defined
    // Rounding to whole tenths first carries correctly and leaves no "-0": 12.96 becomes 130 and
    // is written "13", -0.04 becomes 0 and is written "0".
    long long tenths = std::llround(value * 10.0);
    if (tenths < 0) {
        out += '-';
        // The sign is written separately because the integer division would lose it: -0.3 is -3
        // tenths, and 3 / 10 is 0, giving "-0.3".
        tenths = -tenths;
    }
    char buffer[32];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, tenths / 10);
    (void)error;
    out.append(buffer, end);
    if (tenths % 10 != 0) {
        out += '.';
        out += static_cast<char>('0' + tenths % 10);
    }
}

void appendColor(std::string& out, Color color) {
    // Exactly "#rrggbb" and the terminating zero. Alpha has no place here; appendPaint writes it
    // as an attribute of its own.
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", color.r, color.g, color.b);
    out += buffer;
}

void appendPaint(std::string& out, const char* attribute, Color color) {
    out += ' ';
    out += attribute;
    out += "=\"";
    appendColor(out, color);
    out += '"';
    if (color.a != 255) {
        out += ' ';
        out += attribute;
        out += "-opacity=\"";
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%.2f", color.a / 255.0);
        out += buffer;
        out += '"';
    }
}

void appendAttribute(std::string& out, const char* name, double value) {
    out += ' ';
    out += name;
    out += "=\"";
    appendNumber(out, value);
    out += '"';
}

// The length of the well-formed UTF-8 character of an XML document at
// text[at] (no overlong form, no surrogate, nothing past U+10FFFF, neither
// U+FFFE nor U+FFFF); 0 when there is none.
std::size_t xmlCharacterLength(std::string_view text, std::size_t at) {
    // Read as unsigned, since a plain char may be signed and bytes from 0x80 up would then compare
    // as negative.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    // 0x80 to 0xBF only continue a character, 0xC0 and 0xC1 could only start overlong forms, and
    // leads past 0xF4 would exceed U+10FFFF; all of them give length 0.
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4                 ? 4
                                                                              : 0;
    // Checked before any continuation byte is read, so a character cut off at the end of the text
    // causes no read past it.
    if (length == 0 || at + length > text.size()) return 0;
    // The shift leaves the lead's payload: 5 bits for two bytes, 4 for three, 3 for four. For C3
    // A9 that is 3, and (3 << 6) | 0x29 gives U+00E9.
    char32_t point = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        point = (point << 6) | (byte(i) & 0x3F);
    }
    // Indexed by length: a value below its entry would have fitted in fewer bytes. E0 80 80
    // decodes to 0, below 0x800, and is refused.
    const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < smallest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF) || point == 0xFFFE ||
        point == 0xFFFF)
        return 0;
    return length;
}

// Text content with the five XML specials escaped; control characters other
// than tab are dropped (they are not allowed in XML), and a byte that is not
// part of a well-formed character (a file name in another encoding) becomes
// U+FFFD, so that the document stays well-formed XML.
void appendEscaped(std::string& out, std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = xmlCharacterLength(text, at);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            // Only one byte is skipped, so a good character right after a broken one survives: D0
            // followed by "A" gives U+FFFD and then "A".
            ++at;
            continue;
        }
        // No special or control character below 0x80 can be part of a longer sequence, so it is
        // copied whole.
        if (length > 1) {
            out.append(text.substr(at, length));
            at += length;
            continue;
        }
        const char c = text[at++];
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default:
                if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') out += c;
        }
    }
}

}  // namespace

double estimatedTextWidth(std::string_view utf8, double fontSize) noexcept {
    std::size_t characters = 0;
    // Counts every byte except continuation bytes, so a Cyrillic letter of two bytes counts once.
    // Three such letters at size 10 give 3 x 10 x 0.58 = 17.4.
    for (const char c : utf8)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++characters;
    return static_cast<double>(characters) * fontSize * 0.58;
}

SvgCanvas::SvgCanvas(double width, double height) : width_(width), height_(height) {}

// Like the other drawing methods, appends its element to body_ at once. SVG paints in document
// order, so later calls cover earlier ones.
void SvgCanvas::fillRect(const Rect& rect, Color color) {
    body_ += "<rect";
    appendAttribute(body_, "x", rect.x);
    appendAttribute(body_, "y", rect.y);
    appendAttribute(body_, "width", rect.width);
    appendAttribute(body_, "height", rect.height);
    appendPaint(body_, "fill", color);
    body_ += "/>\n";
}

void SvgCanvas::strokeRect(const Rect& rect, Color color, double width) {
    body_ += "<rect";
    appendAttribute(body_, "x", rect.x);
    appendAttribute(body_, "y", rect.y);
    appendAttribute(body_, "width", rect.width);
    appendAttribute(body_, "height", rect.height);
    // SVG fills shapes with black by default; without this the frame would hide what lies under
    // it.
    body_ += " fill=\"none\"";
    appendPaint(body_, "stroke", color);
    appendAttribute(body_, "stroke-width", width);
    body_ += "/>\n";
}

void SvgCanvas::line(Point from, Point to, Color color, double width) {
    body_ += "<line";
    appendAttribute(body_, "x1", from.x);
    appendAttribute(body_, "y1", from.y);
    appendAttribute(body_, "x2", to.x);
    appendAttribute(body_, "y2", to.y);
    appendPaint(body_, "stroke", color);
    appendAttribute(body_, "stroke-width", width);
    body_ += "/>\n";
}

void SvgCanvas::polyline(std::span<const Point> points, Color color, double width) {
    // A single point has no segment to draw, so nothing is written for it or for an empty run.
    if (points.size() < 2) return;
    body_ += "<polyline points=\"";
    bool first = true;
    for (const Point& p : points) {
        if (!first) body_ += ' ';
        first = false;
        appendNumber(body_, p.x);
        body_ += ',';
        appendNumber(body_, p.y);
    }
    // A polyline is filled by default as well, as if its ends were joined, so the fill has to be
    // turned off.
    body_ += "\" fill=\"none\"";
    appendPaint(body_, "stroke", color);
    appendAttribute(body_, "stroke-width", width);
    body_ += " stroke-linejoin=\"round\"/>\n";
}

void SvgCanvas::text(Point baseline, std::string_view utf8, const TextStyle& style) {
    body_ += "<text";
    appendAttribute(body_, "x", baseline.x);
    appendAttribute(body_, "y", baseline.y);
    appendAttribute(body_, "font-size", style.size);
    // Middle and End are written out; any other anchor is left to SVG's default, which starts the
    // text at x.
    if (style.anchor == TextAnchor::Middle) body_ += " text-anchor=\"middle\"";
    if (style.anchor == TextAnchor::End) body_ += " text-anchor=\"end\"";
    if (style.bold) body_ += " font-weight=\"bold\"";
    appendPaint(body_, "fill", style.color);
    body_ += '>';
    // The caller's text enters the document here and must be escaped, or a "<" in a name would be
    // read as markup.
    appendEscaped(body_, utf8);
    body_ += "</text>\n";
}

void SvgCanvas::pushClip(const Rect& rect) {
    // Ids come from a count that popClip leaves alone, because they must be unique in the whole
    // document: two clips opened one after the other are c1 and c2, even if the first is already
    // closed.
    const int id = ++clipCount_;
    body_ += "<clipPath id=\"c" + std::to_string(id) + "\"><rect";
    appendAttribute(body_, "x", rect.x);
    appendAttribute(body_, "y", rect.y);
    appendAttribute(body_, "width", rect.width);
    appendAttribute(body_, "height", rect.height);
    // The group stays open for the elements that follow until popClip ends it. A clip pushed
    // inside another nests its group, so drawing is limited to where both overlap.
    body_ += "/></clipPath>\n<g clip-path=\"url(#c" + std::to_string(id) + ")\">\n";
    ++openClips_;
}

void SvgCanvas::popClip() {
    // A pop without a matching push is ignored; a stray closing tag would make the document
    // malformed.
    if (openClips_ == 0) return;
    body_ += "</g>\n";
    --openClips_;
}

std::string SvgCanvas::finish() const {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"";
    appendAttribute(out, "width", width_);
    appendAttribute(out, "height", height_);
    // The view box has the same size as the document, so one unit of the chart's coordinates is
    // one pixel at natural size.
    out += " viewBox=\"0 0 ";
    appendNumber(out, width_);
    out += ' ';
    appendNumber(out, height_);
    out += "\" font-family=\"DejaVu Sans, Arial, sans-serif\">\n";
    out += body_;
    // Closes the groups in the returned text only. body_ and openClips_ stay as they are, so
    // drawing can go on and finish can be called again.
    for (int i = 0; i < openClips_; ++i) out += "</g>\n";
    out += "</svg>\n";
    return out;
}

}  // namespace zet::preview
