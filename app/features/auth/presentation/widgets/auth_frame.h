#pragma once
// The frame the sign-in and sign-up pages share: it keeps one card and re-arranges it by the width it is
// given (see responsive/breakpoints.h):
//   wide    two panes: the side content (two fifths) and the card centred (three fifths), card at most
//           cardMaxWidth wide;
//   medium  one row at most rowMaxWidth wide, centred: the compact art on the left half, the card on the
//           right half;
//   narrow  the card alone, centred and scrollable.
// The card survives every re-arrangement (what was typed stays); the side content is made anew.

#include "responsive/breakpoints.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class AuthFrame : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString namePrefix;                   // object names: <prefix>SidePane, <prefix>MediumRow, ...
        int cardMaxWidth = 520;               // wide layout
        int rowMaxWidth = 720;                // medium layout
        std::function<QWidget*()> wideSide;   // the left pane's content
        std::function<QWidget*()> mediumArt;  // the left half of the medium row
    };

    // Takes the card (made without a parent). It joins the frame with the first arrangement, when the frame
    // is first sized.
    AuthFrame(QWidget* card, Options options, QWidget* parent = nullptr);
    ~AuthFrame() override;

    WidthLayout currentLayout() const { return switch_->current(); }
    bool hasLayout() const { return switch_->hasLayout(); }
    QWidget* card() const { return card_; }

private:
    void arrange(WidthLayout layout);
    // Fill the arrangement's root (already in place) for each width.
    void buildWide(QWidget* root);
    void buildMedium(QWidget* root);
    void buildNarrow(QWidget* root);

    QPointer<QWidget> card_;
    Options options_;
    WidthLayoutSwitch* switch_;
    QPointer<QWidget> arrangement_;
};
