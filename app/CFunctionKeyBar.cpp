// The function-key bar and its layout rule.
#include "app/CFunctionKeyBar.h"

#include <QPushButton>
#include <QResizeEvent>

// Creates the buttons with consecutive ids from kFirstId and turns each click into one KeyClicked
// signal carrying the id. The id is captured by value, as the loop variable is gone by the time of
// a click.
CFunctionKeyBar::CFunctionKeyBar(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QString::number(kBarId));
    for (int k = 0; k < kKeyCount; ++k) {
        const unsigned id = kFirstId + static_cast<unsigned>(k);
        auto* button = new QPushButton(this);
        button->setObjectName(QString::number(id));
        // Keys must not take the focus away from the window they send for.
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QPushButton::clicked, this, [this, id] { emit KeyClicked(id); });
        m_buttons[static_cast<std::size_t>(k)] = button;
    }
}

QPushButton* CFunctionKeyBar::Button(unsigned id) const
{
    if (id < kFirstId || id >= kFirstId + kKeyCount)
        return nullptr;
    return m_buttons[id - kFirstId];
}

// With a width of 645, each button gets 645 / 8 = 80 pixels, button 7 starts at 560, and 5 pixels
// stay free at the right.
void CFunctionKeyBar::LayoutButtons()
{
    const QRect client = rect();
    const int w = client.width() / kKeyCount;
    const int top = client.top() + 2;
    const int height = client.height() - 4;
    for (int k = 0; k < kKeyCount; ++k)
        m_buttons[static_cast<std::size_t>(k)]->setGeometry(client.left() + k * w, top, w, height);
}

// The 4 extra pixels are the margins that LayoutButtons takes off the height again.
QSize CFunctionKeyBar::sizeHint() const
{
    return { 8 * 80, m_buttons[0]->sizeHint().height() + 4 };
}

void CFunctionKeyBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayoutButtons();
}
