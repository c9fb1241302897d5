// CTokenizer: walks a text token by token, with a separator set that may change from one token to the next.
#pragma once

#include <optional>
#include <string_view>

// A run of separators counts as one, separators before a token are skipped and no empty token is
// produced. The separator that ends a token is consumed with it, so the next token starts after it
// whatever set the next call uses.
class CTokenizer {
public:
    explicit CTokenizer(std::string_view text)
        : m_text(text)
    {
    }

    std::optional<std::string_view> Next(std::string_view separators)
    {
        const size_t start = m_text.find_first_not_of(separators, m_pos);
        if (start == std::string_view::npos) {
            m_pos = m_text.size();
            return std::nullopt;
        }
        const size_t end = m_text.find_first_of(separators, start);
        if (end == std::string_view::npos) {
            m_pos = m_text.size();
            return m_text.substr(start);
        }
        m_pos = end + 1;
        return m_text.substr(start, end - start);
    }

private:
    std::string_view m_text;
    size_t m_pos = 0;
};
