#pragma once
// A private Xvfb for end-to-end tests, windows on it, and the pictures they show.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct _XDisplay;

namespace vm::e2e {

class Process;

// 0x00RRGGBB pixels, rows top-down.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    // Distinct colours in the picture, counted up to limit.
    int distinctColours(int limit = 1000) const;
    // Mean of (r + g + b) / 3 over the picture, 0..255.
    double meanBrightness() const;
    // Pixels whose three channels are all at least 200 (the clock's white glyphs) inside the rectangle
    // given in fractions of the picture.
    int brightPixelsIn(double left, double top, double right, double bottom) const;
    // Written as PNG for a person to look at; false when it cannot be.
    bool savePng(const std::string& path) const;
};

// "Shows the church": not black, not one colour.
bool looksLikeTheScene(const Picture& picture);

class XServer {
public:
    // Starts Xvfb on a free display with one screen of width x height x 24. started() tells whether
    // it came up; why() why not.
    XServer(int width, int height);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool started() const { return display_ != nullptr; }
    const std::string& why() const { return why_; }
    const std::string& name() const { return name_; }  // ":N"
    _XDisplay* display() const { return display_; }

    // A mapped top-level window with a black background; its XID.
    std::uint64_t createWindow(int width, int height, std::uint64_t parent = 0);
    void resizeWindow(std::uint64_t window, int width, int height);
    void reparentWindow(std::uint64_t window, std::uint64_t parent, int x, int y);
    void destroyWindow(std::uint64_t window);
    bool windowExists(std::uint64_t window);
    // The window's picture as shown on screen; empty when it cannot be read.
    Picture read(std::uint64_t window);
    std::uint64_t root();
    // A viewable top-level window (a child of the root) with this title; 0 when there is none.
    std::uint64_t findWindow(const std::string& title);

private:
    std::unique_ptr<Process> xvfb_;
    _XDisplay* display_ = nullptr;
    std::string name_;
    std::string why_;
};

// The folder the picture files of failed or inspected runs are written to (created on demand).
std::string pictureFolder();

}  // namespace vm::e2e
