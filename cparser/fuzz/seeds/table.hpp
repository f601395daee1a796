/*
 * Declares an abstract table that keeps its cells in one flat vector, N for each row.
 */
#pragma once
#include <vector>

namespace demo::table {
inline namespace v1 {

template <class T, int N = 4>
class DLLEXPORT Table : public Base<T>, protected virtual Printable {
public:
    Table() = default;
    // Parentheses pick the vector's size constructor: 3 rows with N = 4 give 12 cells.
    explicit Table(int rows) : m_rows{rows}, m_cells(rows * N) { }
    ~Table() override;
    [[nodiscard]] constexpr int rows() const noexcept { return m_rows; }
    virtual void print() const = 0;
    bool operator==(const Table& other) const;
    auto size() const -> std::size_t { return m_cells.size(); }
private:
    int m_rows{0};
    std::vector<T> m_cells;
};

enum class Color : unsigned char { Red, Green = 2 };
using Row = std::vector<int>;

// The default for N may not be repeated here.
template <class T, int N>
Table<T, N>::~Table() { }
} // namespace v1
} // namespace demo::table
