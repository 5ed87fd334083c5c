// church_view GENDIR OUT.png
//   Six fixed views of the generated church (nave, altar, organ, clerestory, aisle, ceiling) in one PNG,
//   drawn by the saver's own render passes, so the model, its textures and its lighting can be judged by
//   eye.
// church_view --view GENDIR OUT.png EX EY EZ AX AY AZ [--no-mirror] [--time SECONDS] [--size WxH]
//   One view from eye E toward A.
// church_view --loading-picture GENDIR OUT.jpg [FALLBACK.jpg]
//   The loading-screen picture: one 640 x 480 view, JPEG. Without an OpenGL device it copies FALLBACK
//   instead (and says so), so a build on a machine without EGL still has a picture.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "church_view/church_rig.h"
#include "pictures/image.h"
#include "platform/d3dx/png_writer.h"

namespace {

using namespace vm;
using church_view::ChurchRig;
using church_view::View;

bool writePng(const std::string& path, const std::vector<std::uint32_t>& pixels, std::uint32_t w, std::uint32_t h) {
    std::vector<std::uint8_t> png = d3dx::EncodePng(pixels, w, h);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    return static_cast<bool>(out);
}

// Renders the views into a grid `columns` wide and writes it as a PNG; 0 on success.
int sheet(ChurchRig& rig, const std::vector<View>& views, std::uint32_t w, std::uint32_t h, std::size_t columns,
          const std::string& outPath) {
    const std::size_t rows = (views.size() + columns - 1) / columns;
    const std::size_t sheetW = w * columns;
    std::vector<std::uint32_t> pixels(sheetW * h * rows, 0xFF000000u);
    for (std::size_t v = 0; v < views.size(); ++v) {
        d3d::Image image;
        if (!rig.render(views[v], &image)) {
            std::fprintf(stderr, "church_view: cannot read the picture back\n");
            return 1;
        }
        const std::size_t ox = (v % columns) * w, oy = (v / columns) * h;
        for (std::uint32_t y = 0; y < h; ++y) {
            for (std::uint32_t x = 0; x < w; ++x) pixels[(oy + y) * sheetW + ox + x] = image.At(x, y);
        }
    }
    if (!writePng(outPath, pixels, static_cast<std::uint32_t>(sheetW), static_cast<std::uint32_t>(h * rows))) {
        std::fprintf(stderr, "church_view: cannot write %s\n", outPath.c_str());
        return 1;
    }
    return 0;
}

int contactSheet(const std::string& mediaDir, const std::string& outPath) {
    ChurchRig rig;
    if (std::string why = rig.open(mediaDir, 480, 360); !why.empty()) {
        std::fprintf(stderr, "church_view: %s\n", why.c_str());
        return 1;
    }
    const std::vector<View> views = {
        {{-400, 170, -330}, {-400, 230, 1700}},    // the nave from the entrance
        {{-400, 210, 1180}, {-400, 180, 1900}},    // at the altar
        {{-400, 320, 1000}, {-400, 640, -420}},    // back to the organ
        {{-560, 420, -260}, {-850, 760, 900}},     // along the clerestory windows
        {{-1060, 170, -330}, {-1060, 190, 1400}},  // the left aisle
        {{-400, 120, 250}, {-400, 1050, 760}},     // up at the ceiling
    };
    return sheet(rig, views, 480, 360, 3, outPath);
}

int oneView(int argc, char** argv) {
    // argv: --view GENDIR OUT.png EX EY EZ AX AY AZ [options]
    View view;
    float* coords[6] = {&view.eye.x, &view.eye.y, &view.eye.z, &view.at.x, &view.at.y, &view.at.z};
    for (int i = 0; i < 6; ++i) *coords[i] = std::strtof(argv[4 + i], nullptr);
    bool mirror = true;
    float seconds = 1.0f;
    unsigned w = 800, h = 600;
    for (int i = 10; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-mirror") == 0) {
            mirror = false;
        } else if (std::strcmp(argv[i], "--time") == 0 && i + 1 < argc) {
            seconds = std::strtof(argv[++i], nullptr);
        } else if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc &&
                   std::sscanf(argv[++i], "%ux%u", &w, &h) == 2 && w > 0 && h > 0 && w <= 4096 && h <= 4096) {
        } else {
            std::fprintf(stderr, "church_view: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    ChurchRig rig;
    if (std::string why = rig.open(argv[2], w, h, mirror, seconds); !why.empty()) {
        std::fprintf(stderr, "church_view: %s\n", why.c_str());
        return 1;
    }
    return sheet(rig, {view}, w, h, 1, argv[3]);
}

int copyFallback(const std::string& fallback, const std::string& outPath) {
    std::ifstream in(fallback, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (bytes.empty() || pictures::writeFile(outPath, bytes) != 0) {
        std::fprintf(stderr, "church_view: cannot copy %s to %s\n", fallback.c_str(), outPath.c_str());
        return 1;
    }
    return 0;
}

int loadingPicture(const std::string& mediaDir, const std::string& outPath, const char* fallback) {
    constexpr std::uint32_t kW = 640, kH = 480;
    // From above the pews, left of the nave's axis, toward the altar: columns, stained glass and the
    // candle-lit apse, with the darker pews below where the loading screen puts its mark.
    const View view{{-640, 320, 120}, {-380, 250, 1700}};
    ChurchRig rig;
    d3d::Image image;
    std::string why = rig.open(mediaDir, kW, kH);
    if (why.empty() && !rig.render(view, &image)) why = "cannot read the picture back";
    if (!why.empty()) {
        if (!fallback) {
            std::fprintf(stderr, "church_view: %s\n", why.c_str());
            return 1;
        }
        std::fprintf(stderr, "church_view: %s; the loading picture stays the painted one\n", why.c_str());
        return copyFallback(fallback, outPath);
    }
    pictures::Image picture(static_cast<int>(kW), static_cast<int>(kH));
    for (std::uint32_t y = 0; y < kH; ++y) {
        for (std::uint32_t x = 0; x < kW; ++x) {
            const std::uint32_t argb = image.At(x, y);
            picture.at(static_cast<int>(x), static_cast<int>(y)) = {static_cast<float>((argb >> 16) & 0xFF) / 255.0f,
                                                                    static_cast<float>((argb >> 8) & 0xFF) / 255.0f,
                                                                    static_cast<float>(argb & 0xFF) / 255.0f, 1.0f};
        }
    }
    if (pictures::writeFile(outPath, pictures::encodeJpeg(picture, 85)) != 0) {
        std::fprintf(stderr, "church_view: cannot write %s\n", outPath.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int trackContactSheet(const std::string& archivePath, const std::string& outPath);  // track_sheet.cpp

int main(int argc, char** argv) {
    if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "--loading-picture") == 0) {
        return loadingPicture(argv[2], argv[3], argc == 5 ? argv[4] : nullptr);
    }
    if (argc == 4 && std::strcmp(argv[1], "--tracks") == 0) return trackContactSheet(argv[2], argv[3]);
    if (argc >= 10 && std::strcmp(argv[1], "--view") == 0) return oneView(argc, argv);
    if (argc == 3 && argv[1][0] != '-') return contactSheet(argv[1], argv[2]);
    std::fprintf(stderr,
                 "usage: church_view GENDIR OUT.png\n"
                 "       church_view --view GENDIR OUT.png EX EY EZ AX AY AZ [--no-mirror] [--time S] [--size WxH]\n"
                 "       church_view --loading-picture GENDIR OUT.jpg [FALLBACK.jpg]\n"
                 "       church_view --tracks SCENE.rar OUT.png\n");
    return 2;
}
