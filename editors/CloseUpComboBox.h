// A combo box that tells when its list closes, whether or not the choice changed (the close-up of the
// list that the Script page reacts to).
#pragma once

#include <QAbstractItemView>
#include <QComboBox>

class CCloseUpComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;

    // Hiding the box hides its list as well; only a list that was open closes up. The list closes
    // before the box takes the item clicked (or chosen with Enter) as its current one, so CloseUp comes
    // from the event loop, once the choice is made.
    void hidePopup() override
    {
        const bool open = view() && view()->isVisible();
        QComboBox::hidePopup();
        if (open)
            QMetaObject::invokeMethod(this, &CCloseUpComboBox::CloseUp, Qt::QueuedConnection);
    }

signals:
    void CloseUp();
};
