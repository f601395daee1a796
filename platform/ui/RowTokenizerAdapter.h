// The runtime's RowTokenizer seen through the text view's IRowTokenizer: rows of the
// tokenized document, each token's part of a row coloured by its token type.
#pragma once

#include "platform/runtime/RowTokenizer.h"
#include "platform/ui/model/IRowTokenizer.h"

namespace olv::ui {

class RowTokenizerAdapter : public Extends<RowTokenizerAdapter, CodeObject, IRowTokenizer> {
public:
    static constexpr const char* s_className = "RowTokenizerAdapter";
    RowTokenizerAdapter() = default;
    explicit RowTokenizerAdapter(RowTokenizer* rows) : m_rows(rows) {}

    int getRowCount() override { return m_rows ? m_rows->getRowCount() : 0; }
    String getRowString(int row) override { return m_rows ? m_rows->getRowString(row) : String(); }
    std::vector<TokenSpan> getRowSpans(int row) override;
    std::size_t getTextSizeHint() override { return m_rows ? m_rows->getTextSize() : 0; }

    // The colour class of a token type; white space and line ends are plain text.
    static TokenClass classOf(const Token& token);

private:
    Ref<RowTokenizer> m_rows;
};

} // namespace olv::ui

extern template class olv::ClassRecord<olv::ui::RowTokenizerAdapter>;
