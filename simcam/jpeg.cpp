// Baseline JPEG of our own, so that compressed stills are the same bytes on every machine: the
// encoder writes JFIF with the standard quantisation and Huffman tables (grey, or YCbCr 4:2:0 below
// quality 90 and 4:4:4 from 90 up); the decoder reads any baseline Huffman file with one or three
// components, restart markers and the usual sampling factors, with the common smooth chroma upsampling.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "simcam/pi.h"
#include "simcam/simcam.h"

namespace {

// Markers (the byte after JpegMarkerPrefix) besides start and end of image (simcam.h).
constexpr uint8_t MarkerBaselineFrame = 0xc0;     // SOF0
constexpr uint8_t MarkerExtendedFrame = 0xc1;     // SOF1: Huffman, 8-bit samples decode as baseline
constexpr uint8_t MarkerHuffmanTables = 0xc4;     // DHT
// 0xc4 falls inside this range although it carries Huffman tables: the switch in DecodeJpeg takes
// it by its own case before the default branch tests the range. The two accepted frame types, 0xc0
// and 0xc1, lie just below it.
constexpr uint8_t MarkerOtherFrameFirst = 0xc2;   // SOF2 .. SOF15, DAC: progressive, lossless, arithmetic
constexpr uint8_t MarkerOtherFrameLast = 0xcf;
constexpr uint8_t MarkerRestartFirst = 0xd0;      // RST0 .. RST7
constexpr uint8_t MarkerRestartLast = 0xd7;
constexpr uint8_t MarkerStartOfScan = 0xda;       // SOS
constexpr uint8_t MarkerQuantTables = 0xdb;       // DQT
constexpr uint8_t MarkerRestartInterval = 0xdd;   // DRI

bool IsRestartMarker(uint8_t marker) { return marker >= MarkerRestartFirst && marker <= MarkerRestartLast; }

// Natural (row-major) index of the k-th coefficient in zig-zag order.
constexpr uint8_t ZigZag[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
};

// Both base tables are in natural (row-major) order, the order in which EncodeBlock indexes its
// coefficients. EncodeJpeg reorders them through ZigZag when it writes them to the file. At
// quality 50 ScaleQuant leaves them unchanged.
constexpr uint8_t LuminanceQuant[64] = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99,
};

constexpr uint8_t ChrominanceQuant[64] = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
};

// Standard Huffman tables: code counts per length 1..16, then the symbols.
constexpr uint8_t DcLuminanceBits[16] = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
constexpr uint8_t DcChrominanceBits[16] = {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0};
// DC symbols are bit counts of the difference between neighbouring DC values, 0 to 11. Luminance
// and chrominance share this list; just the code lengths differ.
constexpr uint8_t DcValues[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
// An AC symbol holds the run of zeros before a coefficient in its high four bits and the
// coefficient's bit count in its low four: 0x21 is two zeros, then a one-bit value. 0x00 ends the
// block and 0xf0 stands for sixteen zeros.
constexpr uint8_t AcLuminanceBits[16] = {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d};
constexpr uint8_t AcLuminanceValues[162] = {
    0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07, 0x22, 0x71,
    0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52, 0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72,
    0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37,
    0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59,
    0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83,
    0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3,
    0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3,
    0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2,
    0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa,
};
constexpr uint8_t AcChrominanceBits[16] = {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77};
constexpr uint8_t AcChrominanceValues[162] = {
    0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61, 0x71, 0x13, 0x22,
    0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33, 0x52, 0xf0, 0x15, 0x62, 0x72, 0xd1,
    0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18, 0x19, 0x1a, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x35, 0x36,
    0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58,
    0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a,
    0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a,
    0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba,
    0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda,
    0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa,
};

// Being constexpr, this lets the checks below compare the code counts with the lengths of the
// symbol lists at compile time.
constexpr int CountCodes(const uint8_t (&bits)[16])
{
    int n = 0;
    for (uint8_t b : bits)
        n += b;
    return n;
}
// BuildCode reads as many symbols as the counts add up to, without knowing the length of the list,
// so a count that is off by one would make it read past the array or leave a symbol without a
// code.
static_assert(CountCodes(DcLuminanceBits) == 12 && CountCodes(DcChrominanceBits) == 12, "DC tables");
static_assert(CountCodes(AcLuminanceBits) == 162 && CountCodes(AcChrominanceBits) == 162, "AC tables");

// Cosine basis shared by both directions: Basis[u][x] = C(u) / 2 * cos((2x + 1) u pi / 16).
struct CosineBasis {
    // The first index is the frequency, the second the sample position. The forward transform sums
    // over the second index and the inverse over the first, so one table serves both.
    float m[8][8];
};

// Computed on the first call and shared from then on. Because m[0][x] is sqrt(0.5) / 2, about
// 0.3536, the DC term of a two-dimensional transform is the sum of the 64 samples divided by 8.
const CosineBasis& Basis()
{
    static const CosineBasis basis = [] {
        CosineBasis b{};
        for (int u = 0; u < 8; ++u)
            for (int x = 0; x < 8; ++x)
                b.m[u][x] = static_cast<float>((u == 0 ? std::sqrt(0.5) : 1.0) / 2.0 *
                                               std::cos((2 * x + 1) * u * Pi / 16.0));
        return b;
    }();
    return basis;
}

// ---------------------------------------------------------------------------------------------------
// Encoder.

struct HuffmanCode {
    // Both arrays are indexed by symbol, not by position in the table. The code sits in the low
    // `size` bits; a size of 0 means that the symbol has no code, and writing it would put nothing
    // into the stream.
    uint16_t code[256];
    uint8_t size[256];
};

// Assigns canonical codes: consecutive numbers within a length, then a shift by one when the
// length grows. For the DC luminance table, symbol 0 gets 00 at length 2; the next number, 1, is
// shifted to 010 for symbol 1, symbols 2 to 5 follow up to 110, and symbol 6 gets 1110.
// ReadHuffmanTables rebuilds the same numbering from the counts, which is why the file holds no
// codes.
HuffmanCode BuildCode(const uint8_t (&bits)[16], const uint8_t* values)
{
    HuffmanCode table{};
    uint16_t code = 0;
    int k = 0;
    for (int length = 1; length <= 16; ++length) {
        for (int i = 0; i < bits[length - 1]; ++i) {
            table.code[values[k]] = code;
            table.size[values[k]] = static_cast<uint8_t>(length);
            ++code;
            ++k;
        }
        code = static_cast<uint16_t>(code << 1);
    }
    return table;
}

// Packs codes into bytes, most significant bit first, and appends them to a vector it doesn't own.
// Between calls fewer than 8 bits wait in the low end of `buffer`, so nothing else may be appended
// to the vector until Flush has emptied it.
struct BitWriter {
    std::vector<uint8_t>& out;
    uint32_t buffer = 0;
    int count = 0;

    void Put(uint32_t bits, int length)
    {
        // The mask keeps the low `length` bits, so callers may pass a negative number in two's
        // complement. With at most 7 bits waiting and at most 16 arriving, 23 bits are in use and
        // the 32-bit buffer can't overflow. A length of 0 adds nothing.
        buffer = (buffer << length) | (bits & ((1u << length) - 1));
        count += length;
        while (count >= 8) {
            const uint8_t byte = static_cast<uint8_t>(buffer >> (count - 8));
            out.push_back(byte);
            // Without the extra zero, a data byte of 0xff would read as the start of a marker.
            // FillBits drops that zero again.
            if (byte == JpegMarkerPrefix)
                out.push_back(0);  // byte stuffing
            count -= 8;
        }
        // Drops the bits already written, so that they don't pile up above the waiting ones.
        buffer &= (1u << count) - 1;
    }

    // Must run before the next marker, which has to begin on a byte boundary. With 3 bits waiting,
    // Put adds 5 one bits and the byte goes out; with none waiting, nothing is written.
    void Flush()
    {
        if (count > 0)
            Put(0x7f, 8 - count);  // pad with one bits
    }
};

void PutMarker(std::vector<uint8_t>& out, uint8_t marker)
{
    out.push_back(JpegMarkerPrefix);
    out.push_back(marker);
}

// JPEG stores 16-bit numbers with the high byte first. Larger values would lose their upper bits,
// hence the 65535 limit on the picture's sides in EncodeJpeg.
void PutWord(std::vector<uint8_t>& out, int value)
{
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value & 255));
}

