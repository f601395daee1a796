// PassThroughDecoder: the decoder of stored data, giving the source's bytes as they stand.
#pragma once

#include "binformats/Decoder.h"

namespace olv::binformats {

class PassThroughDecoder : public Extends<PassThroughDecoder, Decoder> {
public:
    static constexpr const char* s_className = "PassThroughDecoder";

    PassThroughDecoder() = default;
    explicit PassThroughDecoder(Ref<InputStream> source) : m_source(std::move(source)) {}

    // The source's read, repeated until the request is full or the source ends; -1 with no
    // source or when nothing is left.
    int read(std::uint8_t* buffer, int offset, int length) override;

private:
    Ref<InputStream> m_source;
};

} // namespace olv::binformats

extern template class olv::ClassRecord<olv::binformats::PassThroughDecoder>;
