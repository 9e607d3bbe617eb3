/*
 * Stacks the optional bar above a row that holds the body between two stretches.
 */
#include "responsive/constrained_scaffold.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

ConstrainedScaffold::ConstrainedScaffold(QWidget* body, QWidget* topBar, QWidget* parent)
    : QWidget(parent), body_(body), topBar_(topBar) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (topBar) column->addWidget(topBar);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    body->setMaximumWidth(kMaxBodyWidth);
    // The body's factor of 100 lets it take nearly all of a narrow page; past its maximum width,
    // the side stretches share the rest equally.
    row->addWidget(body, 100);
    row->addStretch(1);
    column->addLayout(row, 1);
}
