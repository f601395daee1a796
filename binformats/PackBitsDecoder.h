// PackBitsDecoder: undoes the byte-oriented run-length coding of .psd channels. A header byte
// h of 0..127 copies the next h + 1 bytes, -127..-1 repeats the next byte 1 - h times, -128
// does nothing. A run cut off by a full request continues in the next one.
#pragma once

#include "binformats/Decoder.h"

#include <array>

namespace olv::binformats {

class PackBitsDecoder : public Extends<PackBitsDecoder, Decoder> {
public:
    static constexpr const char* s_className = "PackBitsDecoder";

    PackBitsDecoder() = default;
    explicit PackBitsDecoder(Ref<InputStream> source) : m_source(std::move(source)) {}

    // Fills the request unless the input ends between runs (the count placed, -1 for none).
    // Throws EFormat "Unexpected end-of-file." when the input ends inside a run.
    int read(std::uint8_t* buffer, int offset, int length) override;
    // Forgets the run in progress.
    void reset() override;
    // True while a run has bytes left to give: a row that ends there had a run cross its end.
    bool isInsideRun() const { return m_state != State::Header; }

private:
    enum class State { Header, Repeat, Literal };
    // The next input byte, -1 at the end of the input.
    int next();
    // Reads the next piece of input into the buffer; false at the end of the input.
    bool refill();

    Ref<InputStream> m_source;
    std::array<std::uint8_t, 4096> m_input{};
    int m_filled = 0;
    int m_used = 0;
    State m_state = State::Header;
    std::uint8_t m_repeat = 0;
    int m_left = 0;
};

} // namespace olv::binformats

extern template class olv::ClassRecord<olv::binformats::PackBitsDecoder>;
