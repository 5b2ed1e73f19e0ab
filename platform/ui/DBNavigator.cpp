#include "platform/ui/DBNavigator.h"

#include "platform/ui/Application.h"

#include <QHBoxLayout>
#include <QStyle>

namespace korvane::ui {

TDBNavigator::TDBNavigator(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const QStyle::StandardPixmap icons[] = {
        QStyle::SP_MediaSkipBackward, QStyle::SP_MediaSeekBackward, QStyle::SP_MediaSeekForward,
        QStyle::SP_MediaSkipForward};
    const char* names[] = {"FirstBtn", "PriorBtn", "NextBtn", "LastBtn"};
    // The Button value is the index into icons, names and buttons_, so all three must keep the
    // order of the enum.
    for (int which = nbFirst; which <= nbLast; ++which) {
        auto* button = new QToolButton(this);
        button->setObjectName(names[which]);
        button->setIcon(style()->standardIcon(icons[which]));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // A held button emits clicked again at each repeat, so every repeat passes through press
        // like a click of its own.
        button->setAutoRepeat(true);
        button->setAutoRepeatDelay(repeatDelayMs);
        button->setAutoRepeatInterval(repeatIntervalMs);
        connect(button, &QToolButton::clicked, this,
                [this, which] { runHandler([&] { press(static_cast<Button>(which)); }); });
        layout->addWidget(button);
        buttons_[which] = button;
    }
    updateButtons();
}

void TDBNavigator::SetDataSource(db::TDataSource* source) {
    if (!link_.attach(source))
        return;
    updateButtons();
}

void TDBNavigator::SetHint(Button which, const QString& hint) {
    buttons_[which]->setToolTip(hint);
    // A button of arrows only: its hint is what assistive technology calls it.
    buttons_[which]->setAccessibleName(hint);
}

void TDBNavigator::press(Button which) {
    if (!link_.source() || link_.source()->State() == db::TDataSetState::dsInactive)
        return;
    db::TDataSet& dataSet = *link_.source()->DataSet();
    switch (which) {
    case nbFirst:
        dataSet.First();
        break;
    case nbPrior:
        dataSet.Prior();
        break;
    case nbNext:
        dataSet.Next();
        break;
    case nbLast:
        dataSet.Last();
        break;
    }
}

void TDBNavigator::updateButtons() {
    const bool active = link_.source() && link_.source()->State() != db::TDataSetState::dsInactive;
    db::TDataSet* dataSet = active ? link_.source()->DataSet() : nullptr;
    const bool atFirst = !dataSet || dataSet->IsEmpty() || dataSet->RecNo() <= 1;
    const bool atLast =
        !dataSet || dataSet->IsEmpty() || dataSet->RecNo() >= dataSet->RecordCount();
    buttons_[nbFirst]->setEnabled(!atFirst);
    buttons_[nbPrior]->setEnabled(!atFirst);
    buttons_[nbNext]->setEnabled(!atLast);
    buttons_[nbLast]->setEnabled(!atLast);
}

} // namespace korvane::ui