// Turns a quality into a percentage applied to the base table. Quality 50 gives 100 percent;
// quality 90 gives 20, so a base entry of 16 becomes (16 * 20 + 50) / 100 = 3; quality 100 gives 0
// and the lower limit sets the whole table to 1. A qualities outside 1 to 100 is clamped first,
// which also keeps the division away from zero.
void ScaleQuant(const uint8_t (&base)[64], int quality, uint8_t (&table)[64])
{
    quality = std::min(std::max(quality, 1), 100);
    const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
    for (int i = 0; i < 64; ++i) {
        const int q = (base[i] * scale + 50) / 100;
        // A zero would make EncodeBlock divide by zero, and more than 255 doesn't fit the 8-bit
        // tables that EncodeJpeg declares. At quality 1 a base entry of 16 comes to 800 and is cut
        // to 255.
        table[i] = static_cast<uint8_t>(std::min(std::max(q, 1), 255));
    }
}

void PutHuffmanTable(std::vector<uint8_t>& out, int tableClass, int id, const uint8_t (&bits)[16],
                     const uint8_t* values, int count)
{
    PutMarker(out, MarkerHuffmanTables);
    // The segment length counts its own two bytes, the class and id byte, the 16 counts and the
    // symbols: 31 for a DC table, 181 for an AC table.
    PutWord(out, 2 + 1 + 16 + count);
    out.push_back(static_cast<uint8_t>(tableClass << 4 | id));
    out.insert(out.end(), bits, bits + 16);
    out.insert(out.end(), values, values + count);
}

// The number of bits needed for the absolute value: 0 gives 0, and both 5 and -5 give 3. It is the
// size part of the Huffman symbols, and tells the decoder how many raw bits follow.
int Magnitude(int v)
{
    int n = 0;
    v = v < 0 ? -v : v;
    while (v) {
        ++n;
        v >>= 1;
    }
    return n;
}

// Transforms, quantises and writes one block. The samples must already be shifted to lie around
// zero, and `quant` must be in natural order. `previousDc` is the predictor of the block's
// component: it is read for the difference and then replaced, so blocks have to be encoded in the
// order in which they are decoded.
void EncodeBlock(BitWriter& writer, const float (&samples)[64], const uint8_t (&quant)[64], int& previousDc,
                 const HuffmanCode& dc, const HuffmanCode& ac)
{
    const CosineBasis& b = Basis();
    // The transform is split into a horizontal pass into `rows` and a vertical pass over it. Each
    // output then takes 8 + 8 products instead of 64.
    float rows[64];
    for (int y = 0; y < 8; ++y)
        for (int u = 0; u < 8; ++u) {
            float s = 0;
            for (int x = 0; x < 8; ++x)
                s += b.m[u][x] * samples[y * 8 + x];
            rows[y * 8 + u] = s;
        }
    int coefficients[64];
    for (int v = 0; v < 8; ++v)
        for (int u = 0; u < 8; ++u) {
            float s = 0;
            for (int y = 0; y < 8; ++y)
                s += b.m[v][y] * rows[y * 8 + u];
            const int i = v * 8 + u;
            coefficients[i] = static_cast<int>(std::lround(s / quant[i]));
        }
    // The DC value is coded as the difference from the previous block of the component. For 8-bit
    // samples and a quantiser of 1 it lies between -1024 and 1016, so a difference is at most 2040
    // in size and needs 11 bits, the last symbol in DcValues.
    const int diff = coefficients[0] - previousDc;
    previousDc = coefficients[0];
    int size = Magnitude(diff);
    writer.Put(dc.code[size], dc.size[size]);
    // Negative values are sent as v - 1 cut to `size` bits, which makes their top bit 0. For -3,
    // size is 2 and -4 ends in the bits 00; Extend turns 0 with size 2 back into 0 - 4 + 1 = -3. A
    // difference of 0 has no raw bits.
    if (size)
        writer.Put(static_cast<uint32_t>(diff < 0 ? diff - 1 : diff), size);
    int run = 0;
    // Zig-zag order puts the high frequencies last, where quantising leaves long runs of zeros
    // that cost little to code.
    for (int k = 1; k < 64; ++k) {
        const int v = coefficients[ZigZag[k]];
        if (v == 0) {
            ++run;
            continue;
        }
        // A symbol has room for a run of at most 15. After 20 zeros one 0xf0 is written for the
        // first 16, and the remaining 4 go into the symbol of the coefficient. This waits until a
        // non-zero value turns up, so that zeros at the end of the block don't produce it.
        while (run > 15) {
            writer.Put(ac.code[0xf0], ac.size[0xf0]);
            run -= 16;
        }
        size = Magnitude(v);
        const int symbol = run << 4 | size;
        writer.Put(ac.code[symbol], ac.size[symbol]);
        writer.Put(static_cast<uint32_t>(v < 0 ? v - 1 : v), size);
        run = 0;
    }
    // Zeros at the end are replaced by the end-of-block symbol. If coefficient 63 is non-zero
    // there is no such symbol: the decoder stops by itself after 63.
    if (run > 0)
        writer.Put(ac.code[0], ac.size[0]);
}

