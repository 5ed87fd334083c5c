// Mode lists, the mode and multisample choice, the dialog's two combo boxes (through a recording
// fake dialog host) and the error table.

#include <gtest/gtest.h>

#include <map>

#include "gfx/device_enumerator.h"
#include "platform/os/fake/fake_platform.h"

namespace vm::gfx {
namespace {

using d3d::Format;

// Records what the enumerator writes into the dialog. Items and selection are kept per control id,
// so each combo box can be read back after fillModeControls.
struct FakeDialog final : ModeControls {
    struct Item {
        std::string text;
        // -99 matches no list position, so an item whose data the enumerator never set fails the
        // data checks in the tests.
        long data = -99;
    };
    std::map<int, std::vector<Item>> items;
    std::map<int, int> selected;
    void resetContent(int control) override {
        items[control].clear();
        // Resetting a control drops its selection as well as its items, so a refill starts from an
        // empty list.
        selected.erase(control);
    }
    int addString(int control, const std::string& text) override {
        items[control].push_back({text});
        // Returns the zero-based position of the new item, for example 0 for the first string
        // added after a reset. The enumerator receives the item numbers it later passes to
        // setItemData from here.
        return static_cast<int>(items[control].size()) - 1;
    }
    void setItemData(int control, int item, long data) override {
        // at() throws std::out_of_range for an item number that addString never returned, so a bad
        // index fails the test instead of writing past the list.
        items[control].at(static_cast<std::size_t>(item)).data = data;
    }
    void setCurSel(int control, int item) override { selected[control] = item; }
};

// Stands in for the text lookup. "none" maps to itself and every other key maps to "samples",
// which gives the "2 samples" and "4 samples" texts expected in the multisample test.
std::string english(std::string_view key) { return key == "none" ? "none" : "samples"; }

// Members are built in declaration order, so the fake platform exists before it is installed, and
// it is installed before the enumerator is built. Destruction runs in reverse order.
struct EnumeratorTest : ::testing::Test {
    os::FakePlatform fake;
    os::ScopedPlatform installed{fake};
    DeviceEnumerator e;

