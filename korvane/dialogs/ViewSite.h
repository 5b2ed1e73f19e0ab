#pragma once

#include "platform/os/Secret.h"
#include "platform/ui/DragBar.h"

#include <QDialog>
#include <QLabel>
#include <QTextEdit>
#include <functional>
#include <string>
#include <vector>

namespace korvane {

// The site information window: the six values of one site, the password in clear, each
// row as many lines high as its value needs. Shown without waiting; a click anywhere below
// the drag bar, Enter or Esc closes it.
class TViewSiteFrm : public QDialog {
    Q_OBJECT
public:
    explicit TViewSiteFrm(QWidget* owner);

    // Writing a value shows it at once; an empty value shows as blanks, one line high.
    const std::string& Site() const { return FSite; }
    void SetSite(const std::string& value) { setValue(FSite, *SiteEd, value); }
    const std::string& UserName() const { return FUserName; }
    void SetUserName(const std::string& value) { setValue(FUserName, *UserNameEd, value); }
    const std::string& Note() const { return FNote; }
    void SetNote(const std::string& value) { setValue(FNote, *NoteEd, value); }
    const std::string& URL() const { return FURL; }
    void SetURL(const std::string& value) { setValue(FURL, *URLEd, value); }
    std::string_view Password() const { return FPassword.view(); }
    void SetPassword(SecretString value);
    const std::string& Category() const { return FCategory; }
    void SetCategory(const std::string& value) { setValue(FCategory, *CategoryEd, value); }

    bool StayOnTop() const;
    void SetStayOnTop(bool stayOnTop);

    // Told true when the window shows and false when it closes.
    std::function<void(bool Visible)> VisibleChanged;

    // Height of one line of the value boxes, and of all six rows at the last showing.
    int FontHeight = 0;
    int DisplaysHeight = 0;

    ui::DragBar* MovePnl;
    QWidget* FramePnl;
    QWidget *CategoryPnl, *SitePnl, *UserNamePnl, *NotePnl, *URLPnl, *PasswordPnl;
    QTextEdit *CategoryEd, *SiteEd, *UserNameEd, *NoteEd, *URLEd, *PasswordEd;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Row {
        QWidget* panel;
        QLabel* caption;
        QTextEdit* box;
    };
    QTextEdit* addRow(const char* panelName, const char* caption, const char* boxName,
                      QWidget*& panel);
    void setValue(std::string& field, QTextEdit& box, const std::string& value);
    void layOutRows();
    void colourRows(const QColor& colour);

    std::vector<Row> rows_;
    std::string FSite, FUserName, FNote, FURL, FCategory;
    SecretString FPassword;
};

} // namespace korvane