// ---------------------------------------------------------------------------------------------------
// Decoder.

struct HuffmanDecode {
    // Canonical decoding needs just the range of codes for each length and the place in `values`
    // where that length begins. ReadScan refuses a scan that names a table without `present`, so
    // the ranges are filled in before DecodeSymbol reads them.
    bool present = false;
    int32_t maxCode[18];   // largest code of each length, -1 when none
    int32_t valueIndex[17];
    int32_t minCode[17];
    uint8_t values[256];
    int count = 0;
};

// One colour channel of the frame. ReadFrame sets the sampling factors and sizes, ReadScan the two
// Huffman tables, and DecodeBlock fills `plane`. The plane is larger than the picture where the
// sides aren't multiples of an MCU, so code that reads it must use the stride blocksWide * 8 and
// stop at `width` and `height`.
struct Component {
    int id = 0;
    int h = 1, v = 1;
    int quant = 0;
    int dcTable = 0, acTable = 0;
    int blocksWide = 0, blocksHigh = 0;   // blocks covering the MCU grid
    int width = 0, height = 0;            // samples that belong to the picture
    std::vector<uint8_t> plane;           // blocksWide * 8 by blocksHigh * 8
    int previousDc = 0;
};

// The whole state of one decoding run, passed to the functions below. `pos` is the shared read
// position: the segment readers leave it behind their segment, and FillBits moves it through the
// compressed data.
struct Decoder {
    const uint8_t* data = nullptr;
    size_t length = 0;
    size_t pos = 0;
    // Kept in natural order, like the coefficients. The entries have 16 bits because a file may
    // carry tables of either precision.
    uint16_t quant[4][64] = {};
    bool quantPresent[4] = {};
    HuffmanDecode dc[4], ac[4];
    Component components[3];
    int componentCount = 0;
    int width = 0, height = 0;
    int hMax = 1, vMax = 1;
    int mcusWide = 0, mcusHigh = 0;
    int restartInterval = 0;
    // Set when a frame header has been accepted. A second header is then refused, and a scan is
    // refused until it is set, since the planes don't exist before.
    bool frameSeen = false;
    // Entropy-coded segment reader.
    uint32_t bits = 0;
    // The number of unread bits, which are aligned to the top of `bits`: the next bit to read is
    // bit 31.
    int bitCount = 0;
    // While this is set, FillBits leaves `pos` on the marker and supplies zeros, so Restart and
    // ReadScan can find the marker by searching forward.
    bool hitMarker = false;
    int zerosFed = 0;   // bytes made up behind the end of the segment's data
};

// The reader looks at most four bytes ahead. Once it has made up more than twice that, a block used
// bits that are not in the data: the data was cut short, and decoding on would only paint zeros for
// as long as the frame header claims (up to the largest frame, from a few bytes).
constexpr int LookaheadBytes = 4;
// Quantised DC values of 8-bit samples stay far inside this; beyond it the data is corrupt.
constexpr int LargestDc = 32767;

// Reads a 16-bit number with the high byte first. When fewer than two bytes are left it fails and
// leaves `pos` alone.
bool ReadWord(Decoder& d, int* value)
{
    if (d.pos + 2 > d.length)
        return false;
    *value = d.data[d.pos] << 8 | d.data[d.pos + 1];
    d.pos += 2;
    return true;
}

// Tops the buffer up to at least 25 bits, enough for the longest code (16 bits) or the longest raw
// value (15 bits) without another check. It doesn't report the end of the data: it supplies zeros
// and counts them in zerosFed, which DecodeBlock examines.
void FillBits(Decoder& d)
{
    while (d.bitCount <= 24) {
        uint32_t byte = 0;
        if (d.hitMarker || d.pos >= d.length) {
            ++d.zerosFed;
        } else {
            byte = d.data[d.pos];
            if (byte == JpegMarkerPrefix) {
                // 0xff followed by 0 is a stuffed data byte, and both bytes are consumed. A lone
                // 0xff at the very end is treated as a marker.
                const uint8_t next = d.pos + 1 < d.length ? d.data[d.pos + 1] : JpegEndOfImage;
                if (next == 0) {
                    d.pos += 2;
                } else {
                    d.hitMarker = true;  // a marker ends the segment; feed zeros from here
                    byte = 0;
                    ++d.zerosFed;
                }
            } else {
                ++d.pos;
            }
        }
        // Places the byte directly below the unread bits. With 10 bits waiting it is shifted by 14
        // and occupies bits 21 to 14.
        d.bits |= byte << (24 - d.bitCount);
        d.bitCount += 8;
    }
}

int GetBits(Decoder& d, int n)
{
    // Shifting a 32-bit value by 32 is undefined in C++, so reading no bits has to leave early.
    if (n == 0)
        return 0;
    FillBits(d);
    const int value = static_cast<int>(d.bits >> (32 - n));
    d.bits <<= n;
    d.bitCount -= n;
    return value;
}

// Undoes the encoder's form for signed values: if the top bit of the `size` bits is 0, the number
// is negative. With size 3, the raw values 4 to 7 stay as they are and 0 to 3 become -7 to -4.
int Extend(int value, int size)
{
    return size == 0 ? 0 : (value < (1 << (size - 1)) ? value - (1 << size) + 1 : value);
}

// Takes one bit at a time and compares the code so far with the range of its length. With the
// standard DC luminance table the bits 011 miss at lengths 1 and 2; at length 3 the code is 3 in
// the range 2 to 6, so the index is 1 + 3 - 2 = 2 and the symbol 2. It fails when 16 bits match no
// code; the bits are spent by then, so the caller has to give up.
bool DecodeSymbol(Decoder& d, const HuffmanDecode& table, int* symbol)
{
    FillBits(d);
    int code = 0;
    for (int length = 1; length <= 16; ++length) {
        code = code << 1 | static_cast<int>((d.bits >> 31) & 1);
        d.bits <<= 1;
        --d.bitCount;
        if (table.maxCode[length] >= 0 && code <= table.maxCode[length] && code >= table.minCode[length]) {
            const int index = table.valueIndex[length] + code - table.minCode[length];
            if (index < 0 || index >= table.count)
                return false;
            *symbol = table.values[index];
            return true;
        }
    }
    return false;
}

