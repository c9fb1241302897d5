// Printing plain text page by page.
#include "session/CTextPrinter.h"

#include <QPaintDevice>
#include <QPainter>
#include <QTextLayout>

#include <utility>

namespace {

// A line without line ends longer than this prints on as if it ended there, so that one line of a text
// without line ends is never held whole.
constexpr qsizetype kMaxPrintedLine = 1 << 16;

} // namespace

CTextPrinter::CTextPrinter(QPainter& painter, const QRectF& paintRect, const QFont& font,
    qreal tabStopDistance, std::function<bool()> newPage)
    : m_painter(painter)
    , m_rect(paintRect)
    , m_font(font, painter.device())
    // Not measured on the device: the layout multiplies a tab stop by the device's resolution over the
    // screen's, so one in printer pixels would come out that factor (12.5 at 1200 dpi) too wide.
    , m_tabStop(tabStopDistance > 0 ? tabStopDistance : kDefaultTabStop)
    , m_newPage(std::move(newPage))
    , m_y(m_rect.top())
{
    m_painter.setFont(m_font);
}

void CTextPrinter::Add(QStringView text)
{
    while (!text.isEmpty() && !m_bFailed) {
        const qsizetype newline = text.indexOf(QLatin1Char('\n'));
        const qsizetype take = newline < 0 ? text.size() : newline;
        m_strLine += text.left(take);
        if (newline < 0 && m_strLine.size() < kMaxPrintedLine)
            return;
        PrintLine(m_strLine);
        m_strLine.clear();
        text = text.mid(newline < 0 ? take : take + 1);
    }
}

void CTextPrinter::Finish()
{
    if (!m_strLine.isEmpty() && !m_bFailed)
        PrintLine(m_strLine);
    m_strLine.clear();
}

void CTextPrinter::PrintLine(const QString& line)
{
    QTextLayout layout(line, m_font, m_painter.device());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTabStopDistance(m_tabStop);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine())
        row.setLineWidth(m_rect.width());
    layout.endLayout();
    for (int i = 0; i < layout.lineCount() && !m_bFailed; ++i) {
        const QTextLine row = layout.lineAt(i);
        if (m_y + row.height() > m_rect.bottom() && m_y > m_rect.top()) {
            if (!m_newPage()) {
                m_bFailed = true;
                return;
            }
            ++m_nPages;
            m_y = m_rect.top();
        }
        row.draw(&m_painter, QPointF(m_rect.left(), m_y - row.y()));
        m_y += row.height();
    }
}
