// The configuration dialog on GTK, in Config mode of the real saver: clicks go through the X server to
// the toolkit, OK writes the settings file, Esc writes nothing, the owner window from /c places the
// dialog, and at whatever font and scale nothing overlaps or is cut off. Needs an X server: ctest runs
// these under a private Xvfb (and again at GDK_SCALE=2); without DISPLAY they skip.
//
// With VM_SCREENSHOT_DIR set, the layout test also saves each dialog as a PNG there
// (scripts/dialog-screenshots).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/scene_saver.h"
#include "platform/os/fake/fake_platform.h"
#include "platform/os/registry.h"
#include "platform/os/termination.h"
#include "platform/os/windows.h"
#include "platform/ui/gtk/gtk_dialog_host.h"
#include "platform/ui/gtk/gtk_dialog_window.h"
#include "settings/config_dialog.h"
#include "settings_folder.h"

// Xlib's macros clash with GoogleTest: last.
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

namespace vm {
namespace {

using ui::gtk::GtkDialogHost;
using ui::gtk::GtkDialogWindow;

Display* xDisplay() { return GDK_DISPLAY_XDISPLAY(gdk_display_get_default()); }

// A primary-button click at the middle of the widget, made by the X server's test extension: the
// toolkit sees it as it sees a person's.
void click(GtkWidget* widget) {
    ASSERT_NE(widget, nullptr);
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    GtkAllocation box;
    gtk_widget_get_allocation(widget, &box);
    int x = 0, y = 0, left = 0, upper = 0;
    ASSERT_TRUE(gtk_widget_translate_coordinates(widget, top, box.width / 2, box.height / 2, &x, &y));
    gdk_window_get_origin(gtk_widget_get_window(top), &left, &upper);
    const int scale = gtk_widget_get_scale_factor(top);  // X11 counts device pixels
    XTestFakeMotionEvent(xDisplay(), -1, (left + x) * scale, (upper + y) * scale, CurrentTime);
    XTestFakeButtonEvent(xDisplay(), 1, True, CurrentTime);
    XTestFakeButtonEvent(xDisplay(), 1, False, CurrentTime);
    XFlush(xDisplay());
}

// A key typed into a dialog window: the pointer goes over it first, which gives it the keyboard on a
// server without a window manager.
void typeKey(GtkWidget* top, KeySym key) {
    int left = 0, upper = 0;
    gdk_window_get_origin(gtk_widget_get_window(top), &left, &upper);
    const int scale = gtk_widget_get_scale_factor(top);
    XTestFakeMotionEvent(xDisplay(), -1, (left + 4) * scale, (upper + 4) * scale, CurrentTime);
    const KeyCode code = XKeysymToKeycode(xDisplay(), key);
    XTestFakeKeyEvent(xDisplay(), code, True, CurrentTime);
    XTestFakeKeyEvent(xDisplay(), code, False, CurrentTime);
    XFlush(xDisplay());
}

void press(GtkDialogWindow& view, KeySym key) { typeKey(GTK_WIDGET(view.window()), key); }

// Esc into a dialog from the main loop: a g_idle_add callback taking the GtkWindow.
gboolean escapeLater(gpointer window) {
    typeKey(GTK_WIDGET(window), XK_Escape);
    return G_SOURCE_REMOVE;
}

// The window manager's close request (the close box), as an X client message.
void closeBox(GtkDialogWindow& view) {
    GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(view.window()));
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = GDK_WINDOW_XID(window);
    close.xclient.message_type = XInternAtom(xDisplay(), "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(XInternAtom(xDisplay(), "WM_DELETE_WINDOW", False));
    close.xclient.data.l[1] = CurrentTime;
    XSendEvent(xDisplay(), GDK_WINDOW_XID(window), False, NoEventMask, &close);
    XFlush(xDisplay());
}

void saveScreenshot(GtkDialogWindow& view, const std::string& name) {
    const char* folder = std::getenv("VM_SCREENSHOT_DIR");
    if (!folder || !*folder) return;
    GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(view.window()));
    GdkPixbuf* picture =
        gdk_pixbuf_get_from_window(window, 0, 0, gdk_window_get_width(window), gdk_window_get_height(window));
    ASSERT_NE(picture, nullptr);
    const std::string path = std::string(folder) + "/" + name + ".png";
    EXPECT_TRUE(gdk_pixbuf_save(picture, path.c_str(), "png", nullptr, nullptr)) << path;
    g_object_unref(picture);
}

// Every shown control has at least the room its widget asks for (so no text is cut off), lies inside
// the window, and no two of them overlap.
void expectCleanLayout(GtkDialogWindow& view, const std::string& name) {
    const ui::Dialog& dialog = view.dialog();
    const int width = gtk_widget_get_allocated_width(GTK_WIDGET(view.window()));
    const int height = gtk_widget_get_allocated_height(GTK_WIDGET(view.window()));
    std::vector<ui::PixelRect> shown;
    for (std::size_t i = 0; i < dialog.controls().size(); ++i) {
        GtkWidget* w = view.widgetAt(i);
        if (!gtk_widget_get_visible(w)) {
            shown.push_back({-1000, -1000, 0, 0});
            continue;
        }
        GtkAllocation box;
        gtk_widget_get_allocation(w, &box);
        GtkRequisition least;
        gtk_widget_get_preferred_size(w, &least, nullptr);
        const int id = dialog.controls()[i].item.id;
        SCOPED_TRACE(name + ", control " + std::to_string(i) + " (id " + std::to_string(id) + ")");
        EXPECT_GE(box.width, least.width);
        EXPECT_GE(box.height, least.height);
        EXPECT_GE(box.x, 0);
        EXPECT_GE(box.y, 0);
        EXPECT_LE(box.x + box.width, width);
        EXPECT_LE(box.y + box.height, height);
        shown.push_back({box.x, box.y, box.width, box.height});
    }
    const ui::Overlap overlap = ui::findOverlap(dialog.dialogTemplate(), shown);
    EXPECT_EQ(overlap.first, -1) << name << ": controls " << overlap.first << " and " << overlap.second << " overlap";
}

class ConfigDialogOnGtk : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X server (ctest runs this under xvfb-run)";
        std::string why;
        if (!GtkDialogHost::open(false, why)) GTEST_SKIP() << why;
        ASSERT_TRUE(settingsFolder.open());
        os::clearTerminationRequest();
    }
    void TearDown() override { os::resetWindowSystem(); }

    // Runs the saver with args; onShown sees each dialog once it is on screen.
    int runSaver(std::vector<std::string> args, std::function<void(GtkDialogWindow&)> onShown) {
        SceneSaver saver;
        GtkDialogHost host;
        host.onShown = std::move(onShown);
        saver.setDialogHost(&host);
        saver.setLaunchOptions(parseLaunchOptions(args, nullptr));
        saver.createSaver();
        saver.run();
        return saver.exitStatus();
    }

    std::string settingsFile() const { return settingsFolder.text(); }

    os::FakePlatform fake;
    os::ScopedPlatform installed{fake};
    test::SettingsFolder settingsFolder;
};

