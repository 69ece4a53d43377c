// Tests only: an SVG file drawn as a picture by librsvg, the renderer of Debian's desktop, so that
// a test sees what a viewer shows. rsvg-convert draws it where it is installed; else the library
// itself (librsvg2-2, which much of a desktop pulls in) through its C interface.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kyr::test {

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels; // 0xRRGGBB, row by row
    std::string how;                   // what drew it; empty where nothing could
    std::string problem;

    std::uint32_t at(int x, int y) const {
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
};

// Draws the SVG file at `svg` and writes it as a PNG file at `png`.
Picture drawSvg(const std::string& svg, const std::string& png);

} // namespace kyr::test
