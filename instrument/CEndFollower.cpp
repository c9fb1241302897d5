// A text view that follows the end of its text while the operator leaves it there.
#include "instrument/CEndFollower.h"

#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>

CEndFollower::CEndFollower(QPlainTextEdit& view, std::function<void()> takeRange)
    : m_view(view)
    , m_takeRange(std::move(takeRange))
{
    // The view's range changes whenever the text or its room does; a view that followed goes on
    // following (after a change of its own, once it is done). Only a move of the operator's decides
    // whether it follows.
    QScrollBar* bar = m_view.verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &CEndFollower::OnScrolled);
    connect(bar, &QScrollBar::rangeChanged, this, [this] {
        if (m_bFollowing && m_nOwnChanges == 0)
            ScrollToEnd();
    });
}

void CEndFollower::OnScrolled(int value)
{
    if (m_nOwnChanges == 0)
        m_bFollowing = value >= m_view.verticalScrollBar()->maximum();
}

void CEndFollower::EndChange()
{
    --m_nOwnChanges;
    if (m_bFollowing)
        ScrollToEnd();
}

void CEndFollower::ScrollToEnd()
{
    if (m_bScrollingToEnd)
        return;
    m_bScrollingToEnd = true;
    ++m_nOwnChanges;
    // The widget counts lines in blocks, one for a block it has not laid out yet, and does not always
    // take the range anew when painting lays one out; a block here holds up to sixteen lines. So the
    // blocks of the last page are laid out first and the range is taken anew, before the view goes to
    // its end.
    QTextDocument* document = m_view.document();
    auto* layout = qobject_cast<QPlainTextDocumentLayout*>(document->documentLayout());
    qreal height = 0;
    for (QTextBlock block = document->lastBlock();
         layout && block.isValid() && height <= m_view.viewport()->height(); block = block.previous()) {
        layout->ensureBlockLayout(block);
        height += layout->blockBoundingRect(block).height();
    }
    if (m_takeRange)
        m_takeRange();
    QScrollBar* bar = m_view.verticalScrollBar();
    for (int i = 0; i < 4 && bar->value() != bar->maximum(); ++i)
        bar->setValue(bar->maximum());
    --m_nOwnChanges;
    m_bScrollingToEnd = false;
}