// One segment may hold several tables, hence the loop. A table replaces an earlier one with the
// same class and id, so a file can change tables between scans. DecodeJpeg has checked that the
// segment lies inside the data; the checks here keep each table inside the segment.
bool ReadHuffmanTables(Decoder& d, int segment)
{
    const size_t end = d.pos + static_cast<size_t>(segment);
    while (d.pos < end) {
        // A table takes at least 17 bytes: class and id, then the 16 counts.
        if (d.pos + 17 > end)
            return false;
        const int info = d.data[d.pos++];
        const int tableClass = info >> 4;
        const int id = info & 15;
        if (tableClass > 1 || id > 3)
            return false;
        HuffmanDecode& t = tableClass == 0 ? d.dc[id] : d.ac[id];
        uint8_t counts[16];
        int total = 0;
        for (int i = 0; i < 16; ++i) {
            counts[i] = d.data[d.pos++];
            total += counts[i];
        }
        // The 16 counts can add up to 4080, but `values` holds 256 symbols, and the symbols must
        // also lie within the segment.
        if (total > 256 || d.pos + static_cast<size_t>(total) > end)
            return false;
        memcpy(t.values, d.data + d.pos, static_cast<size_t>(total));
        d.pos += static_cast<size_t>(total);
        t.count = total;
        // The same numbering as in BuildCode, but storing the first and last code of each length
        // instead of one entry per symbol. `k` counts the symbols passed, so it is the index of
        // the first symbol of the current length.
        int code = 0;
        int k = 0;
        for (int length = 1; length <= 16; ++length) {
            const int n = counts[length - 1];
            if (n == 0) {
                // With -1 as the largest code, DecodeSymbol passes over a length that has no
                // codes.
                t.maxCode[length] = -1;
                t.minCode[length] = 0;
                t.valueIndex[length] = 0;
            } else {
                t.valueIndex[length] = k;
                t.minCode[length] = code;
                code += n;
                k += n;
                t.maxCode[length] = code - 1;
                if (code > (1 << length))
                    return false;  // more codes than the length allows
            }
            code <<= 1;
        }
        t.maxCode[17] = -1;
        t.present = true;
    }
    return d.pos == end;
}

// A segment may hold several tables, of 64 bytes at precision 0 or 64 big-endian words at
// precision 1. The file lists them in zig-zag order; they are stored in natural order, so that
// DecodeBlock can index table and coefficient alike.
bool ReadQuantTables(Decoder& d, int segment)
{
    const size_t end = d.pos + static_cast<size_t>(segment);
    while (d.pos < end) {
        const int info = d.data[d.pos++];
        const int precision = info >> 4;
        const int id = info & 15;
        if (id > 3 || precision > 1)
            return false;
        const size_t bytes = precision ? 128 : 64;
        if (d.pos + bytes > end)
            return false;
        for (int k = 0; k < 64; ++k) {
            const uint16_t q = precision ? static_cast<uint16_t>(d.data[d.pos + 2 * k] << 8 | d.data[d.pos + 2 * k + 1])
                                         : d.data[d.pos + k];
            d.quant[id][ZigZag[k]] = q;
        }
        d.pos += bytes;
        d.quantPresent[id] = true;
    }
    return d.pos == end;
}

// Reads precision, height, width and component count, then three bytes for each component: id,
// sampling factors and quantisation table. It sizes the planes, so the limits on side and area are
// tested before anything is allocated.
bool ReadFrame(Decoder& d, int segment)
{
    // Six bytes are the fixed part read below; the exact length can be tested once the number of
    // components is known.
    if (d.frameSeen || segment < 6)
        return false;
    const uint8_t* p = d.data + d.pos;
    if (p[0] != 8)
        return false;  // 8-bit samples only
    d.height = p[1] << 8 | p[2];
    d.width = p[3] << 8 | p[4];
    d.componentCount = p[5];
    if (d.width < 1 || d.height < 1 || d.width > MaxFrameSide || d.height > MaxFrameSide)
        return false;
    // Multiplied in 64 bits so that the product can't overflow before it is compared.
    if (static_cast<int64_t>(d.width) * d.height > MaxFramePixels)
        return false;
    if ((d.componentCount != 1 && d.componentCount != 3) || segment != 6 + 3 * d.componentCount)
        return false;
    d.hMax = d.vMax = 1;
    for (int i = 0; i < d.componentCount; ++i) {
        Component& c = d.components[i];
        c.id = p[6 + 3 * i];
        c.h = p[7 + 3 * i] >> 4;
        c.v = p[7 + 3 * i] & 15;
        c.quant = p[8 + 3 * i];
        if (c.h < 1 || c.h > 4 || c.v < 1 || c.v > 4 || c.quant > 3)
            return false;
        d.hMax = std::max(d.hMax, c.h);
        d.vMax = std::max(d.vMax, c.v);
    }
    // Rounded up to whole MCUs. A picture 100 wide with hMax 2 has (100 + 15) / 16 = 7 MCUs; a
    // component with h = 2 then gets 14 blocks, or 112 samples, a row, and one with h = 1 gets 7
    // blocks.
    d.mcusWide = (d.width + 8 * d.hMax - 1) / (8 * d.hMax);
    d.mcusHigh = (d.height + 8 * d.vMax - 1) / (8 * d.vMax);
    for (int i = 0; i < d.componentCount; ++i) {
        Component& c = d.components[i];
        // Upsample divides hMax by h and needs a whole factor, so a mixture such as 3 and 2 is
        // refused.
        if (d.hMax % c.h != 0 || d.vMax % c.v != 0)
            return false;
        c.blocksWide = d.mcusWide * c.h;
        c.blocksHigh = d.mcusHigh * c.v;
        // The component's share of the picture, rounded up: at width 101 and half sampling it has
        // (101 + 1) / 2 = 51 samples. The rest of the plane is padding.
        c.width = (d.width * c.h + d.hMax - 1) / d.hMax;
        c.height = (d.height * c.v + d.vMax - 1) / d.vMax;
        c.plane.assign(static_cast<size_t>(c.blocksWide) * 8 * c.blocksHigh * 8, 0);
    }
    d.pos += static_cast<size_t>(segment);
    d.frameSeen = true;
    return true;
}

