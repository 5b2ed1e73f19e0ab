#pragma once

#include "engine/api/ABSQuery.h"
#include "korvane/CategorySites.h"
#include "platform/db/DataSource.h"

#include <QString>
#include <QWidget>
#include <string>

class QTabWidget;

namespace korvane {

// Name, two blanks, then Count: the caption of every site-list tab.
QString CaptionWithCount(const QString& Name, int Count);
// The part of Caption before its first two blanks in a row: the name of a captioned tab.
QString CaptionLabel(const QString& Caption);

// A tab of the main window that lists the sites of one category through a query of its own.
class TCategoryTabSheet : public QWidget {
    Q_OBJECT
public:
    // Number makes the component name unique within the window. The sites open at once:
    // from shared while it is ready, else through the tab's own query on the database of
    // the alias databaseName.
    TCategoryTabSheet(int Number, const std::string& Code, const std::string& CategoryName,
                      const std::string& databaseName, QWidget* parent = nullptr,
                      const TSitesByCategory* shared = nullptr);

    // The sites the tab lists.
    db::TDataSet& Query() { return FSites; }
    db::TDataSource& DataSource() { return FDataSource; }
    const std::string& Code() const { return FCode; }
    bool InUse() const { return FInUse; }
    void SetInUse(bool inUse) { FInUse = inUse; }
    const std::string& CategoryName() const { return FCategoryName; }
    // Only stored: the caption follows at the next open.
    void SetCategoryName(const std::string& name) { FCategoryName = name; }
    int NumberOfRows() const { return FNumberOfRows; }
    // The text of the tab; shown on the tab while the sheet is in a tab control.
    const QString& Caption() const { return FCaption; }

    // Re-reads the sites, keeping the current one or selecting Site when given.
    void Refresh(const std::string& Site = {});

    // Site of the current row when the query was last closed.
    std::string BookMark;
    // Passed on from the query's after-scroll event.
    db::TDataSet::DataSetEvent AfterScroll;

private:
    void SetCaption(const QString& caption);
    QTabWidget* pageControl() const;
    TSiteRows FetchSites();

    engine::TABSQuery FQuery;
    TCategorySites FSites;
    const TSitesByCategory* FShared;
    db::TDataSource FDataSource;
    std::string FCode;
    bool FInUse = false;
    std::string FCategoryName;
    int FNumberOfRows = 0;
    QString FCaption;
};

// Makes current the tab of the category Code; "00" is the All Sites tab, the first.
void ShowCategoryTab(QTabWidget& PageControl, const std::string& Code);

} // namespace korvane
