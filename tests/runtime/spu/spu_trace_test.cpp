// The SPU trace file: its header, register and transfer lines, the sound library's call
// lines and the closing line.
#include "runtime/spu/spu_trace.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "runtime/core/tick.h"
#include "runtime/psyq/libsnd_seq.h"
#include "runtime/spu/spu_core.h"
#include "support/test_support.h"

namespace { namespace QLM_UNIT {

TEST(SpuTrace, WritesEveryRegisterWriteTransferAndCallLine) {
    std::string path = make_scratch_dir() + "/spu.trace";
    int64_t saved_frames = port_frames;
    port_frames = 5;
    spu_reset();
    ASSERT_TRUE(spu_trace_check(path.c_str()));
    ASSERT_TRUE(spu_trace_open());
    spu_write_register(2 * 16 + SPU_VOICE_PITCH, 0x1000);
    spu_write_register(SPU_MVOL_L, 0x3FFF);
    spu_write_register(SPU_REVERB_SET + 0x3C, 0x8000); // vLIN
    spu_write_register(SPU_XFER_ADDR, 0x0200);
    const uint16_t data[3] = {1, 2, 3};
    spu_write_ram(data, 3);
    snd_log("SsInit()");
    snd_log("libsnd: only for the psyq trace");
    port_frames = 6;
    spu_trace_close();
    spu_write_register(SPU_MVOL_R, 1); // after the close: not traced
    port_frames = saved_frames;

    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "# quilmo spu trace v1\n"
                          "# the PC port (port/), its frame as the tick\n"
                          "5 c24 v02.pitch 1000\n"
                          "5 d80 mvol.l 3fff\n"
                          "5 dfc rev.vLIN 8000\n"
                          "5 da6 xfer.addr 0200\n"
                          "5 dma4 spu=01000 len=6 sha1=5b9ba303e3d8ef9e9d421085303cda49d64c79bf\n"
                          "# 5 call SsInit()\n"
                          "# ticks 6, writes 4, dma blocks 1 (6 bytes)\n");
}

// The trace is written at its path as it goes: a frame's lines are in the file once the next
// frame's first line comes, whatever ends the run after that.
TEST(SpuTrace, AFramesLinesReachTheFileWhenTheNextFrameBegins) {
    const std::string path = make_scratch_dir() + "/spu.trace";
    const std::string header = "# quilmo spu trace v1\n# the PC port (port/), its frame as the tick\n";
    const int64_t saved_frames = port_frames;
    port_frames = 7;
    spu_reset();
    ASSERT_TRUE(spu_trace_check(path.c_str()));
    ASSERT_TRUE(spu_trace_open());
    EXPECT_EQ(read_text(path), header) << "the header at once";
    spu_write_register(SPU_MVOL_L, 1);
    port_frames = 8;
    spu_write_register(SPU_MVOL_R, 2);
    EXPECT_EQ(read_text(path), header + "7 d80 mvol.l 0001\n");
    spu_trace_close();
    port_frames = saved_frames;
}

}} // namespace