// Decodes one block and writes its 64 samples at block position (blockX, blockY) of the
// component's plane. The position must lie inside blocksWide by blocksHigh, which both walks in
// ReadScan ensure. False means corrupt or truncated data, and ends the whole decoding.
bool DecodeBlock(Decoder& d, Component& c, int blockX, int blockY)
{
    const HuffmanDecode& dcTable = d.dc[c.dcTable];
    const HuffmanDecode& acTable = d.ac[c.acTable];
    int coefficients[64] = {};
    bool acPresent = false;
    int symbol = 0;
    // Differences of 8-bit baseline data need at most 11 bits, the largest DC symbol the encoder's
    // tables know too.
    if (!DecodeSymbol(d, dcTable, &symbol) || symbol > 11)
        return false;
    c.previousDc += Extend(GetBits(d, symbol), symbol);
    // Besides catching corrupt data early, this limit keeps the product below in range: 32767 *
    // 65535 is still less than 2^31.
    if (c.previousDc > LargestDc || c.previousDc < -LargestDc)
        return false;
    const uint16_t* q = d.quant[c.quant];
    coefficients[0] = c.previousDc * q[0];
    for (int k = 1; k < 64;) {
        if (!DecodeSymbol(d, acTable, &symbol))
            return false;
        const int run = symbol >> 4;
        const int size = symbol & 15;
        // A size of 0 means that no value follows: with run 15 sixteen zeros are skipped, and any
        // other run ends the block. The array started as zeros, so skipped coefficients need no
        // writing.
        if (size == 0) {
            if (run != 15)
                break;  // end of block
            k += 16;
            continue;
        }
        k += run;
        // A corrupt run could lead past the last coefficient, and ZigZag would then be read beyond
        // its end.
        if (k > 63)
            return false;
        // Size is at most 15, so the value is at most 32767 in magnitude, and its product with a
        // 16-bit quantiser fits in an int.
        coefficients[ZigZag[k]] = Extend(GetBits(d, size), size) * q[ZigZag[k]];
        acPresent = true;
        ++k;
    }
    // Tested after the symbols of the block have been read. A correct last block may have some
    // made-up bytes in its lookahead, so up to 8 of them are accepted.
    if (d.zerosFed > 2 * LookaheadBytes)
        return false;
    const CosineBasis& b = Basis();
    const size_t stride = static_cast<size_t>(c.blocksWide) * 8;
    uint8_t* out = &c.plane[static_cast<size_t>(blockY) * 8 * stride + static_cast<size_t>(blockX) * 8];
    // Adding 128 undoes the encoder's level shift. Quantising can push values slightly out of
    // range, so they are clamped: -130 becomes -2 and then 0.
    auto clampSample = [](float s) {
        const int value = static_cast<int>(std::lround(s + 128.0f));
        return static_cast<uint8_t>(value < 0 ? 0 : (value > 255 ? 255 : value));
    };
    // m[0][0] squared is 1/8, so a dequantised DC of 80 alone gives 10, and the whole block is
    // filled with 138.
    if (!acPresent) {
        // A flat block (most of them in smooth pictures): the transform below would add only zeros
        // to the DC term, so this is the same value it gives, computed once.
        const uint8_t flat = clampSample(b.m[0][0] * (b.m[0][0] * static_cast<float>(coefficients[0])));
        for (int y = 0; y < 8; ++y)
            memset(out + y * stride, flat, 8);
        return true;
    }
    // Inverse transform, rows then columns.
    float temp[64];
    for (int v = 0; v < 8; ++v)
        for (int x = 0; x < 8; ++x) {
            float s = 0;
            for (int u = 0; u < 8; ++u)
                s += b.m[u][x] * static_cast<float>(coefficients[v * 8 + u]);
            temp[v * 8 + x] = s;
        }
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            float s = 0;
            for (int v = 0; v < 8; ++v)
                s += b.m[v][y] * temp[v * 8 + x];
            out[y * stride + x] = clampSample(s);
        }
    return true;
}

// Skips to the restart marker that must follow `interval` MCUs and starts afresh behind it.
bool Restart(Decoder& d, Component* const* scan, int count)
{
    // Drops the padding bits and made-up zeros of the interval just finished. FillBits doesn't
    // step over a marker, so `pos` is still at or before the restart marker and the forward search
    // can't miss it.
    d.bits = 0;
    d.bitCount = 0;
    d.hitMarker = false;
    d.zerosFed = 0;
    while (d.pos + 1 < d.length && !(d.data[d.pos] == JpegMarkerPrefix && IsRestartMarker(d.data[d.pos + 1])))
        ++d.pos;
    // No restart marker in the rest of the data: the remaining blocks can't be located, so the
    // scan fails.
    if (d.pos + 1 >= d.length)
        return false;
    d.pos += 2;
    // DC prediction starts from 0 after a restart marker, which makes each interval decodable
    // without the one before. Keeping the old predictor would shift the brightness of the blocks
    // that follow.
    for (int i = 0; i < count; ++i)
        scan[i]->previousDc = 0;
    return true;
}

// Reads the scan header, ties the named components to their tables, then decodes the compressed
// data behind it straight into the planes. The frame header and the tables in use must have come
// earlier in the file. Several scans may follow one another, for instance one for each component.
bool ReadScan(Decoder& d, int segment)
{
    if (!d.frameSeen || segment < 1)
        return false;
    const size_t end = d.pos + static_cast<size_t>(segment);
    const int count = d.data[d.pos];
    // The length must match exactly: the count, two bytes for each component and three closing
    // bytes, so 10 for three components.
    if (count < 1 || count > d.componentCount || segment != 4 + 2 * count)
        return false;
    Component* scan[3] = {};
    for (int i = 0; i < count; ++i) {
        const int id = d.data[d.pos + 1 + 2 * i];
        const int tables = d.data[d.pos + 2 + 2 * i];
        for (int k = 0; k < d.componentCount; ++k)
            if (d.components[k].id == id)
                scan[i] = &d.components[k];
        if (!scan[i])
            return false;
        scan[i]->dcTable = tables >> 4;
        scan[i]->acTable = tables & 15;
        // From here on DecodeBlock uses these tables without testing them again, so missing ones
        // have to be caught now.
        if (scan[i]->dcTable > 3 || scan[i]->acTable > 3 || !d.dc[scan[i]->dcTable].present ||
            !d.ac[scan[i]->acTable].present || !d.quantPresent[scan[i]->quant])
            return false;
        scan[i]->previousDc = 0;
    }
    // A baseline scan covers all 64 coefficients at full precision in one pass.
    const uint8_t* tail = d.data + d.pos + 1 + 2 * count;
    if (tail[0] != 0 || tail[1] != 63 || tail[2] != 0)
        return false;
    // The compressed data begins right behind the header. The bit buffer is cleared because it may
    // hold lookahead from an earlier scan.
    d.pos = end;
    d.bits = 0;
    d.bitCount = 0;
    d.hitMarker = false;
    d.zerosFed = 0;

    int done = 0;
    if (count == 1) {
        // A scan of one component walks its own blocks, not the MCU grid.
        Component& c = *scan[0];
        // For a picture 100 wide whose full-size component has h = 2, this gives 13 blocks a row,
        // while the plane is 14 blocks wide. Walking the plane's width would take blocks that
        // belong to the next row.
        const int wide = (c.width + 7) / 8;
        const int high = (c.height + 7) / 8;
        for (int by = 0; by < high; ++by)
            for (int bx = 0; bx < wide; ++bx) {
                // `done` counts MCUs, and here one block is one MCU. An interval of 0 means no
                // restart markers, and the test for done > 0 keeps the decoder from expecting one
                // before the first block.
                if (d.restartInterval && done > 0 && done % d.restartInterval == 0 && !Restart(d, scan, count))
                    return false;
                if (!DecodeBlock(d, c, bx, by))
                    return false;
                ++done;
            }
    } else {
        for (int my = 0; my < d.mcusHigh; ++my)
            for (int mx = 0; mx < d.mcusWide; ++mx) {
                if (d.restartInterval && done > 0 && done % d.restartInterval == 0 && !Restart(d, scan, count))
                    return false;
                // An MCU holds h * v blocks of each component in turn, row by row. With 4:2:0 that
                // is four Y blocks, one Cb and one Cr, the order in which EncodeJpeg writes them.
                for (int i = 0; i < count; ++i) {
                    Component& c = *scan[i];
                    for (int v = 0; v < c.v; ++v)
                        for (int h = 0; h < c.h; ++h)
                            if (!DecodeBlock(d, c, mx * c.h + h, my * c.v + v))
                                return false;
                }
                ++done;
            }
    }
    // Continue behind the entropy-coded data: at the next marker.
    while (d.pos + 1 < d.length &&
           !(d.data[d.pos] == JpegMarkerPrefix && d.data[d.pos + 1] != 0 && !IsRestartMarker(d.data[d.pos + 1])))
        ++d.pos;
    // `pos` is now on the marker that DecodeJpeg reads next, or so near the end of the data that
    // its loop stops.
    return true;
}

