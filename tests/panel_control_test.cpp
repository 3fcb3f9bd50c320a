#include "app/panel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

#include "platform/messages.h"

namespace ostrevan {
namespace {

class PanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        panel = std::make_unique<ControlPanel>();
        initControlPanel(*panel);
    }
    std::uint8_t state(ButtonId id) const { return buttonState(*panel, id); }
    PanelButton& button(ButtonId id) { return panelButton(*panel, id); }
    std::uint32_t pixel(int x, int y) const { return panel->bitmap[y * kControlPanelWidth + x]; }
    // Every state, so a test can tell that only one button moved.
    std::string allStates() const {
        std::string s;
        for (int i = 0; i < kButtonCount; ++i) s += std::to_string(panel->buttons[i].state) + ",";
        return s;
    }

    std::unique_ptr<ControlPanel> panel;
    DrawTarget target;
};

TEST_F(PanelTest, TableIsWellFormedWithItsStartStates) {
    for (int i = 0; i < kButtonCount; ++i) {
        const PanelButton& b = panel->buttons[i];
        SCOPED_TRACE(b.label);
        EXPECT_EQ(b.id, i + 1);
        EXPECT_EQ(b.pressed, 0);
        EXPECT_EQ(std::strlen(b.label), 10u);
        EXPECT_LT(b.state, b.stateCount);
        EXPECT_LT(b.x0, b.x1);
        EXPECT_LT(b.y0, b.y1);
        if (b.stateLabels != nullptr) {
            for (int s = 0; s < b.stateCount; ++s) EXPECT_EQ(std::strlen(b.stateLabels[s]), 4u);
        }
    }
    EXPECT_EQ(panel->buttons[kButtonCount].pressed, kButtonTableEnd);
    EXPECT_EQ(panel->pendingCommand, 0);

    struct Start {
        ButtonId id;
        const char* label;
        const char* shown;  // the start state's label, nullptr for none
    };
    const Start starts[] = {
        {ButtonId::Rotary, "rotary    ", "y   "},
        {ButtonId::MotionBlur, "mot. blur ", "off "},
        {ButtonId::RunStop, "run / stop", "run "},
        {ButtonId::CurrentObject, "cur object", "file"},
        {ButtonId::SetTextureArea, "set t.area", "off "},
        {ButtonId::ApproximationTolerance, "set ap tol", "2   "},
        {ButtonId::BezierDerivatives, "b. derives", "off "},
        {ButtonId::DisplacementScope, "t&d wh|pos", "whol"},
        {ButtonId::Speed, "speed     ", "idle"},
        {ButtonId::DrawModel, "dr. model ", nullptr},
    };
    for (const Start& s : starts) {
        const PanelButton& b = button(s.id);
        EXPECT_STREQ(b.label, s.label);
        if (s.shown == nullptr) {
            EXPECT_EQ(stateLabel(b), nullptr) << s.label;
        } else {
            EXPECT_STREQ(stateLabel(b), s.shown) << s.label;
        }
    }
    EXPECT_EQ(state(ButtonId::DrawModel), 15);
    EXPECT_EQ(button(ButtonId::RandomShadow).stateCount, 255);
    EXPECT_EQ(button(ButtonId::Speed).x0, 258);
}

