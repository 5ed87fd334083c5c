/*
 * Starts Xvfb, learns its display number through a pipe, and opens an Xlib connection that
 * creates, changes and reads back windows. Each window call ends in XSync so the server has
 * applied it before the test looks again. read() copies a viewable window into a Picture, whose
 * measures decide whether a scene is on screen.
 */
#include "x_display.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>

#include "platform/d3dx/png_writer.h"
#include "process.h"

// Xlib last: its macros (None, Status ...) clash with ordinary names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace vm::e2e {

int Picture::distinctColours(int limit) const {
    std::set<std::uint32_t> seen;
    for (std::uint32_t p : pixels) {
        seen.insert(p);
        // Counting stops at limit, so with the default the result never exceeds 1000 and a busy
        // picture is not scanned to the end.
        if (static_cast<int>(seen.size()) >= limit) break;
    }
    return static_cast<int>(seen.size());
}

double Picture::meanBrightness() const {
    if (pixels.empty()) return 0;
    double sum = 0;
    // For example, 0x306090 gives (48 + 96 + 144) / 3 = 96.
    for (std::uint32_t p : pixels) sum += ((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)) / 3.0;
    return sum / static_cast<double>(pixels.size());
}

int Picture::brightPixelsIn(double left, double top, double right, double bottom) const {
    int count = 0;
    // Fractions are truncated to pixels and clamped to the picture; left 0 and right 0.3 on a
    // width of 1024 cover columns 0..306.
    for (int y = static_cast<int>(top * height); y < static_cast<int>(bottom * height) && y < height; ++y)
        for (int x = static_cast<int>(left * width); x < static_cast<int>(right * width) && x < width; ++x) {
            const std::uint32_t p = at(x, y);
            if ((p >> 16 & 0xFF) >= 200 && (p >> 8 & 0xFF) >= 200 && (p & 0xFF) >= 200) ++count;
        }
    return count;
}