TEST_F(ConfigDialogOnGtk, OkClickedThroughTheToolkitWritesTheSettingsFile) {
    std::vector<std::string> captions;
    const int status = runSaver({"vaultmere", "/c"}, [&](GtkDialogWindow& view) {
        captions.push_back(gtk_window_get_title(view.window()));
        click(view.widget(configid::kMusic));
        click(view.widget(configid::kShowFps));
        click(view.widget(configid::k24Hour));
        click(view.widget(ui::kIdOk));
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(captions, std::vector<std::string>{"Vaultmere 3D Screensaver Configuration"});
    const std::string file = settingsFile();
    for (const char* line : {"[Software\\BRASSWICK Studio\\Vaultmere 3D Screensaver]", "Music=dword:00000001",
                             "ShowFPS=dword:00000002", "DigClock_24H=dword:00000002", "MusicVolume=dword:0000004b",
                             "GmCntrl=dword:00000064", "Mirror=dword:00000002"}) {
        EXPECT_NE(file.find(line), std::string::npos) << line << " in\n" << file;
    }
}

// The keys of a focused slider move it, and what it shows is what OK saves.
TEST_F(ConfigDialogOnGtk, KeysOnTheSlidersChangeTheSavedValues) {
    struct Case {
        const char* name;
        int slider;
        std::vector<KeySym> keys;
        const char* saved;
    };
    const Case cases[] = {
        {"volume: two steps right, a page left",
         configid::kVolume,
         {XK_Right, XK_Right, XK_Page_Up},
         "MusicVolume=dword:00000043"},
        {"gamma: to the end, a step back", configid::kGamma, {XK_End, XK_Left}, "GmCntrl=dword:000000c7"},
    };
    for (const Case& c : cases) {
        runSaver({"vaultmere", "/c"}, [&](GtkDialogWindow& view) {
            gtk_widget_grab_focus(view.widget(c.slider));
            for (KeySym key : c.keys) press(view, key);
            click(view.widget(ui::kIdOk));
        });
        const std::string file = settingsFile();
        EXPECT_NE(file.find(c.saved), std::string::npos) << c.name << ": " << c.saved << " in\n" << file;
    }
}

TEST_F(ConfigDialogOnGtk, EscapeAndTheCloseBoxWriteNothing) {
    for (const bool viaCloseBox : {false, true}) {
        SCOPED_TRACE(viaCloseBox ? "close box" : "Esc");
        const int status = runSaver({"vaultmere", "/c"}, [&](GtkDialogWindow& view) {
            click(view.widget(configid::kMusic));
            if (viaCloseBox) {
                closeBox(view);
            } else {
                press(view, XK_Escape);
            }
        });
        EXPECT_EQ(status, 0);
        EXPECT_FALSE(std::filesystem::exists(settingsFolder.file()));
    }
}

TEST_F(ConfigDialogOnGtk, CentredOnTheOwnerWindowFromTheCommandLine) {
    Display* x = XOpenDisplay(nullptr);
    ASSERT_NE(x, nullptr);
    const int screenWidth = DisplayWidth(x, DefaultScreen(x)), screenHeight = DisplayHeight(x, DefaultScreen(x));
    struct Case {
        const char* name;
        int left, top;
        bool centred;  // else held inside the screen
    };
    const Case cases[] = {
        {"owner in the middle of the screen", screenWidth / 2 - 130, screenHeight / 2 - 100, true},
        {"owner in the top-left corner", 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Window owner = XCreateSimpleWindow(x, DefaultRootWindow(x), c.left, c.top, 260, 200, 0, 0, 0);
        XMapWindow(x, owner);
        XSync(x, False);
        int left = -1, top = -1, width = 0, height = 0;
        Window transientFor = 0;
        runSaver({"vaultmere", "/c:" + std::to_string(owner)}, [&](GtkDialogWindow& view) {
            GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(view.window()));
            gdk_window_get_origin(window, &left, &top);
            width = gdk_window_get_width(window);
            height = gdk_window_get_height(window);
            XGetTransientForHint(GDK_WINDOW_XDISPLAY(window), GDK_WINDOW_XID(window), &transientFor);
            press(view, XK_Escape);
        });
        EXPECT_EQ(transientFor, owner);
        if (c.centred) {
            EXPECT_NEAR(left + width / 2, c.left + 130, 1);
            EXPECT_NEAR(top + height / 2, c.top + 100, 1);
        } else {
            EXPECT_EQ(left, 0);
            EXPECT_EQ(top, 0);
        }
        XDestroyWindow(x, owner);
        XSync(x, False);
    }
    XCloseDisplay(x);
}

// The default font, a large one, and (in the second ctest run) GDK_SCALE=2.
TEST_F(ConfigDialogOnGtk, NothingOverlapsOrIsCutOffAtAnyFontSize) {
    const char* scale = std::getenv("GDK_SCALE");
    const std::string suffix = std::string("_scale") + (scale && *scale ? scale : "1");
    GtkSettings* settings = gtk_settings_get_default();
    gchar* original = nullptr;
    g_object_get(settings, "gtk-font-name", &original, nullptr);
    for (const char* font : {"", "Sans 16"}) {
        const std::string name = std::string(*font ? "large_font" : "default_font") + suffix;
        if (*font) g_object_set(settings, "gtk-font-name", font, nullptr);
        int shown = 0;
        runSaver({"vaultmere", "/c"}, [&](GtkDialogWindow& view) {
            if (++shown == 1) {
                expectCleanLayout(view, "configuration, " + name);
                saveScreenshot(view, "configuration_" + name);
                click(view.widget(configid::kAbout));
            } else {
                expectCleanLayout(view, "about, " + name);
                saveScreenshot(view, "about_" + name);
                // Enter closes the About box; once it is gone, Esc closes the dialog under it.
                GtkWindow* parent = gtk_window_get_transient_for(view.window());
                ASSERT_NE(parent, nullptr);
                g_signal_connect_swapped(view.window(), "destroy",
                                         G_CALLBACK(+[](GtkWindow* dialog) { g_idle_add(escapeLater, dialog); }),
                                         parent);
                press(view, XK_Return);
            }
        });
        EXPECT_EQ(shown, 2) << name;
    }
    g_object_set(settings, "gtk-font-name", original, nullptr);
    g_free(original);
}

}  // namespace
}  // namespace vm