TEST_F(PanelTest, KeysStepTheFirstButtonThatListsThem) {
    struct Case {
        std::uint16_t key;
        ButtonId id;
        std::uint8_t after;
    };
    const Case cases[] = {
        {'F', ButtonId::DisplacementFactor, 1},  // never "t&d wh|pos", which also lists 'F'
        {static_cast<std::uint16_t>(vk::F1 + 2), ButtonId::ZoomIn, 1},  // F3
        {vk::Add, ButtonId::ZoomIn, 1},
        {vk::Subtract, ButtonId::ZoomOut, 1},
        {vk::F12, ButtonId::Rotary, 1},
        {vk::F1, ButtonId::MotionBlur, 0},  // "off" wraps to "on"
        {static_cast<std::uint16_t>(vk::F1 + 1), ButtonId::CurrentObject, 1},  // F2
        {static_cast<std::uint16_t>(vk::F1 + 10), ButtonId::RunStop, 0},       // F11
        {vk::Tab, ButtonId::RandomLight, 1},
        {'A', ButtonId::ApproximationTolerance, 2},
        {'G', ButtonId::Speed, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        SetUp();
        const int index = static_cast<int>(c.id) - 1;
        ASSERT_TRUE(keyToButton(*panel, target, c.key));
        // Only this one button moved, and its id is pending.
        std::string after;
        for (int i = 0; i < kButtonCount; ++i) {
            after += std::to_string(i == index ? c.after : panel->buttons[i].state) + ",";
        }
        EXPECT_EQ(allStates(), after);
        EXPECT_EQ(state(c.id), c.after);
        EXPECT_EQ(panel->pendingCommand, static_cast<std::uint16_t>(c.id));
        // The bitmap was redrawn: the panel's outlines are there.
        EXPECT_EQ(pixel(2, 2), kGreen);
        EXPECT_EQ(target.buffer, panel->bitmap);
    }
}

TEST_F(PanelTest, KeysWithoutAButtonChangeNothing) {
    const std::string before = allStates();
    for (std::uint16_t key : {std::uint16_t{'Z'}, std::uint16_t{'X'}, std::uint16_t{vk::Escape},
                              std::uint16_t{0}}) {
        EXPECT_FALSE(keyToButton(*panel, target, key)) << key;
    }
    EXPECT_EQ(allStates(), before);
    EXPECT_EQ(panel->pendingCommand, 0);
    EXPECT_EQ(pixel(2, 2), 0u);  // not redrawn
}

TEST_F(PanelTest, SixteenSpacesBringTheShadingModelBackToFifteen) {
    ASSERT_TRUE(keyToButton(*panel, target, vk::Space));
    EXPECT_EQ(state(ButtonId::DrawModel), 0);
    for (int i = 2; i <= 16; ++i) keyToButton(*panel, target, vk::Space);
    EXPECT_EQ(state(ButtonId::DrawModel), 15);
    EXPECT_EQ(panel->pendingCommand, static_cast<std::uint16_t>(ButtonId::DrawModel));
}

TEST_F(PanelTest, ReleaseOnAnotherButtonActivatesNothingAndKeepsThePress) {
    ASSERT_TRUE(pressPanelButton(*panel, target, 40, 50));  // "zoom in"
    EXPECT_EQ(button(ButtonId::ZoomIn).pressed, 1);
    releasePanelButton(*panel, 40, 70);  // over "zoom out"
    EXPECT_EQ(panel->pendingCommand, 0);
    EXPECT_EQ(state(ButtonId::ZoomIn), 0);
    EXPECT_EQ(state(ButtonId::ZoomOut), 0);
    EXPECT_EQ(button(ButtonId::ZoomIn).pressed, 1);

    // A later press in a gap and a release over "zoom in" activates it.
    EXPECT_FALSE(pressPanelButton(*panel, target, 40, 21));
    releasePanelButton(*panel, 85, 42);
    EXPECT_EQ(panel->pendingCommand, static_cast<std::uint16_t>(ButtonId::ZoomIn));
    EXPECT_EQ(state(ButtonId::ZoomIn), 1);
    EXPECT_EQ(button(ButtonId::ZoomIn).pressed, 0);
}

TEST_F(PanelTest, GapsAndStateLabelsActivateNothing) {
    const std::string before = allStates();
    // Between two buttons, right of a rectangle on its state label, below the last row, and
    // left of the panel (a negative panel x).
    const int points[][2] = {{40, 21}, {86, 10}, {100, 10}, {220, 150}, {300, 100}, {40, 245},
                             {-1, 10}};
    for (const auto& p : points) {
        const auto px = static_cast<std::int16_t>(p[0]), py = static_cast<std::int16_t>(p[1]);
        EXPECT_FALSE(pressPanelButton(*panel, target, px, py)) << p[0] << "," << p[1];
        releasePanelButton(*panel, px, py);
    }
    for (int i = 0; i < kButtonCount; ++i) EXPECT_EQ(panel->buttons[i].pressed, 0);
    EXPECT_EQ(allStates(), before);
    EXPECT_EQ(panel->pendingCommand, 0);
}

TEST_F(PanelTest, ClicksStepEvenButtonsWithoutStateLabels) {
    const int expected[] = {1, 0, 1};
    for (int want : expected) {
        ASSERT_TRUE(pressPanelButton(*panel, target, 2, 182));  // "save obj.", its corner
        releasePanelButton(*panel, 85, 200);                    // the opposite corner
        EXPECT_EQ(state(ButtonId::SaveObject), want);
        EXPECT_EQ(panel->pendingCommand, static_cast<std::uint16_t>(ButtonId::SaveObject));
        panel->pendingCommand = 0;
    }
    // A release without a press does nothing.
    releasePanelButton(*panel, 40, 190);
    EXPECT_EQ(state(ButtonId::SaveObject), 1);
    EXPECT_EQ(panel->pendingCommand, 0);
}

TEST_F(PanelTest, PressDrawsAnInsetOutline) {
    drawControlPanel(*panel, target);
    ASSERT_TRUE(pressPanelButton(*panel, target, 300, 10));  // "speed": 258, 2 .. 340, 20
    for (int x = 260; x <= 338; ++x) {
        EXPECT_EQ(pixel(x, 18), kGreen) << x;  // the inset bottom edge, below the label
    }
    for (int y = 4; y <= 18; ++y) EXPECT_EQ(pixel(338, y), kGreen) << y;
    EXPECT_EQ(pixel(259, 19), 0u);  // between the two outlines
    EXPECT_EQ(pixel(339, 19), 0u);
}

// The glyph of 'y' and 'x' in the PC font: rows from the top, bit 7 leftmost, 1 = ink.
constexpr std::uint8_t kGlyphY[16] = {0, 0, 0, 0, 0, 0xc6, 0xc6, 0xc6, 0xc6, 0xc6, 0xc6, 0x7e,
                                      0x06, 0x0c, 0xf8, 0};
constexpr std::uint8_t kGlyphX[16] = {0, 0, 0, 0, 0, 0xc3, 0x66, 0x3c, 0x18, 0x3c, 0x66, 0xc3,
                                      0, 0, 0, 0};

TEST_F(PanelTest, RenderShowsOutlinesLabelsAndStates) {
    std::fill(std::begin(panel->bitmap), std::end(panel->bitmap), 0xdeadbeefu);
    drawControlPanel(*panel, target);
    EXPECT_EQ(pixel(399, 249), 0u);
    EXPECT_EQ(pixel(250, 100), 0u);

    // "dr. model": the whole border green, the strip under the label black.
    for (int x = 2; x <= 85; ++x) {
        EXPECT_EQ(pixel(x, 122), kGreen) << x;
        EXPECT_EQ(pixel(x, 140), kGreen) << x;
    }
    for (int y = 122; y <= 140; ++y) {
        EXPECT_EQ(pixel(2, y), kGreen) << y;
        EXPECT_EQ(pixel(85, y), kGreen) << y;
    }
    for (int x = 3; x <= 84; ++x) EXPECT_EQ(pixel(x, 139), 0u) << x;
    // It has no state labels: nothing right of its rectangle.
    for (int y = 122; y <= 140; ++y) {
        for (int x = 86; x < 130; ++x) ASSERT_EQ(pixel(x, y), 0u) << x << "," << y;
    }

    // "rotary" shows "y" with its top-left at (95, 2), then "x" after one key press.
    auto expectStateGlyph = [&](const std::uint8_t (&glyph)[16]) {
        for (int r = 0; r < 16; ++r) {
            for (int c = 0; c < 8; ++c) {
                const bool ink = (glyph[r] >> (7 - c)) & 1;
                ASSERT_EQ(pixel(95 + c, 2 + r), ink ? 0x00ffffffu : 0u) << c << "," << r;
            }
        }
        for (int r = 0; r < 16; ++r) {
            for (int c = 8; c < 32; ++c) ASSERT_EQ(pixel(95 + c, 2 + r), 0u);  // padding spaces
        }
    };
    expectStateGlyph(kGlyphY);
    keyToButton(*panel, target, vk::F12);
    expectStateGlyph(kGlyphX);

    // The label starts at (x0 + 3, y0): some ink of "rotary" in its first cell, none between it
    // and the left edge below the top edge.
    bool ink = false;
    for (int r = 1; r < 16; ++r) {
        for (int c = 0; c < 8; ++c) ink = ink || pixel(5 + c, 2 + r) == 0x00ffffffu;
        EXPECT_EQ(pixel(3, 2 + r), 0u);
        EXPECT_EQ(pixel(4, 2 + r), 0u);
    }
    EXPECT_TRUE(ink);
}

}  // namespace
}  // namespace ostrevan