// Chroma brought to full size. Half width, half height or both use the smooth (triangle) upsampling
// that common decoders apply; other ratios repeat samples, as those decoders do too.
std::vector<uint8_t> Upsample(const Decoder& d, const Component& c)
{
    // The result is tightly packed, with exactly the picture's width and height, so the planes can
    // be combined by one index whatever their sampling.
    const int w = d.width;
    const int h = d.height;
    const size_t stride = static_cast<size_t>(c.blocksWide) * 8;
    std::vector<uint8_t> out(static_cast<size_t>(w) * h);
    // Whole numbers, because ReadFrame refused sampling factors that don't divide the largest one.
    const int fx = d.hMax / c.h;
    const int fy = d.vMax / c.v;
    // Clamps to the samples that belong to the picture, not to the plane, so the padding blocks
    // don't bleed into the last row and column.
    auto at = [&](int x, int y) -> int {
        x = std::min(std::max(x, 0), c.width - 1);
        y = std::min(std::max(y, 0), c.height - 1);
        return c.plane[static_cast<size_t>(y) * stride + static_cast<size_t>(x)];
    };
    // A new sample lies nearer to one source sample than to the other three, which gives weights
    // of 9, 3, 3 and 1 sixteenths. `here` is the vertical step, 3 to 1, for the nearer column; the
    // horizontal step repeats this with the next column. An even row or column leans to the
    // previous neighbour, an odd one to the following.
    if (fx == 2 && fy == 2 && c.width >= 2) {
        for (int y = 0; y < h; ++y) {
            const int row = y / 2;
            const int neighbour = (y & 1) ? row + 1 : row - 1;
            uint8_t* o = &out[static_cast<size_t>(y) * w];
            for (int x = 0; x < w; ++x) {
                const int col = x / 2;
                const int here = at(col, row) * 3 + at(col, neighbour);
                int value;
                // The rounding terms 7 and 8 alternate between odd and even columns, so that ties
                // don't all go the same way. At the outer columns there is no horizontal
                // neighbour, and `here` counts four times: a constant 100 gives (400 * 4 + 8) >> 4
                // = 100.
                if (x & 1) {
                    value = col == c.width - 1 ? (here * 4 + 7) >> 4
                                               : (here * 3 + at(col + 1, row) * 3 + at(col + 1, neighbour) + 7) >> 4;
                } else {
                    value = col == 0 ? (here * 4 + 8) >> 4
                                     : (here * 3 + at(col - 1, row) * 3 + at(col - 1, neighbour) + 8) >> 4;
                }
                o[x] = static_cast<uint8_t>(value);
            }
        }
    } else if (fx == 2 && fy == 1 && c.width >= 2) {
        // Horizontal step alone, weights 3 to 1, with the outer columns copied. For samples 10 and
        // 20, output 1 is (30 + 20 + 2) >> 2 = 13 and output 2 is (60 + 10 + 1) >> 2 = 17.
        for (int y = 0; y < h; ++y) {
            uint8_t* o = &out[static_cast<size_t>(y) * w];
            for (int x = 0; x < w; ++x) {
                const int col = x / 2;
                const int here = at(col, y) * 3;
                int value;
                if (x & 1)
                    value = col == c.width - 1 ? at(col, y) : (here + at(col + 1, y) + 2) >> 2;
                else
                    value = col == 0 ? at(col, y) : (here + at(col - 1, y) + 1) >> 2;
                o[x] = static_cast<uint8_t>(value);
            }
        }
    } else if (fx == 1 && fy == 2 && c.height >= 2) {
        // Vertical step alone. At the top and bottom `at` clamps the neighbour to the row itself,
        // so the edge rows come out unchanged.
        for (int y = 0; y < h; ++y) {
            const int row = y / 2;
            const int neighbour = (y & 1) ? row + 1 : row - 1;
            const int bias = (y & 1) ? 2 : 1;
            uint8_t* o = &out[static_cast<size_t>(y) * w];
            for (int x = 0; x < w; ++x)
                o[x] = static_cast<uint8_t>((at(x, row) * 3 + at(x, neighbour) + bias) >> 2);
        }
    } else {
        // Also the path for a component at full size, where both factors are 1 and this just cuts
        // off the padding, and for chroma too narrow or too low to have a neighbour.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                out[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(at(x / fx, y / fy));
    }
    return out;
}

