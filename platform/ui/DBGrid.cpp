#include "platform/ui/DBGrid.h"

#include "platform/ui/Application.h"

#include <QFocusEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <algorithm>

namespace korvane::ui {

TDBGrid::TDBGrid(QWidget* parent) : QTableView(parent) {
    setModel(&model_);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Tab leaves the grid for the next control; the arrow keys move between rows.
    setTabKeyNavigation(false);
    setWordWrap(true);
    setTextElideMode(Qt::ElideRight);
    verticalHeader()->setVisible(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont titleFont = font();
    titleFont.setBold(true);
    horizontalHeader()->setFont(titleFont);
    model_.SetTitleFont(titleFont);

    // The selection keeps its colours when the grid has no focus.
    QPalette colours = palette();
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        colours.setColor(QPalette::Inactive, role, colours.color(QPalette::Active, role));
    setPalette(colours);

    // Qt's view repaints the columns right of a resized one on a zero timer, so after the
    // painting that a resize of the grid brings, which has shown them already: the whole grid
    // was painted twice when it took its size. They are marked at once instead, for the
    // painting that is due.
    disconnect(horizontalHeader(), SIGNAL(sectionResized(int, int, int)), this,
               SLOT(columnResized(int, int, int)));
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] {
        updateGeometries();
        viewport()->update();
    });
    connect(&model_, &DataGridModel::currentRowChanged, this, &TDBGrid::showCurrentRow);
    connect(&model_, &QAbstractItemModel::modelReset, this, &TDBGrid::applyColumnWidths);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, guarded([this](int column) {
                if (OnTitleClick)
                    OnTitleClick(column);
            }));
}

void TDBGrid::SetDataSource(db::TDataSource* source) {
    model_.SetDataSource(source);
}

void TDBGrid::SetColumns(std::vector<TColumn> columns) {
    model_.SetColumns(std::move(columns));
}

void TDBGrid::SetMultiSelect(bool multiSelect) {
    multiSelect_ = multiSelect;
    setSelectionMode(multiSelect ? QAbstractItemView::ExtendedSelection
                                 : QAbstractItemView::SingleSelection);
}

std::vector<db::TBookmark> TDBGrid::SelectedBookmarks() const {
    std::vector<db::TBookmark> bookmarks;
    db::TDataSource* source = model_.DataSource();
    if (!source || !source->DataSet())
        return bookmarks;
    QModelIndexList rows = selectionModel()->selectedRows();
    // selectedRows promises no order; sorting the indexes gives the bookmarks from top to bottom.
    std::sort(rows.begin(), rows.end());
    for (const QModelIndex& row : rows)
        bookmarks.push_back(source->DataSet()->bookmarkAt(row.row() + 1));
    return bookmarks;
}

void TDBGrid::applyColumnWidths() {
    // A single column is as wide as the grid, whatever its width says: text too long for it
    // ends in an ellipsis instead of running past the grid's edge.
    if (model_.columnCount() == 1) {
        horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
        return;
    }
    // Column widths are given in characters: 20 characters at an average of 7 pixels make 140
    // pixels.
    const int charWidth = fontMetrics().averageCharWidth();
    for (int column = 0; column < model_.columnCount(); ++column)
        setColumnWidth(column, model_.columnWidth(column) * charWidth);
}

void TDBGrid::showCurrentRow(int row) {
    // setCurrentIndex calls currentChanged before it returns, so the flag has to be up around the
    // whole update.
    following_ = true;
    if (row < 0) {
        selectionModel()->clearSelection();
        setCurrentIndex(QModelIndex());
    } else {
        // Keeps the column the user was in; without a current cell, column() is -1 and the first
        // column is used.
        const QModelIndex index = model_.index(row, std::max(currentIndex().column(), 0));
        // With multiple selection, following the record moves only the current cell and leaves the
        // chosen rows selected; otherwise the selection moves along.
        selectionModel()->setCurrentIndex(
            index, multiSelect_ ? QItemSelectionModel::NoUpdate
                                : QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(index);
    }
    following_ = false;
}

void TDBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    // Moving sideways within a row leaves the record as it is.
    if (following_ || !current.isValid() || current.row() == previous.row())
        return;
    db::TDataSource* source = model_.DataSource();
    if (source && source->DataSet() && source->DataSet()->Active())
        runHandler([&] { source->DataSet()->SetRecNo(current.row() + 1); });
}

void TDBGrid::mousePressEvent(QMouseEvent* event) {
    // The base class goes first, so a click on another row has already moved the dataset there
    // when OnMouseDown runs.
    QTableView::mousePressEvent(event);
    if (OnMouseDown)
        runHandler([&] {
            OnMouseDown(this, event->button(), {event->buttons(), event->modifiers()},
                        event->position().toPoint());
        });
}

void TDBGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    QTableView::mouseDoubleClickEvent(event);
    // A double click on the empty area below the rows has no valid index and is not reported.
    if (OnDblClick && indexAt(event->position().toPoint()).isValid())
        runHandler([&] { OnDblClick(this); });
}

void TDBGrid::focusOutEvent(QFocusEvent* event) {
    QTableView::focusOutEvent(event);
    if (OnExit)
        runHandler([&] { OnExit(this); });
}

} // namespace korvane::ui
