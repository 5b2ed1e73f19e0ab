#pragma once

#include "platform/ui/DataGridModel.h"
#include "platform/ui/Events.h"

#include <QTableView>
#include <vector>

namespace korvane::ui {

// A read-only grid over a data source: one row per record, whole-row selection that stays
// visible when the grid loses the focus, bold clickable titles. Moving the selection moves
// the dataset's current record and the other way round. With MultiSelect, Ctrl and Shift
// clicks select several rows, kept as bookmarks.
class TDBGrid : public QTableView {
    Q_OBJECT
public:
    explicit TDBGrid(QWidget* parent = nullptr);

    db::TDataSource* DataSource() const { return model_.DataSource(); }
    void SetDataSource(db::TDataSource* source);
    void SetColumns(std::vector<TColumn> columns);
    bool MultiSelect() const { return multiSelect_; }
    void SetMultiSelect(bool multiSelect);
    // The bookmarks of the selected rows, in row order.
    std::vector<db::TBookmark> SelectedBookmarks() const;
    DataGridModel& model() { return model_; }

    // Column index of the title clicked.
    std::function<void(int Column)> OnTitleClick;
    TNotifyEvent OnDblClick;
    TMouseEvent OnMouseDown;
    TNotifyEvent OnExit;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void showCurrentRow(int row);
    void applyColumnWidths();

    DataGridModel model_;
    bool multiSelect_ = false;
    bool following_ = false; // the view follows the dataset; do not move the dataset back
};

} // namespace korvane::ui
