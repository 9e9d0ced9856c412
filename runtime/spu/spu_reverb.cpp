// The SPU's reverb: the core runs on every second frame (22.05 kHz) on the work area from
// `rev.base` x 8 to the end of sound RAM; a 39-tap half-band filter resamples around it.
#include "runtime/spu/spu_reverb.h"

#include <cstring>

#include "runtime/spu/spu_core.h"
#include "runtime/spu/spu_tables.h"

namespace {

// The reverb set's registers, in order from offset 0x1C0.
enum : uint32_t {
    D_APF1, D_APF2, V_IIR, V_COMB1, V_COMB2, V_COMB3, V_COMB4, V_WALL, V_APF1, V_APF2,
    M_LSAME, M_RSAME, M_LCOMB1, M_RCOMB1, M_LCOMB2, M_RCOMB2, D_LSAME, D_RSAME, M_LDIFF, M_RDIFF,
    M_LCOMB3, M_RCOMB3, M_LCOMB4, M_RCOMB4, D_LDIFF, D_RDIFF, M_LAPF1, M_RAPF1, M_LAPF2, M_RAPF2,
    V_LIN, V_RIN,
};

// The register names of one side; the right side's are the left's + 1.
struct reverb_side {
    // All members but vout are indexes into the reverb set, read through factor or offset; vout is
    // a byte offset among the SPU registers and is halved to index regs.
    uint32_t same, comb1, comb2, d_same, diff, comb3, comb4, d_other_diff, apf1, apf2, vin, vout;
};

// Initialised by position, so the order must follow reverb_side. D_RDIFF is deliberate: each
// side's DIFF stage reflects from the other side's delay, which crosses the channels.
constexpr reverb_side left_side = {M_LSAME, M_LCOMB1, M_LCOMB2, D_LSAME, M_LDIFF, M_LCOMB3,
                                   M_LCOMB4, D_RDIFF, M_LAPF1, M_LAPF2, V_LIN, SPU_RVOL_L};
constexpr reverb_side right_side = {M_RSAME, M_RCOMB1, M_RCOMB2, D_RSAME, M_RDIFF, M_RCOMB3,
                                    M_RCOMB4, D_LDIFF, M_RAPF1, M_RAPF2, V_RIN, SPU_RVOL_R};

int32_t clamp16(int32_t v) { return v < -32768 ? -32768 : (v > 32767 ? 32767 : v); }

// Signed 1.15 fixed point: 0x4000 is 0.5 and 0x8000 is -1, once the product is shifted right by
// 15.
int32_t factor(uint32_t r) { return (int16_t)spu_core.regs[(SPU_REVERB_SET >> 1) + r]; }
int32_t offset(uint32_t r) { return (int32_t)spu_core.regs[(SPU_REVERB_SET >> 1) + r] * 8; }

int32_t load(int32_t byte_offset) {
    int32_t a = spu_reverb_address(byte_offset);
    return (int16_t)(uint16_t)(spu_core.ram[a] | spu_core.ram[a + 1] << 8);
}

void store(int32_t byte_offset, int32_t value) {
    int32_t a = spu_reverb_address(byte_offset);
    spu_core.ram[a] = (uint8_t)value;
    spu_core.ram[a + 1] = (uint8_t)((uint32_t)value >> 8);
}

// The IIR stage that SAME and DIFF share: leaky integration of input plus wall reflection.
void reflect(int32_t in, int32_t vin, int32_t m, int32_t d) {
    // The address moves 2 bytes per core frame, so what was stored at m last time is now at m - 2.
    int32_t previous = load(m - 2);
    int32_t target = clamp16(((in * vin) >> 15) + ((factor(V_WALL) * load(d)) >> 15));
    // Moves the stored value part of the way to the target: previous 1000, target 3000 and V_IIR
    // 0x4000 store 2000.
    store(m, clamp16(previous + ((factor(V_IIR) * clamp16(target - previous)) >> 15)));
}

int32_t reverb_core(const reverb_side& x, int32_t in, bool write) {
    int32_t vin = factor(x.vin);
    if (write) reflect(in, vin, offset(x.same), offset(x.d_same));
    // Read between the two reflect calls; where offsets coincide, moving it changes which value
    // the tap sees.
    int32_t c1 = (factor(V_COMB1) * load(offset(x.comb1))) >> 15;
    if (write) reflect(in, vin, offset(x.diff), offset(x.d_other_diff));
    int32_t acc = clamp16(c1 + ((factor(V_COMB2) * load(offset(x.comb2))) >> 15) +
                          ((factor(V_COMB3) * load(offset(x.comb3))) >> 15) +
                          ((factor(V_COMB4) * load(offset(x.comb4))) >> 15));
    // Both delayed samples are read before either all-pass store, as a zero D_APF1 would make p1
    // share the address of the first store.
    int32_t p1 = load(offset(x.apf1) - offset(D_APF1));
    int32_t p2 = load(offset(x.apf2) - offset(D_APF2));
    // With acc 1000, p1 400 and V_APF1 0x4000, a1 is 800 and the stage passes on 400 + 400 = 800.
    int32_t a1 = clamp16(acc - ((factor(V_APF1) * p1) >> 15));
    if (write) store(offset(x.apf1), a1);
    int32_t a2 = clamp16(clamp16(p1 + ((factor(V_APF1) * a1) >> 15)) - ((factor(V_APF2) * p2) >> 15));
    if (write) store(offset(x.apf2), a2);
    int32_t result = (clamp16(p2 + ((factor(V_APF2) * a2) >> 15)) * (int16_t)spu_core.regs[x.vout >> 1]) >> 15;
    // Only -32768 times -32768 leaves the 16-bit range, giving 32768, so a lower clamp is not
    // needed.
    return result > 0x7FFF ? 0x7FFF : result;
}

// Runs from the oldest sample to the newest. The second copy that put writes 39 entries higher
// lets it read straight on without wrapping: the highest index is 38 + 1 + 38 = 77.
int32_t fir(const int16_t* ring) {
    int32_t sum = 0;
    for (uint32_t k = 0; k < SPU_REVERB_TAPS; k++) sum += spu_reverb_filter[k] * ring[spu_core.ring_index + 1 + k];
    return sum;
}

// At most 0xFFFF * 8 = 0x7FFF8, which leaves an area of at least 8 bytes, so the modulo in
// spu_reverb_address never divides by zero.
int32_t work_area_start() { return (int32_t)spu_core.regs[SPU_REV_BASE >> 1] * 8; }

// The core has run for a 22.05 kHz frame.
void advance_address() {
    // Past 0x7FFFE the mask gives 0, which the next line lifts to the start of the work area.
    spu_core.reverb_address = (spu_core.reverb_address + 2) & 0x7FFFE;
    if (spu_core.reverb_address < work_area_start()) spu_core.reverb_address = work_area_start();
}

bool all_zero(const void* bytes, size_t size) {
    const uint8_t* b = (const uint8_t*)bytes;
    uint64_t any = 0;
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t word;
        memcpy(&word, b + i, 8);
        any |= word;
        // Tested once per 1024 bytes, to leave early without a branch on every word.
        if ((i & 0x3FF) == 0 && any) return false;
    }
    for (; i < size; i++) any |= b[i];
    return any == 0;
}

