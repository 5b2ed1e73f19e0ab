#pragma once

#include "platform/db/DataSource.h"

#include <QToolButton>
#include <QWidget>

namespace korvane::ui {

// Four buttons that move the current record of a data source's dataset: first, prior,
// next, last. Holding a button repeats it after 500 ms every 100 ms. A
// button is disabled where it cannot move (first and prior at the first record, next and
// last at the last one) and all are disabled while the dataset is closed.
class TDBNavigator : public QWidget, private db::DataSourceListener {
    Q_OBJECT
public:
    enum Button { nbFirst, nbPrior, nbNext, nbLast };
    static constexpr int repeatDelayMs = 500;
    static constexpr int repeatIntervalMs = 100;

    explicit TDBNavigator(QWidget* parent = nullptr);

    db::TDataSource* DataSource() const { return link_.source(); }
    void SetDataSource(db::TDataSource* source);
    QToolButton* button(Button which) const { return buttons_[which]; }
    void SetHint(Button which, const QString& hint);

private:
    void activeChanged() override { updateButtons(); }
    void dataSetChanged() override { updateButtons(); }
    void dataSetScrolled() override { updateButtons(); }
    void stateChanged() override { updateButtons(); }

    void press(Button which);
    void updateButtons();

    db::DataSourceLink link_{*this};
    QToolButton* buttons_[4];
};

} // namespace korvane::ui
