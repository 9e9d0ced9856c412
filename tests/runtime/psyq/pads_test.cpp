// The pad library: receive-buffer bytes from the host state, the poll and the fresh flag.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "runtime/psyq/pads.h"
#include "runtime/psyq/vsync.h"

namespace { namespace QLM_UNIT {

using bytes4 = std::array<uint8_t, 4>;

// Copies the first four bytes so that a whole buffer head compares, and prints on failure, as one
// value; b must hold at least four bytes.
bytes4 head(const uint8_t* b) { return {b[0], b[1], b[2], b[3]}; }

// The pad library keeps the buffers a test gives it, which live on the test's stack: it lets
// go of them when the test ends.
class Pads : public ::testing::Test {
protected:
    void TearDown() override { psyq_pad_reset(); }
};

// Buttons arrive active low, low byte first: 0x1080 splits into 0x80 and 0x10, which invert to
// 0x7F and 0xEF. An absent port reads 0xFF, 0x00, 0xFF, 0xFF whatever its buttons are.
TEST_F(Pads, BuffersFollowTheHostStateOfEachPort) {
    struct row {
        const char* shows;
        int port;
        int connected;
        uint16_t buttons;
        bytes4 expected;
    } rows[] = {
        {"no buttons", 0, 1, 0x0000, {0x00, 0x41, 0xFF, 0xFF}},
        {"low byte first, inverted", 0, 1, 0x1080, {0x00, 0x41, 0x7F, 0xEF}},
        {"everything pressed", 1, 1, 0xFFFF, {0x00, 0x41, 0x00, 0x00}},
        {"absent port ignores its buttons", 1, 0, 0x1234, {0xFF, 0x00, 0xFF, 0xFF}},
        {"port 0 can be pulled out too", 0, 0, 0x0000, {0xFF, 0x00, 0xFF, 0xFF}},
    };
    for (const auto& r : rows) {
        // Host state outlives a row, so each one starts again from power-on.
        psyq_pad_reset();
        uint8_t buffers[2][34] = {};
        // A marker just past the four bytes the library fills; a longer write would overwrite it.
        buffers[r.port][4] = 0x5A;
        PadInitDirect(buffers[0], buffers[1]);
        PadStartCom();
        pad_set_host_state(r.port, r.connected, r.buttons);
        // Once communication has started, a host change waits for the vsync, so the buffer is read
        // only after this tick.
        vsync_tick();
        EXPECT_EQ(head(buffers[r.port]), r.expected) << r.shows;
        EXPECT_EQ(buffers[r.port][4], 0x5A) << r.shows << ": only four bytes are written";
        // The host side keeps the buttons as they were set, not inverted, even for an absent port:
        // 0x1234 reads back as 0x1234.
        EXPECT_EQ(pad_host_buttons(r.port), r.buttons) << r.shows;
        EXPECT_EQ(pad_host_connected(r.port), r.connected) << r.shows;
    }
}

TEST_F(Pads, PowerOnHasPort0ConnectedAndPort1Absent) {
    psyq_pad_reset();
    uint8_t a[4] = {}, b[4] = {};
    PadInitDirect(a, b);
    EXPECT_EQ(head(a), (bytes4{0x00, 0x41, 0xFF, 0xFF}));
    EXPECT_EQ(head(b), (bytes4{0xFF, 0x00, 0xFF, 0xFF}));
    // The port sits in the high nibble here: 0x00 asks about port 0, 0x10 about port 1.
    EXPECT_EQ(pad_get_state(0x00), 6);
    EXPECT_EQ(pad_get_state(0x10), 0);
    EXPECT_EQ(pad_info_mode(0x00, 2, 0), 4);
    EXPECT_EQ(pad_info_mode(0x00, 1, 0), 0);
    EXPECT_EQ(pad_info_mode(0x10, 2, 0), 0);
}

TEST_F(Pads, HostChangesReachTheBufferAtOnceBeforeStartAndAtTheNextVsyncAfter) {
    psyq_pad_reset();
    uint8_t a[4] = {}, b[4] = {};
    PadInitDirect(a, b);
    pad_set_host_state(1, 1, 0x0001);
    EXPECT_EQ(head(b), (bytes4{0x00, 0x41, 0xFE, 0xFF})) << "before PadStartCom";
    PadStartCom();
    // A different button from the one before, so the old 0xFE and the new 0xFD tell whether the
    // poll has happened.
    pad_set_host_state(1, 1, 0x0002);
    EXPECT_EQ(head(b), (bytes4{0x00, 0x41, 0xFE, 0xFF})) << "not before the next vsync";
    vsync_tick();
    EXPECT_EQ(head(b), (bytes4{0x00, 0x41, 0xFD, 0xFF}));
    PadStopCom();
    pad_set_host_state(1, 1, 0x0004);
    vsync_tick();
    EXPECT_EQ(head(b), (bytes4{0x00, 0x41, 0xFB, 0xFF})) << "stopped: a host change fills at once again";
}

TEST_F(Pads, FreshIsAnsweredOnceAfterEachPoll) {
    psyq_pad_reset();
    uint8_t a[4] = {}, b[4] = {};
    PadInitDirect(a, b);
    vsync_tick();
    EXPECT_EQ(pad_take_fresh(), 0) << "before PadStartCom";
    EXPECT_EQ(PadStartCom(), 0);
    vsync_tick();
    EXPECT_EQ(pad_take_fresh(), 1);
    // Taking the flag clears it, so a second take without a vsync between them gets 0.
    EXPECT_EQ(pad_take_fresh(), 0);
    vsync_tick();
    EXPECT_EQ(pad_take_fresh(), 1);
}

TEST_F(Pads, PortsBeyondTwoChangeNothing) {
    psyq_pad_reset();
    pad_set_host_state(2, 1, 0xFFFF);
    pad_set_host_state(-1, 1, 0xFFFF);
    // Port 1 is read too, so a write to port 2 or -1 that landed on a real port would show. Port 0
    // is connected from power-on, hence port == 0.
    for (int port : {-1, 0, 1, 2}) {
        EXPECT_EQ(pad_host_buttons(port), 0) << port;
        EXPECT_EQ(pad_host_connected(port), port == 0) << port;
    }
}

TEST_F(Pads, ResetDropsBuffersAndStopsCommunication) {
    uint8_t a[4] = {}, b[4] = {};
    PadInitDirect(a, b);
    PadStartCom();
    // Port 1 is absent with no buttons at power-on, so these values make the reset visible.
    pad_set_host_state(1, 1, 0x00FF);
    psyq_pad_reset();
    EXPECT_EQ(psyq_pads.buffer[0], nullptr);
    EXPECT_EQ(psyq_pads.started, 0);
    EXPECT_EQ(pad_host_connected(1), 0);
    EXPECT_EQ(pad_host_buttons(1), 0);
}

}} // namespace
