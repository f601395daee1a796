// A small layered .psd for the hostile tests and the fuzzer's seeds: resources, an RLE layer
// with transparency, a raw one, a zip one with prediction, a user mask, and an RLE composite.
#pragma once

#include "PsdTestFiles.h"

#include <zlib.h>

namespace olv::binformats::psdtest {

inline Bytes zlibBytes(const Bytes& raw)
{
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    Bytes out(size);
    compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9);
    out.resize(size);
    return out;
}

inline Bytes smallLayeredPsd()
{
    auto ramp = [](int width, int rows, int base) {
        return plane(width, rows, [&](int x, int y) { return base + 16 * y + x; });
    };
    Layer rle{1, 1, 4, 5, {}};
    for (int id : {-1, 0, 1, 2})
        rle.channels.push_back({id, rleData({ramp(4, 3, 0x20 * (id + 2))})});
    Layer raw{0, 2, 2, 4, {}};
    for (int id : {0, 1, 2, -2})
        raw.channels.push_back({id, rawData({ramp(2, 2, 0x30 + id)})});
    Layer zip{2, 0, 4, 3, {}};
    for (int id : {0, 1, 2}) {
        Bytes data;
        be16(data, 3);
        append(data, zlibBytes(Bytes(6, static_cast<std::uint8_t>(id + 1))));
        zip.channels.push_back({id, data});
    }
    Bytes resolution(16, 0);
    resolution[1] = 72;
    Bytes resources = resource(1005, resolution);
    append(resources, resource(1010, {1, 2, 3}));
    return psdFile(header(3, 4, 5), {}, resources, layerSection({rle, raw, zip}, -3),
                   rleData({ramp(5, 4, 0x10), ramp(5, 4, 0x50), ramp(5, 4, 0x90)}));
}

} // namespace olv::binformats::psdtest
