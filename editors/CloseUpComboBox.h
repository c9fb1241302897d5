// A combo box that tells when its list closes, whether or not the choice changed (the close-up of the
// list that the Script page reacts to).
#pragma once

#include <QAbstractItemView>
#include <QComboBox>

class CCloseUpComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;

    // Hiding the box hides its list as well; only a list that was open closes up.
    void hidePopup() override
    {
        const bool open = view() && view()->isVisible();
        QComboBox::hidePopup();
        if (open)
            emit CloseUp();
    }

signals:
    void CloseUp();
};