// Turns the decoded planes into packed pixels: one channel for a single component, otherwise three
// in the order blue, green, red, which is also the order EncodeJpeg takes.
void ToPicture(const Decoder& d, WorkImage& image)
{
    image.width = d.width;
    image.height = d.height;
    const Component& luma = d.components[0];
    const size_t lumaStride = static_cast<size_t>(luma.blocksWide) * 8;
    if (d.componentCount == 1) {
        image.channels = 1;
        image.pixels.resize(static_cast<size_t>(d.width) * d.height);
        // Copied row by row because the plane's rows are padded to whole blocks, while the
        // picture's rows are tightly packed.
        for (int y = 0; y < d.height; ++y)
            memcpy(&image.pixels[static_cast<size_t>(y) * d.width], &luma.plane[y * lumaStride],
                   static_cast<size_t>(d.width));
        return;
    }
    // Luma goes through Upsample as well: a file may give it a smaller sampling factor than a
    // chroma component, and its padding has to go in any case.
    const std::vector<uint8_t> lumaFull = Upsample(d, luma);
    const std::vector<uint8_t> cb = Upsample(d, d.components[1]);
    const std::vector<uint8_t> cr = Upsample(d, d.components[2]);
    // Fixed-point conversion with 16 fraction bits, rounded as the common decoders round.
    int32_t crRed[256], cbBlue[256], crGreen[256], cbGreen[256];
    auto fix = [](double x) { return static_cast<int32_t>(x * 65536.0 + 0.5); };
    for (int i = 0; i < 256; ++i) {
        const int32_t x = i - 128;
        // Red and blue depend on one chroma value each, so their table entries are rounded here. A
        // Cr of 255 adds (91881 * 127 + 32768) >> 16 = 178 to red. Chroma 128 gives 0, so neutral
        // pixels keep their luma value.
        crRed[i] = (fix(1.40200) * x + 32768) >> 16;
        cbBlue[i] = (fix(1.77200) * x + 32768) >> 16;
        // Green needs both chroma values. Its entries keep their 16 fraction bits and are shifted
        // after adding, so the sum is rounded once; the half for that rounding sits in cbGreen
        // alone.
        crGreen[i] = -fix(0.71414) * x;
        cbGreen[i] = -fix(0.34414) * x + 32768;
    }
    image.channels = 3;
    image.pixels.resize(static_cast<size_t>(d.width) * d.height * 3);
    const size_t n = static_cast<size_t>(d.width) * d.height;
    for (size_t i = 0; i < n; ++i) {
        const int y = lumaFull[i];
        const int r = y + crRed[cr[i]];
        const int g = y + ((cbGreen[cb[i]] + crGreen[cr[i]]) >> 16);
        const int b = y + cbBlue[cb[i]];
        image.pixels[3 * i + 0] = static_cast<uint8_t>(b < 0 ? 0 : (b > 255 ? 255 : b));
        image.pixels[3 * i + 1] = static_cast<uint8_t>(g < 0 ? 0 : (g > 255 ? 255 : g));
        image.pixels[3 * i + 2] = static_cast<uint8_t>(r < 0 ? 0 : (r > 255 ? 255 : r));
    }
}

}  // namespace