    // One adapter with the given modes; desktop 1024 x 768.
    std::int32_t initWith(std::vector<d3d::DisplayMode> modes, std::uint32_t multisampleMask = 0) {
        d3d::ObjectOptions o;
        // The desktop mode is given apart from the list of modes the display offers.
        o.displays.push_back({"DISPLAY1", std::move(modes), {1024, 768, 60, Format::X8R8G8B8}});
        o.multisampleMask = multisampleMask;
        auto direct3d = d3d::Direct3D::Create(d3d::kSdkVersion, o);
        // 1 is the value OPEN_OR_SKIP reads as no reachable GL. In every other case, enumerate's
        // own result is passed through unchanged.
        if (!direct3d) return 1;
        return e.enumerate(std::move(direct3d));
    }
};

// The do/while(0) makes the macro a single statement. GTEST_SKIP returns from the function it is
// in, so the macro is used directly in test bodies.
#define OPEN_OR_SKIP(expr)                                                                                             \
    do {                                                                                                               \
        if ((expr) == 1) GTEST_SKIP() << "no OpenGL implementation reachable (needs Mesa's EGL surfaceless platform)"; \
    } while (0)

TEST_F(EnumeratorTest, ModeListIsFilteredSortedAndDeduplicated) {
    // 320 x 240 and 640 x 350 are absent from the expected list, and the 75 Hz 1024 x 768 entry
    // adds no item of its own, so seven modes give four items.
    OPEN_OR_SKIP(initWith({{1024, 768, 60, Format::X8R8G8B8},
                           {320, 240, 60, Format::X8R8G8B8},
                           {640, 350, 60, Format::R5G6B5},
                           {1024, 768, 75, Format::X8R8G8B8},  // another refresh rate: same mode
                           {800, 600, 60, Format::R5G6B5},
                           {1024, 768, 60, Format::R5G6B5},
                           {640, 480, 60, Format::X8R8G8B8}}));
    FakeDialog dialog;
    e.fillModeControls(dialog, english);
    std::vector<std::string> texts;
    for (const auto& item : dialog.items[kModeCombo]) texts.push_back(item.text);
    // Sizes ascend. At 1024 x 768 the 32-bit entry comes before the 16-bit one.
    const std::vector<std::string> expected = {"640 x 480 32 bits", "800 x 600 16 bits", "1024 x 768 32 bits",
                                               "1024 x 768 16 bits"};
    EXPECT_EQ(texts, expected);
    // Each mode item carries its own list position as its data, 0 to 3 here.
    for (std::size_t p = 0; p < dialog.items[kModeCombo].size(); ++p)
        EXPECT_EQ(dialog.items[kModeCombo][p].data, static_cast<long>(p));
    EXPECT_EQ(dialog.selected[kModeCombo], 0) << "a fresh start chooses the smallest mode";
    EXPECT_EQ(e.selection().width, 640u);
    EXPECT_EQ(e.selection().height, 480u);
    // The test expects D24S8 as the depth format for the chosen 32-bit 640 x 480 mode.
    EXPECT_EQ(e.selection().depthFormat, Format::D24S8);
}

TEST_F(EnumeratorTest, SelectModeCases) {
    struct Case {
        const char* name;
        std::uint32_t width, height, bits;
        std::int32_t fsaa;
        std::uint32_t expectWidth;
        Format expectFormat;
        std::uint32_t expectMultisample;
    };
    // The cases run in order on one enumerator. The third case expects R5G6B5 only because the
    // second case left 1024 x 768 at 16 bits selected, and the unlisted 1600 x 1200 request
    // changes nothing.
    const Case cases[] = {
        {"32 bits at 1024x768", 1024, 768, 32, 0, 1024, Format::X8R8G8B8, 0},
        {"16 bits at 1024x768", 1024, 768, 16, 0, 1024, Format::R5G6B5, 0},
        {"unknown size keeps the previous mode", 1600, 1200, 32, 0, 1024, Format::R5G6B5, 0},
        {"FSAA 1 never matches", 1024, 768, 16, 1, 1024, Format::R5G6B5, 0},
    };
    OPEN_OR_SKIP(initWith(
        {{1024, 768, 60, Format::R5G6B5}, {1024, 768, 60, Format::X8R8G8B8}, {640, 480, 60, Format::X8R8G8B8}}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each call starts from the selection the previous case left.
        e.selectMode(c.width, c.height, c.bits, c.fsaa);
        EXPECT_EQ(e.selection().width, c.expectWidth);
        EXPECT_EQ(e.selection().format, c.expectFormat);
        EXPECT_EQ(e.selection().multisampleType, c.expectMultisample);
    }
}

// multisampleSupported is read by list entry: 0 for no multisampling, 1 for 2 samples and 3 for 4
// samples, as the expected texts below pair them.
TEST_F(EnumeratorTest, MultisampleItemsCarryTheirListNumber) {
    // Types 2 and 4 allowed by the injected mask; what GL offers may narrow that further.
    OPEN_OR_SKIP(initWith({{640, 480, 60, Format::X8R8G8B8}}, (1u << 2) | (1u << 4)));
    const DeviceRecord& dev = e.adapter(0).device;
    EXPECT_TRUE(dev.multisampleSupported[0]) << "no multisampling is always offered";
    EXPECT_FALSE(dev.multisampleSupported[2]) << "type 3 is outside the mask";
    // Asking for 4 samples only when they are offered keeps the expected selection computable. It
    // is then the 4-sample item, and otherwise "none".
    if (dev.multisampleSupported[3]) e.selectMode(640, 480, 32, 4);
    FakeDialog dialog;
    e.fillModeControls(dialog, english);
    const auto& items = dialog.items[kMultisampleCombo];
    std::vector<std::string> expectedTexts = {"none"};
    if (dev.multisampleSupported[1]) expectedTexts.push_back("2 samples");
    if (dev.multisampleSupported[3]) expectedTexts.push_back("4 samples");
    ASSERT_EQ(items.size(), expectedTexts.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].text, expectedTexts[i]);
        EXPECT_EQ(items[i].data, static_cast<long>(i)) << "item data is the list number, not the type";
    }
    // When 4 samples are offered they are the last item, so the selection is size - 1. Otherwise
    // the fresh choice stays on item 0, "none".
    const int chosen = dev.multisampleSupported[3] ? static_cast<int>(items.size()) - 1 : 0;
    EXPECT_EQ(dialog.selected[kMultisampleCombo], chosen);
}

TEST_F(EnumeratorTest, NoUsableModeFailsWithTheCompatibleDevicesBox) {
    // Both modes are among those the first test shows are left out of the list, so no mode is
    // usable.
    const std::int32_t r = initWith({{320, 240, 60, Format::X8R8G8B8}, {640, 350, 60, Format::R5G6B5}});
    // The skip check comes before the assertions, because 1 means no Direct3D object was made and
    // there is nothing to check.
    OPEN_OR_SKIP(r);
    EXPECT_EQ(r, kErrNoCompatibleDevices);
    EXPECT_EQ(e.direct3d(), nullptr) << "the object is released after a failed enumeration";
    // Exactly one message box is expected: the error shown by the failed enumeration.
    ASSERT_EQ(fake.boxes.size(), 1u);
    EXPECT_EQ(fake.boxes[0].text, "Could not find any compatible Direct3D\ndevices.");
    EXPECT_EQ(fake.boxes[0].caption, "Error!");
    EXPECT_EQ(fake.boxes[0].icon, os::MessageBoxIcon::Error);
}

TEST(ErrorTable, MessagesAndBitsOf) {
    struct Case {
        std::uint32_t code;
        const char* text;
    };
    const Case cases[] = {
        {0x82000001u,
         "Could not initialize Direct3D. You may\nwant to check that the latest version of\n"
         "DirectX is correctly installed on your\nsystem."},
        {0x8200000Cu, "Could not reset the Direct3D device."},
        {0x8007000Eu, "Not enough memory."},
        {0x8876017Cu, "Not enough video memory."},
        {0x80004005u, "Generic application error."},
    };
    // Every code here has its high bit set, so the cast gives a negative int32 with the same bits,
    // which is the form errorMessage takes.
    for (const Case& c : cases) EXPECT_EQ(errorMessage(static_cast<std::int32_t>(c.code)), c.text);
    // The X8 padding byte counts like an alpha byte, so both 8-bit-per-channel formats with a
    // fourth byte report 32.
    EXPECT_EQ(bitsOf(Format::A8R8G8B8), 32u);
    EXPECT_EQ(bitsOf(Format::X8R8G8B8), 32u);
    EXPECT_EQ(bitsOf(Format::R5G6B5), 16u);
    EXPECT_EQ(bitsOf(Format::R8G8B8), 16u);
}

// Uses no fixture. It installs its own fake platform before building the enumerator and needs no
// GL, since nothing is enumerated.
TEST(ErrorBox, ShowErrorReturnsTheCodeAndShowsOneBox) {
    os::FakePlatform fake;
    os::ScopedPlatform installed{fake};
    DeviceEnumerator e;
    // showError hands back the code it was given, so a caller can return its result directly.
    EXPECT_EQ(e.showError(kErrNoDirect3D), kErrNoDirect3D);
    ASSERT_EQ(fake.boxes.size(), 1u);
    // With no window, the box has no owner.
    EXPECT_EQ(fake.boxes[0].owner, os::WindowHandle::None);
}

}  // namespace
}  // namespace vm::gfx