void put(int16_t* ring, int32_t value) {
    ring[spu_core.ring_index] = (int16_t)value;
    ring[spu_core.ring_index + SPU_REVERB_TAPS] = (int16_t)value;
}

} // namespace

int32_t spu_reverb_address(int32_t byte_offset) {
    int32_t base = work_area_start();
    int32_t size = (int32_t)SPU_RAM_SIZE - base;
    // The remainder keeps its sign: with base and current address 0x70000, offset -2 gives -2,
    // then 0xFFFE, hence address 0x7FFFE.
    int32_t within = (spu_core.reverb_address - base + byte_offset) % size;
    if (within < 0) within += size;
    return (base + within) & 0x7FFFE;
}

void spu_reverb_resample(int32_t in_left, int32_t in_right, int32_t* up_left, int32_t* up_right) {
    // All four rings share this index, so each must get a value on every frame, even if it is
    // zero.
    spu_core.ring_index = (spu_core.ring_index + 1) % (int32_t)SPU_REVERB_TAPS;
    put(spu_core.reverb_in_left, clamp16(in_left));
    put(spu_core.reverb_in_right, clamp16(in_right));
    if (spu_core.frames_mixed & 1) {
        // Zeros between the core's samples bring the output back to 44.1 kHz; fir then smooths
        // them.
        put(spu_core.reverb_out_left, 0);
        put(spu_core.reverb_out_right, 0);
    } else {
        // This bit gates just the stores into the work area; with it clear the core still reads
        // the area and gives output.
        bool write = spu_core.regs[SPU_SPUCNT >> 1] & 0x80;
        int32_t left = clamp16(fir(spu_core.reverb_in_left) >> 15);
        int32_t right = clamp16(fir(spu_core.reverb_in_right) >> 15);
        put(spu_core.reverb_out_left, reverb_core(left_side, left, write));
        put(spu_core.reverb_out_right, reverb_core(right_side, right, write));
        // Moved after both sides have run, since they must work from the same address.
        advance_address();
    }
    *up_left = fir(spu_core.reverb_out_left);
    *up_right = fir(spu_core.reverb_out_right);
}

bool spu_reverb_silent() {
    // The short rings come first, so a nonzero one spares the scan of the work area.
    return all_zero(spu_core.reverb_in_left, sizeof spu_core.reverb_in_left) &&
           all_zero(spu_core.reverb_in_right, sizeof spu_core.reverb_in_right) &&
           all_zero(spu_core.reverb_out_left, sizeof spu_core.reverb_out_left) &&
           all_zero(spu_core.reverb_out_right, sizeof spu_core.reverb_out_right) &&
           all_zero(spu_core.ram + work_area_start(), SPU_RAM_SIZE - (uint32_t)work_area_start());
}

// Must be called before frames_mixed is advanced, as its parity picks the core frames: from 5,
// three frames (5, 6, 7) move the address once.
void spu_reverb_idle(int32_t frames) {
    spu_core.ring_index = (int32_t)((spu_core.ring_index + (int64_t)frames) % SPU_REVERB_TAPS);
    // The core runs on the even frames.
    for (int64_t f = spu_core.frames_mixed; f < spu_core.frames_mixed + frames; f++)
        if (!(f & 1)) advance_address();
}
