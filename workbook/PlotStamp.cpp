// Parsing arrival stamps by hand: the forms are fixed, and a plot of a million rows reads one per row.
#include "workbook/PlotStamp.h"

#include <cstdint>

namespace {

class Reader {
public:
    explicit Reader(std::string_view text)
        : m_text(text)
    {
    }
    bool AtEnd() const { return m_pos == m_text.size(); }
    bool Take(char c)
    {
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }
    char Peek() const { return m_pos < m_text.size() ? m_text[m_pos] : '\0'; }
    // Exactly `count` digits.
    bool Digits(int count, int& value)
    {
        value = 0;
        for (int i = 0; i < count; ++i) {
            if (m_pos >= m_text.size() || m_text[m_pos] < '0' || m_text[m_pos] > '9')
                return false;
            value = value * 10 + (m_text[m_pos++] - '0');
        }
        return true;
    }
    // One or more digits as a whole number (at most 15 of them).
    bool Number(double& value)
    {
        const std::size_t start = m_pos;
        value = 0;
        while (m_pos < m_text.size() && m_text[m_pos] >= '0' && m_text[m_pos] <= '9' && m_pos - start < 15)
            value = value * 10 + (m_text[m_pos++] - '0');
        return m_pos > start;
    }
    // An optional fraction: "." and one to nine digits; `digits` gets how many there were.
    bool Fraction(double& value, int& digits)
    {
        value = 0;
        digits = 0;
        if (!Take('.'))
            return true;
        double scale = 0.1;
        while (m_pos < m_text.size() && m_text[m_pos] >= '0' && m_text[m_pos] <= '9' && digits < 9) {
            value += (m_text[m_pos++] - '0') * scale;
            scale /= 10;
            ++digits;
        }
        return digits > 0;
    }

private:
    std::string_view m_text;
    std::size_t m_pos = 0;
};

// Days from 1970-01-01 to the given date of the proleptic Gregorian calendar.
std::int64_t DaysFromCivil(int year, int month, int day)
{
    year -= month <= 2;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int yoe = static_cast<int>(year - era * 400);
    const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

bool TimeOfDay(Reader& in, double& seconds)
{
    int h = 0;
    int m = 0;
    int s = 0;
    double fraction = 0;
    int digits = 0;
    if (!in.Digits(2, h) || !in.Take(':') || !in.Digits(2, m) || !in.Take(':') || !in.Digits(2, s)
        || !in.Fraction(fraction, digits) || h > 23 || m > 59 || s > 60)
        return false;
    seconds = h * 3600.0 + m * 60.0 + s + fraction;
    return true;
}

} // namespace

StampKind ParseStamp(std::string_view text, double& seconds)
{
    {
        Reader in(text);
        double value = 0;
        if (TimeOfDay(in, value) && in.AtEnd()) {
            seconds = value;
            return StampKind::TimeOfDay;
        }
    }
    {
        Reader in(text);
        int year = 0;
        int month = 0;
        int day = 0;
        double time = 0;
        if (in.Digits(4, year) && in.Take('-') && in.Digits(2, month) && in.Take('-') && in.Digits(2, day)
            && month >= 1 && month <= 12 && day >= 1 && day <= 31 && (in.Take('T') || in.Take(' '))
            && TimeOfDay(in, time)) {
            int zone = 0; // minutes east of UTC
            bool ok = true;
            if (in.Take('Z')) {
            } else if (in.Peek() == '+' || in.Peek() == '-') {
                const bool east = in.Take('+');
                if (!east)
                    in.Take('-');
                int zh = 0;
                int zm = 0;
                ok = in.Digits(2, zh);
                in.Take(':'); // +01:00 and +0100 both
                ok = ok && in.Digits(2, zm) && zh <= 23 && zm <= 59;
                zone = (east ? 1 : -1) * (zh * 60 + zm);
            }
            if (ok && in.AtEnd()) {
                seconds = static_cast<double>(DaysFromCivil(year, month, day)) * 86400.0 + time - zone * 60.0;
                return StampKind::Iso8601;
            }
        }
    }
    {
        // The seconds since connecting always carry three decimals, which tells them from most readings.
        Reader in(text);
        double whole = 0;
        double fraction = 0;
        int digits = 0;
        if (in.Number(whole) && in.Fraction(fraction, digits) && digits == 3 && in.AtEnd()) {
            seconds = whole + fraction;
            return StampKind::Elapsed;
        }
    }
    return StampKind::None;
}