// Writes a complete file into `out`: headers and tables first, then one scan with the components
// interleaved. Pixels are tightly packed rows, first row at the top of the JPEG, with one grey
// byte or blue, green, red. On bad arguments it returns false and `out` is left empty.
bool EncodeJpeg(const uint8_t* pixels, int32_t width, int32_t height, int channels, int quality,
                std::vector<uint8_t>& out)
{
    out.clear();
    if (!pixels || width < 1 || height < 1 || width > 65535 || height > 65535 || (channels != 1 && channels != 3))
        return false;
    const bool colour = channels == 3;
    const bool subsample = colour && quality < 90;
    uint8_t lumaQuant[64], chromaQuant[64];
    ScaleQuant(LuminanceQuant, quality, lumaQuant);
    ScaleQuant(ChrominanceQuant, quality, chromaQuant);

    PutMarker(out, JpegStartOfImage);
    // JFIF header: version 1.1, no density information, no thumbnail.
    PutMarker(out, 0xe0);
    PutWord(out, 16);
    const uint8_t jfif[] = {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
    out.insert(out.end(), jfif, jfif + sizeof(jfif));
    for (int t = 0; t < (colour ? 2 : 1); ++t) {
        PutMarker(out, MarkerQuantTables);
        // Two bytes of length, one for precision and id, and 64 entries. The precision is 0, so an
        // entry is one byte, which ScaleQuant's upper limit guarantees.
        PutWord(out, 67);
        out.push_back(static_cast<uint8_t>(t));
        const uint8_t* table = t == 0 ? lumaQuant : chromaQuant;
        for (int k = 0; k < 64; ++k)
            out.push_back(table[ZigZag[k]]);
    }
    PutMarker(out, MarkerBaselineFrame);
    PutWord(out, 8 + 3 * channels);
    out.push_back(8);
    PutWord(out, height);
    PutWord(out, width);
    out.push_back(static_cast<uint8_t>(channels));
    for (int c = 0; c < channels; ++c) {
        out.push_back(static_cast<uint8_t>(c + 1));
        // Sampling factors, horizontal in the high half. With 0x22 for Y and 0x11 for the others,
        // an MCU covers 16 x 16 pixels; with 0x11 throughout it covers 8 x 8. The block loops
        // below must match.
        out.push_back(c == 0 && subsample ? 0x22 : 0x11);
        out.push_back(c == 0 ? 0 : 1);
    }
    // The tables are declared ahead of the scan that uses them. Id 0 serves Y and id 1 both chroma
    // components, as the bytes in the scan header below say.
    PutHuffmanTable(out, 0, 0, DcLuminanceBits, DcValues, 12);
    PutHuffmanTable(out, 1, 0, AcLuminanceBits, AcLuminanceValues, 162);
    if (colour) {
        PutHuffmanTable(out, 0, 1, DcChrominanceBits, DcValues, 12);
        PutHuffmanTable(out, 1, 1, AcChrominanceBits, AcChrominanceValues, 162);
    }
    PutMarker(out, MarkerStartOfScan);
    PutWord(out, 6 + 2 * channels);
    out.push_back(static_cast<uint8_t>(channels));
    for (int c = 0; c < channels; ++c) {
        out.push_back(static_cast<uint8_t>(c + 1));
        out.push_back(c == 0 ? 0x00 : 0x11);
    }
    // Coefficients 0 to 63 in one pass at full precision, the same three bytes that ReadScan
    // insists on.
    out.push_back(0);
    out.push_back(63);
    out.push_back(0);

    // Planes of level-shifted samples: Y, and for colour Cb and Cr (halved in both directions for 4:2:0).
    const size_t count = static_cast<size_t>(width) * height;
    std::vector<float> planes[3];
    planes[0].resize(count);
    if (colour) {
        planes[1].resize(count);
        planes[2].resize(count);
        for (size_t i = 0; i < count; ++i) {
            const float b = pixels[3 * i], g = pixels[3 * i + 1], r = pixels[3 * i + 2];
            planes[0][i] = 0.299f * r + 0.587f * g + 0.114f * b - 128.0f;
            // The chroma weights add up to zero, so a grey pixel gives about 0 and the values
            // already lie around zero. Just Y needs 128 taken off.
            planes[1][i] = -0.168736f * r - 0.331264f * g + 0.5f * b;
            planes[2][i] = 0.5f * r - 0.418688f * g - 0.081312f * b;
        }
    } else {
        for (size_t i = 0; i < count; ++i)
            planes[0][i] = pixels[i] - 128.0f;
    }
    int planeWidth[3] = {width, width, width};
    int planeHeight[3] = {height, height, height};
    if (subsample) {
        // Rounded up so that an odd last column or row keeps a chroma sample. At width 5 the half
        // width is 3, and its last sample averages column 4 with itself.
        const int hw = (width + 1) / 2;
        const int hh = (height + 1) / 2;
        for (int c = 1; c < 3; ++c) {
            std::vector<float> half(static_cast<size_t>(hw) * hh);
            for (int y = 0; y < hh; ++y)
                for (int x = 0; x < hw; ++x) {
                    const int x0 = 2 * x, y0 = 2 * y;
                    const int x1 = std::min(x0 + 1, width - 1), y1 = std::min(y0 + 1, height - 1);
                    const std::vector<float>& p = planes[c];
                    half[static_cast<size_t>(y) * hw + x] =
                        0.25f * (p[static_cast<size_t>(y0) * width + x0] + p[static_cast<size_t>(y0) * width + x1] +
                                 p[static_cast<size_t>(y1) * width + x0] + p[static_cast<size_t>(y1) * width + x1]);
                }
            planes[c].swap(half);
            planeWidth[c] = hw;
            planeHeight[c] = hh;
        }
    }

    const HuffmanCode dcLuma = BuildCode(DcLuminanceBits, DcValues);
    const HuffmanCode acLuma = BuildCode(AcLuminanceBits, AcLuminanceValues);
    const HuffmanCode dcChroma = BuildCode(DcChrominanceBits, DcValues);
    const HuffmanCode acChroma = BuildCode(AcChrominanceBits, AcChrominanceValues);
    // The writer appends to the same vector, directly behind the scan header, so no header may be
    // written from here until Flush.
    BitWriter writer{out};
    // One DC predictor for each component, starting at 0 as ReadScan does. Sharing one would make
    // the differences meaningless to a decoder.
    int previousDc[3] = {0, 0, 0};
    const int lumaBlocks = subsample ? 2 : 1;
    const int mcuSize = 8 * lumaBlocks;
    // Rounded up to whole MCUs: at width 100 it is 7 with subsampling and 13 without.
    const int mcusWide = (width + mcuSize - 1) / mcuSize;
    const int mcusHigh = (height + mcuSize - 1) / mcuSize;
    float block[64];
    // Collects one 8 x 8 block into `block`. Positions beyond the plane repeat its last column or
    // row, which fills partial blocks without adding an artificial edge that would cost bits and
    // show up as ringing.
    auto gather = [&](int c, int left, int top) {
        const std::vector<float>& p = planes[c];
        for (int y = 0; y < 8; ++y) {
            const int sy = std::min(top + y, planeHeight[c] - 1);
            for (int x = 0; x < 8; ++x) {
                const int sx = std::min(left + x, planeWidth[c] - 1);
                block[y * 8 + x] = p[static_cast<size_t>(sy) * planeWidth[c] + sx];
            }
        }
    };
    for (int my = 0; my < mcusHigh; ++my)
        for (int mx = 0; mx < mcusWide; ++mx) {
            for (int v = 0; v < lumaBlocks; ++v)
                for (int h = 0; h < lumaBlocks; ++h) {
                    gather(0, mx * mcuSize + h * 8, my * mcuSize + v * 8);
                    EncodeBlock(writer, block, lumaQuant, previousDc[0], dcLuma, acLuma);
                }
            // A chroma plane has one block in an MCU in both modes: at 4:4:4 an MCU is 8 pixels
            // wide, and at 4:2:0 the plane itself has been halved. Grey pictures skip this loop.
            for (int c = 1; c < channels; ++c) {
                gather(c, mx * 8, my * 8);
                EncodeBlock(writer, block, chromaQuant, previousDc[c], dcChroma, acChroma);
            }
        }
    writer.Flush();
    PutMarker(out, JpegEndOfImage);
    return true;
}

// Walks the marker segments, handing each to its reader, and converts the planes once the walk has
// ended. It returns true if at least one scan was decoded and no segment failed; on false `image`
// is untouched.
bool DecodeJpeg(const uint8_t* data, size_t length, WorkImage& image)
{
    if (!data || length < 4 || data[0] != JpegMarkerPrefix || data[1] != JpegStartOfImage)
        return false;
    // Tables and planes are large: the decoder lives on the heap.
    Decoder* dp = new Decoder();
    Decoder& d = *dp;
    d.data = data;
    d.length = length;
    d.pos = 2;
    bool decoded = false;
    bool ok = true;
    // A segment needs four bytes, marker and length. The end-of-image marker in the last two bytes
    // of a file therefore ends the loop here, and a file without that marker is accepted as well.
    while (ok && d.pos + 4 <= d.length) {
        if (d.data[d.pos] != JpegMarkerPrefix) {
            ok = false;
            break;
        }
        const uint8_t marker = d.data[d.pos + 1];
        d.pos += 2;
        if (marker == JpegMarkerPrefix) {  // fill byte
            // Steps back so that the second 0xff is taken as the prefix of the next marker; any
            // number of fill bytes may precede one.
            --d.pos;
            continue;
        }
        if (marker == JpegEndOfImage)
            break;
        int segmentLength = 0;
        // The stored length includes its own two bytes, so less than 2 is impossible. Testing the
        // end here lets the segment readers work within `segment` bytes without asking for the
        // length of the file again.
        if (!ReadWord(d, &segmentLength) || segmentLength < 2 || d.pos + segmentLength - 2 > d.length) {
            ok = false;
            break;
        }
        const int segment = segmentLength - 2;
        switch (marker) {
        case MarkerBaselineFrame:
        case MarkerExtendedFrame:
            ok = ReadFrame(d, segment);
            break;
        case MarkerHuffmanTables:
            ok = ReadHuffmanTables(d, segment);
            break;
        case MarkerQuantTables:
            ok = ReadQuantTables(d, segment);
            break;
        case MarkerRestartInterval:
            if (segment != 2) {
                ok = false;
            } else {
                // Counted in MCUs; 0 switches restart markers off again. The value holds for the
                // scans that follow.
                d.restartInterval = d.data[d.pos] << 8 | d.data[d.pos + 1];
                d.pos += 2;
            }
            break;
        case MarkerStartOfScan:
            ok = ReadScan(d, segment);
            // One good scan is enough to have a picture, and later scans can't take that back. A
            // later failure still clears `ok` and so the result.
            decoded = decoded || ok;
            break;
        default:
            // Progressive, lossless and arithmetic-coded frames are not baseline.
            if ((marker >= MarkerOtherFrameFirst && marker <= MarkerOtherFrameLast) || marker < MarkerBaselineFrame) {
                ok = false;
            } else {
                d.pos += static_cast<size_t>(segment);  // APPn, COM and others are skipped
            }
            break;
        }
    }
    // Conversion waits until the walk is over, because the components may arrive in separate
    // scans.
    if (ok && decoded)
        ToPicture(d, image);
    delete dp;
    return ok && decoded;
}