bool Picture::savePng(const std::string& path) const {
    std::vector<std::uint32_t> argb(pixels.size());
    // Picture pixels carry no alpha, so each is made fully opaque before encoding.
    for (std::size_t i = 0; i < pixels.size(); ++i) argb[i] = 0xFF000000u | pixels[i];
    const std::vector<std::uint8_t> png =
        d3dx::EncodePng(argb, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    return std::fclose(f) == 0 && ok;
}

bool looksLikeTheScene(const Picture& picture) {
    // At least 100 colours rules out a blank or single-colour window, and a mean above 3 rules out
    // a nearly black one.
    return !picture.pixels.empty() && picture.distinctColours() >= 100 && picture.meanBrightness() > 3.0;
}

namespace {

// Returning 0 replaces Xlib's default handler, which would end the test process on the first
// protocol error.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

XServer::XServer(int width, int height) {
    if (access("/usr/bin/Xvfb", X_OK) != 0) {
        why_ = "Xvfb is not installed";
        return;
    }
    // Xvfb picks a free display and writes its number to the descriptor once it accepts clients.
    int fds[2];
    if (pipe(fds) != 0) {
        why_ = "no pipe";
        return;
    }
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    const std::string out = std::filesystem::temp_directory_path() / ("vm-xvfb-" + std::to_string(getpid()));
    xvfb_ = std::make_unique<Process>(std::vector<std::string>{"/usr/bin/Xvfb", "-displayfd", std::to_string(fds[1]),
                                                               "-screen", "0", screen, "-nolisten", "tcp", "-noreset"},
                                      std::map<std::string, std::string>{}, out);
    close(fds[1]);
    // Non-blocking reads let the lambda return when no byte is waiting, so waitUntil keeps
    // checking whether Xvfb is still alive and gives up after 30 seconds.
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    std::string number;
    waitUntil(
        [&] {
            char c;
            while (::read(fds[0], &c, 1) == 1) {
                if (c == '\n') return true;
                number.push_back(c);
            }
            return !xvfb_->running();
        },
        std::chrono::seconds(30));
    close(fds[0]);
    // No digits means Xvfb exited or did not answer in time; display_ then stays null, so
    // started() is false.
    if (number.empty()) {
        why_ = "Xvfb did not start";
        return;
    }
    name_ = ":" + number;
    display_ = XOpenDisplay(name_.c_str());
    if (!display_) why_ = "cannot open " + name_;
    XSetErrorHandler(ignoreErrors);  // windows the program under test destroys are no failure of ours
}

XServer::~XServer() {
    if (display_) XCloseDisplay(display_);
    // SIGTERM comes first; if Xvfb is still running after the 10 s wait, the Process destructor
    // kills it with SIGKILL.
    if (xvfb_) {
        xvfb_->signal(SIGTERM);
        xvfb_->waitForExit(std::chrono::seconds(10));
    }
}

std::uint64_t XServer::root() { return DefaultRootWindow(display_); }

std::uint64_t XServer::createWindow(int width, int height, std::uint64_t parent) {
    Display* d = display_;
    const Window w = XCreateSimpleWindow(d, parent ? parent : DefaultRootWindow(d), 0, 0, static_cast<unsigned>(width),
                                         static_cast<unsigned>(height), 0, 0, BlackPixel(d, DefaultScreen(d)));
    XMapWindow(d, w);
    // XSync makes the server apply the requests before the caller or the program under test looks
    // for the window.
    XSync(d, False);
    return w;
}

void XServer::resizeWindow(std::uint64_t window, int width, int height) {
    XResizeWindow(display_, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(display_, False);
}

void XServer::reparentWindow(std::uint64_t window, std::uint64_t parent, int x, int y) {
    XReparentWindow(display_, window, parent, x, y);
    XSync(display_, False);
}

void XServer::destroyWindow(std::uint64_t window) {
    XDestroyWindow(display_, window);
    XSync(display_, False);
}

bool XServer::windowExists(std::uint64_t window) {
    XWindowAttributes a{};
    // Because errors are ignored, a destroyed window makes XGetWindowAttributes return 0 instead
    // of ending the process.
    return XGetWindowAttributes(display_, window, &a) != 0;
}

Picture XServer::read(std::uint64_t window) {
    Picture picture;
    XWindowAttributes a{};
    // Only a viewable window is read; otherwise an empty picture comes back.
    if (!XGetWindowAttributes(display_, window, &a) || a.map_state != IsViewable) return picture;
    XImage* image = XGetImage(display_, window, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height),
                              AllPlanes, ZPixmap);
    if (!image) return picture;
    picture.width = a.width;
    picture.height = a.height;
    picture.pixels.resize(static_cast<std::size_t>(a.width) * a.height);
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            picture.pixels[static_cast<std::size_t>(y) * a.width + x] = XGetPixel(image, x, y) & 0xFFFFFF;
    XDestroyImage(image);
    return picture;
}

std::uint64_t XServer::findWindow(const std::string& title) {
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    std::uint64_t found = 0;
    if (!XQueryTree(display_, DefaultRootWindow(display_), &rootReturn, &parent, &children, &count)) return 0;
    // XQueryTree lists children from bottom to top, so the lowest matching viewable window wins,
    // and only direct children of the root are searched.
    for (unsigned int i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        XWindowAttributes a{};
        if (XFetchName(display_, children[i], &name) && name && title == name &&
            XGetWindowAttributes(display_, children[i], &a) && a.map_state == IsViewable)
            found = children[i];
        if (name) XFree(name);
    }
    if (children) XFree(children);
    return found;
}

std::string pictureFolder() {
    // The folder sits directly under the temporary directory, outside each test's own folder, so
    // pictures survive TearDown; a picture with the same name is overwritten.
    const std::string folder = std::filesystem::temp_directory_path() / "vaultmere-e2e-pictures";
    std::filesystem::create_directories(folder);
    return folder;
}

}  // namespace vm::e2e
