// "LayoutRandom": the numbers in [0, 1) that std::uniform_real_distribution<double> draws from
// std::mt19937_64, bit for bit and in the same order, made a block of 312 at a time. A large
// class diagram starts with thousands of nodes on one spot, each pair of them drawing twice a
// step, so the draws are much of the layout's cost.
#pragma once

#include <array>
#include <cstdint>

namespace olv::app {

class LayoutRandom {
public:
    static constexpr int kStateSize = 312;

    explicit LayoutRandom(std::uint64_t seed) { this->seed(seed); }
    void seed(std::uint64_t seed);
    double next()
    {
        if (m_next == kStateSize)
            refill();
        return m_values[static_cast<std::size_t>(m_next++)];
    }

    // Takes draws in the same order as next(), keeping its place in registers rather than in
    // the generator, for a loop that draws often; the generator goes on after the last draw
    // taken once the reader is gone. Nothing else may draw while a reader lives.
    class Reader {
    public:
        explicit Reader(LayoutRandom& source)
            : m_source(source), m_at(source.m_values.data() + source.m_next),
              m_end(source.m_values.data() + kStateSize)
        {}
        ~Reader() { m_source.m_next = static_cast<int>(m_at - m_source.m_values.data()); }
        Reader(const Reader&) = delete;
        Reader& operator=(const Reader&) = delete;
        double next()
        {
            if (m_at == m_end) {
                m_source.refill();
                m_at = m_source.m_values.data();
            }
            return *m_at++;
        }

    private:
        LayoutRandom& m_source;
        const double* m_at;
        const double* m_end;
    };

private:
    void refill();

    std::array<std::uint64_t, kStateSize> m_state{};
    std::array<double, kStateSize> m_values{};
    int m_next = kStateSize;
};

} // namespace olv::app
