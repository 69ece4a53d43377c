#include "SvgPicture.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace kyr::test {

namespace {

// The few functions of librsvg, cairo and GObject that draw a file into an image, as their C
// interface declares them.
struct Library {
    void* handle = nullptr;
    void* (*newFromData)(const unsigned char*, unsigned long, void**) = nullptr;
    int (*renderCairo)(void*, void*) = nullptr;
    void (*dimensions)(void*, int*) = nullptr; // RsvgDimensionData: width, height, em, ex
    void* (*surfaceCreate)(int, int, int) = nullptr;
    void* (*create)(void*) = nullptr;
    void (*destroy)(void*) = nullptr;
    void (*surfaceFlush)(void*) = nullptr;
    unsigned char* (*surfaceData)(void*) = nullptr;
    int (*surfaceStride)(void*) = nullptr;
    int (*writePng)(void*, const char*) = nullptr;
    void (*surfaceDestroy)(void*) = nullptr;
    void (*unref)(void*) = nullptr;

    template <typename F> bool find(F& f, const char* name) {
        f = reinterpret_cast<F>(dlsym(handle, name));
        return f != nullptr;
    }
    bool open() {
        handle = dlopen("librsvg-2.so.2", RTLD_NOW | RTLD_LOCAL);
        return handle && find(newFromData, "rsvg_handle_new_from_data") &&
               find(renderCairo, "rsvg_handle_render_cairo") &&
               find(dimensions, "rsvg_handle_get_dimensions") &&
               find(surfaceCreate, "cairo_image_surface_create") && find(create, "cairo_create") &&
               find(destroy, "cairo_destroy") && find(surfaceFlush, "cairo_surface_flush") &&
               find(surfaceData, "cairo_image_surface_get_data") &&
               find(surfaceStride, "cairo_image_surface_get_stride") &&
               find(writePng, "cairo_surface_write_to_png") &&
               find(surfaceDestroy, "cairo_surface_destroy") && find(unref, "g_object_unref");
    }
};

constexpr int CAIRO_FORMAT_RGB24 = 1;

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Draws with the library and keeps its pixels; writes them as a PNG file where `png` is given.
Picture drawWithLibrary(const std::string& svgPath, const std::string& png) {
    Picture p;
    Library lib;
    if (!lib.open()) {
        p.problem = "neither rsvg-convert nor librsvg-2.so.2 is installed";
        return p;
    }
    const std::string svg = fileText(svgPath);
    void* error = nullptr;
    void* handle =
        lib.newFromData(reinterpret_cast<const unsigned char*>(svg.data()), svg.size(), &error);
    if (!handle) {
        p.problem = "librsvg could not read the file";
        return p;
    }
    int size[4] = {};
    lib.dimensions(handle, size);
    void* surface = lib.surfaceCreate(CAIRO_FORMAT_RGB24, size[0], size[1]);
    void* cr = lib.create(surface);
    const bool drawn = lib.renderCairo(handle, cr) != 0;
    lib.surfaceFlush(surface);
    if (drawn && size[0] > 0 && size[1] > 0) {
        p.width = size[0];
        p.height = size[1];
        const unsigned char* data = lib.surfaceData(surface);
        const int stride = lib.surfaceStride(surface);
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                std::uint32_t v = 0;
                // RGB24 is a 32-bit word a pixel, its top byte unused, in the machine's order.
                const unsigned char* px = data + y * stride + x * 4;
                v = static_cast<std::uint32_t>(px[0]) | static_cast<std::uint32_t>(px[1]) << 8 |
                    static_cast<std::uint32_t>(px[2]) << 16;
                p.pixels.push_back(v);
            }
        p.how = "librsvg-2.so.2";
        if (!png.empty() && lib.writePng(surface, png.c_str()) != 0)
            p.problem = "the PNG file could not be written";
    } else {
        p.problem = "librsvg drew nothing";
    }
    lib.destroy(cr);
    lib.surfaceDestroy(surface);
    lib.unref(handle);
    return p;
}

} // namespace

Picture drawSvg(const std::string& svg, const std::string& png) {
    // rsvg-convert, where Debian's librsvg2-bin is installed, makes the PNG file; its pixels are
    // read back by the library, which the program itself runs on.
    if (std::system("command -v rsvg-convert >/dev/null 2>&1") == 0) {
        const std::string command = "rsvg-convert -o '" + png + "' '" + svg + "'";
        if (std::system(command.c_str()) != 0) {
            Picture p;
            p.problem = "rsvg-convert failed";
            return p;
        }
        Picture p = drawWithLibrary(svg, "");
        p.how = "rsvg-convert";
        return p;
    }
    return drawWithLibrary(svg, png);
}

} // namespace kyr::test

// The font library keeps its caches to the program's end, as it is made to: not our leak.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
