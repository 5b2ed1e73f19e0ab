#pragma once

#include "korvane/CategorySites.h"
#include "korvane/ClipboardClearer.h"
#include "korvane/NameValuePairs.h"
#include "korvane/data/VaultSession.h"
#include "korvane/dialogs/ActLblLnks.h"
#include "korvane/dialogs/LinkLbl.h"
#include "platform/db/DataSource.h"
#include "platform/ui/ActionList.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/UiServices.h"

#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <exception>
#include <functional>
#include <memory>

namespace korvane {

class TCategoryEditFrm;
class TCategoryTabSheet;
class TDataModules;
class TEditFrm;
class TPasswordFrm;
class TPasswordHealthFrm;
class TMultiSiteCatFrm;
class TSelCatFrm;
class TViewSiteFrm;
class TNavFrm;
class TPopupMenu2Frm;
class TPopupMenu3Frm;

// The main window: the login panel, and after a login the site list with its commands.
// Its program folder holds Migrava; its data folder (the program folder when that is
// writable, see platform/os/DataFolder.h) holds Data.abs and Data.edb, its settings folder
// (the same rule) kv.ini.
class TMainFrm : public QMainWindow {
    Q_OBJECT
public:
    // modules hold the user's connection and the data; they must outlive the window.
    TMainFrm(const QString& programFolder, TDataModules& modules, QWidget* parent = nullptr);
    ~TMainFrm() override;

    // The window's state, as others may see it.
    // False when the start was handed to the converter: the program ends at once.
    bool appReady() const { return AppReady; }
    int loginTries() const { return session_.loginTries(); }
    int savedClientHeight() const { return SavedClientHeight; }
    bool sessionEnding() const { return SessionEnding; }
    // The vault is closed while a backup or restore copies it.
    bool closedForCopy() const { return session_.closedForCopy(); }
    // Disconnected by the user (Disconnect1); reconnecting ends it.
    bool temporaryShutdown() const { return TemporaryShutdown; }
    bool modalFormVisible() const { return AModalFormVisible; }
    bool viewFormVisible() const { return ViewFormVisible; }
    // The folder of the last backup or restore.
    const QString& backupDir() const { return BackupDir; }
    // The site last added or edited, selected when the lists are refreshed; empty after.
    const QString& currentSiteEdited() const { return CurrentSiteEdited; }
    // The navigator's settings, saved on exit.
    int navTop() const { return NavTop; }
    int navLeft() const { return NavLeft; }
    bool navFind() const { return NavFind; }
    bool navStayOnTop() const { return NavStayOnTop; }
    // What the grid shows: the all-sites query on the All Sites tab, else the tab's query.
    // Null until the first SitePageControlChange after login.
    db::TDataSet* activeDataSet() const { return ActiveDataSet; }

    // For tests: settings as a user left them, a site just edited, a dialog held up.
    void setBackupDir(const QString& folder) { BackupDir = folder; }
    void setNavPosition(int left, int top) {
        NavLeft = left;
        NavTop = top;
    }
    void setNavStayOnTop(bool onTop) { NavStayOnTop = onTop; }
    void setCurrentSiteEdited(const QString& site) { CurrentSiteEdited = site; }
    void setModalFormVisible(bool visible) { AModalFormVisible = visible; }

    // Components, each with the same objectName.
    QWidget *TopPnl, *BottomPnl, *LeftPnl, *RightPnl;
    QWidget* CentralPnl;
    QWidget* Panel1;
    QLabel* Label1; // "Master Password"
    QLineEdit* LoginEd;
    QPushButton* LoginBtn;
    QPushButton* BitBtn1; // "E&xit Korvane" on the login panel
    QPushButton* VersionBtn;
    QLabel* IntroLbl;
    QWidget* Panel3;
    TMyLinkLabel *NewSiteLnk, *EditSiteLnk, *DeleteSiteLnk, *GoToLnk, *ViewSiteLnk, *CopyUserLnk,
        *CopyPasswordLnk, *CopyURLLnk, *ClearLnk;
    QLabel* FindLbl;
    QLineEdit* FindEd;
    QFrame* Panel2;
    QPushButton* ReConnectBtn;
    QPushButton* BitBtn2; // "E&xit Korvane" while disconnected
    QTabWidget* SitePageControl;
    QWidget* DefaultTabSheet;
    ui::TDBGrid* SiteDBGrid;
    QLabel* LocationPnl;
    QMenu* LocationMnu;
    QAction* Copylocation1;
    db::TDataSource DataSource1;

    ui::TActionList* ActionList1;
    ui::TAction *AddAc, *ModAc, *DelAc, *UserCpy, *PassCpy, *URLCpy, *GoToAc, *ViewAc, *GenPassAc,
        *EdCatAc, *MulCatAc, *SelCatAc, *ExportAc, *LoginAc, *ExitAc;

    QMenuBar* MainMenu1;
    QMenu *File1, *Password1, *Categories1, *Tools1, *About1;
    QAction *Login1, *Exit2, *Change1, *GenPass, *EditCategories2, *CategorizeMultipleSites1,
        *SelectNewCategory1, *Backup1, *Restore1, *Merge1, *Export1, *Disconnect1, *VersionNumber,
        *Loc1, *Exit3, *PasswordHealth1;

    // Client area: the window without its menu bar.
    int ClientWidth() const;
    int ClientHeight() const;
    void SetClientSize(int width, int height);
    void SetClientWidth(int width) { SetClientSize(width, ClientHeight()); }
    void SetClientHeight(int height) { SetClientSize(ClientWidth(), height); }
    // A fixed dialog border (true) or a sizeable one.
    void SetFixedBorder(bool fixed);
    bool FixedBorder() const { return fixedBorder_; }

    // The categories of the last refresh, code as name and label as value, by label.
    const TNameValuePairs& CategoriesNvp() const { return FCategoriesNvp; }
    // The code of the current tab's category; "00" on the All Sites tab.
    std::string CurrentCategoryCode() const;
    // The name on the current tab's caption; "All Sites" on the All Sites tab.
    QString CurrentCategoryLabel() const;
    // The named field of ActiveDataSet's current row as text.
    std::string ADSFieldStr(const std::string& Field) const;
    // The password of ActiveDataSet's current row.
    SecretString ADSPassword() const;

    // Site list.
    void RefreshSiteLists();
    void RefreshCategoryTabs();
    void SitePageControlChange();
    void QueryAfterScroll(db::TDataSet& DataSet);
    void PasswordTblAfterPost(db::TDataSet& DataSet);
    void AllSitesQryAfterOpen(db::TDataSet& DataSet);
    void AllSitesQryBeforeClose(db::TDataSet& DataSet);
    void AllSitesQryAfterClose(db::TDataSet& DataSet);

    // Find box and grid.
    void FindEdChange();
    // Gives true when the key was passed on to the grid.
    bool FindEdKeyDown(int Key);
    // Tab and Shift+Tab leave the focus where the user sent it; other ways of leaving hand it
    // between the find box and the grid.
    void FindEdExit(Qt::FocusReason reason = Qt::OtherFocusReason);
    void ClearBtnClick();
    void SiteDBGridExit(Qt::FocusReason reason = Qt::OtherFocusReason);
    void GoToLnk1Click();

    // Handlers.
    void ExitExecute();
    void VersionBtnClick();
    void LoginEdChange();
    void LoginBtnClick();
    void Tools1Click();
    void Disconnect1Click();
    void Loc1Click();
    void Copylocation1Click();
    void FormResize();
    // The running copy got message from a later start of the program.
    void ActivateFromOtherCopy(int message, int wParam, int lParam);

    // Site commands (MainSiteCommands.cpp): the handlers of AddAc, ModAc, DelAc, UserCpy,
    // PassCpy, URLCpy, GoToAc, ViewAc and GenPassAc, and the guard rules of every command.
    TEditFrm* EditFrm;
    TViewSiteFrm* ViewSiteFrm;
    // False while another dialog or operation owns the user's attention; otherwise closes
    // the site information window and gives true.
    bool CheckAvailability();
    void CloseViewForm();
    // Runs command under the guard rules: the pop-up forms closed first when asked, nothing
    // at all while another dialog is up, AModalFormVisible set around it when modal (and
    // cleared on every way out). Every guarded command of the window goes through it.
    void runGuarded(bool closePopups, bool modal, const std::function<void()>& command);
    void NewSiteExecute(QObject* Sender);
    void EditSiteExecute(QObject* Sender);
    void DeleteSiteExecute(QObject* Sender);
    void CopyUserNameExecute(QObject* Sender);
    void CopyPasswordExecute(QObject* Sender);
    void CopyURLExecute(QObject* Sender);
    void GoToSiteExecute(QObject* Sender);
    void ViewSiteInformationExecute(QObject* Sender);
    void GeneratePasswordExecute(QObject* Sender);
    void FillSiteInformation();
    // The error box of an address that could not be opened: Reason, and a suggestion when
    // the address names no scheme.
    void ReportShellError(const QString& Reason, const QString& Url);

    // Commands on the whole vault: change the master password, backup and restore, export.
    TPasswordFrm* PasswordFrm;
    ui::FileDialogRequest SaveDialog1, OpenDialog1;
    void NewPasswordBtnClick();
    void Backup1Click();
    void Restore1Click();
    void ExportAcExecute();
    // Tools > "Merge Another Vault..." (MainMerge.cpp): the file picked, then MergeVaultFile.
    void MergeVaultExecute();
    // Compares the vault with another copy of it and takes what the user chooses; true when
    // the merge was made or there was nothing to merge.
    bool MergeVaultFile(const QString& fileName);
    // At login (MainConflictCopies.cpp): each sync program's conflict copy beside the vault
    // is offered for a merge, and after one, to be moved into the backup folder.
    void OfferConflictCopies();
    // Tools > Import Sites...: sites from a delimited text file, after an automatic backup.
    QAction* Import1;
    void ImportSitesClick();

    // Automatic backups (MainAutoBackup.cpp). Before a change that replaces the whole vault,
    // named by change ("restore", "merge"): a checked copy of the vault and its settings in
    // the Backups folder. When none could be made the user is told why and asked whether to
    // go on without one. True when the change may go on. spare: a folder the change still
    // reads, kept even when it is an old copy (AutomaticBackups::make).
    bool BackUpBeforeWholeVaultChange(const QString& change, const QString& spare = {});
    // The day's copy, unless one was made today; a failure is reported, the login goes on.
    void BackUpAtFirstLoginOfDay();
    // Password Health (MainHealth.cpp): the sites whose passwords need attention, checked in
    // memory; a site chosen there opens in the editor, and the window comes back after it.
    TPasswordHealthFrm* PasswordHealthFrm;
    void PasswordHealth1Click();
    // For tests: the clock that names the copies and tells the day.
    void setBackupClock(AutomaticBackups::Clock clock) {
        session_.setBackupClock(std::move(clock));
    }
    // Clears what the copy commands put on the clipboard after a while, and at logout
    // and exit; the location bar counts down meanwhile.
    TClipboardClearer* ClipboardClearer;

    // The vault on disk (MainVaultOnDisk.cpp). Unchanged: the open vault is what Data.abs
    // is. Reloaded: another program replaced or rewrote it, the new file opened with the
    // master password in memory, every list was refreshed (the selected site kept) and the
    // user told. Unavailable: the new file does not open with that password (another one,
    // damaged, half-written, gone); the user has been told once, the old contents stay on
    // screen and nothing is written until a logout.
    enum class VaultOnDisk { Unchanged, Reloaded, Unavailable };
    // tellReload false: the caller says it in its own words.
    VaultOnDisk CheckVaultOnDisk(bool tellReload = true);
    // Before a change is stored: false (the user told why) when the vault cannot be changed.
    bool VaultChangeable();
    // Why the vault on screen cannot be changed; empty when it can.
    const QString& vaultUnavailable() const { return vaultUnavailable_; }

    // Window sizes (MainWindowSize.cpp): the smallest client height of the full window that
    // shows all of its controls, and the width at which the disconnected window shows
    // every menu.
    int MinimumOpenClientWidth() const;
    int MinimumOpenClientHeight() const;
    int DisconnectedClientWidth() const;
    // The login panel's client height: 55, or more where the intro text needs it in the
    // window's font; and the height of Panel1 while it shows the login controls.
    int LoginClientHeight() const { return loginClientHeight_; }
    int LoginPanelHeight() const;

    // --- Tray icon, hiding and showing, closing, the navigator and its pop-ups ---
    enum TFormBorderStyle { bsDialog, bsSizeable };
    // The border the window had when it was hidden; showing it again puts it back.
    TFormBorderStyle SavedBorderStyle = bsDialog;
    QSystemTrayIcon* TrayIcon1;
    QMenu* PopupMenu1;
    QAction *Site1, *Copytheusername2, *Copythepassword2, *CopytheURL2, *Gotothesite2,
        *ViewSiteInformation1, *Editthissite1, *Addanewsite2, *GenerateaSitePassword1, *Category1,
        *SelectNewCategory2, *HideShowKorvane1, *OpenNavigationControl1, *Exit1;
    std::unique_ptr<TPopupMenu2Frm> PopupMenu2Frm;
    std::unique_ptr<TPopupMenu3Frm> PopupMenu3Frm;
    std::unique_ptr<TNavFrm> NavFrm;

    void PopupMenu1Popup();
    void TrayIcon1DblClick();
    // Hides the window to the tray, or minimises it to the task bar on a desktop without a
    // notification area.
    void AppMinimized();
    void AppRestored();
    void AppActivated();
    void AppDeactivated();
    void ShowMainWindow();
    void HideShowExecute();
    void HideShowKorvane1Click();
    void OpenNavigationExecute();
    void UpdateNavigatorLabels();
    // The window is hidden to the tray (or minimised to the task bar).
    bool HiddenToTray() const;
    // Whether a request to close the window may close it; the close box hides instead.
    bool FormCloseQuery();
    void FormClose();
    // The desktop's session manager asks whether the session may end (logout, shutdown):
    // yes, and the window may then close without the settings being written.
    bool QueryEndSession();
    // The session ends now.
    void EndSession();
    // Right button in the grid at point (grid coordinates): the grid's pop-up menu.
    void SiteDBGridMouseDown(const QPoint& At);

    // Categories: the editor, the picker and categorizing several sites, and their commands.
    TCategoryEditFrm* CategoryEditFrm;
    TSelCatFrm* SelCatFrm;
    TMultiSiteCatFrm* MultiSiteCatFrm;
    void EdCatAcExecute();
    void SelectCategoryExecute();
    void MulCatAcExecute();

signals:
    // The window has closed for good: the program ends.
    void Closed();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Sees every input event of the application (MainTray.cpp).
    class ApplicationMessages;

    // Fields the window's commands share.
    bool FirstTime = true;
    int SavedClientHeight = 380;
    int SavedClientWidth = 511;
    bool OpenMode = false;
    bool SessionEnding = false;
    bool TemporaryShutdown = false;
    QString BackupDir;
    QString AllSitesQryBookMark;
    bool OutsideSender = false;
    QString IniFileName;
    QString CurrentSiteEdited;
    bool WindowsEnding = false;
    int NavTop = 0;
    int NavLeft = 0;
    bool NavFind = true;
    bool NavStayOnTop = true;
    bool AppReady = true;
    bool AModalFormVisible = false;
    bool ViewFormVisible = false;
    std::unique_ptr<TActionLabelLinks> ActionLabelLinks;
    db::TDataSet* ActiveDataSet = nullptr;

    // Window sizes: the saved size made usable, the window moved onto the screen, and the
    // full window's smallest size.
    void keepSavedSizeUsable();
    void keepOnScreen();
    void useMinimumOpenSize();
    void keepMinimumOpenSize();
    // Places the login panel's controls by the sizes of their longest texts.
    void layOutLoginPanel();

    void createComponents();
    void createLoginPanel();
    void createLinkPanel();
    void createDisconnectedPanel();
    void createClipboardClearer();
    // Data.abs in the data folder, as the location bar shows it.
    QString vaultLocation() const;
    void createTabOrder();
    void createActions();
    void createMenus();
    void createSiteCommands();
    // Finds the grid's site in the Passwords table; says so when it is not there.
    bool findCurrentSite();
    // Whether a site other than original is described as site.
    bool siteNameTaken(const QString& site, const std::string& original);
    // The editor's boxes into the table's current row, which is being inserted or edited.
    // A post the engine refuses is cancelled, so the table browses again, and told: false.
    bool postEditor();
    // Shows the editor until the user cancels (false) or its values are stored; start puts
    // the table's row into insert or edit mode. A refused save shows the editor again with
    // everything as typed. original: the description of the site edited, empty for a new one.
    bool editUntilStored(const std::string& original, const std::function<void()>& start);
    void createVaultCommands();
    void createCategoryDialogs();
    // An item that runs action and follows its state, captioned as the action or by its own
    // caption. accessKey marks the item's access letter when the caption has none.
    QAction* menuItem(QMenu* menu, const QString& name, ui::TAction* action, QChar accessKey = {},
                      const QString& caption = {});
    QAction* menuItem(QMenu* menu, const QString& name, const QString& caption);

    void FormCreate();
    void FormActivate();
    void FormShow();
    void handOverToConverter();
    void readSettings();
    void writeSettings();
    // Ends the program after the last strike.
    void failLogin(bool lastTry);
    void logout();
    void login();
    // Vault safety (create encrypted, refuse unusable passwords).
    bool connectDatabase(std::string_view password);
    bool createDatabase(std::string_view password);
    // Asks for the new master password again; false (the box emptied) unless both agree.
    bool confirmNewPassword(std::string_view password);
    bool offerEncryption(std::string_view password);
    void refuseLogin(const std::string& reason);
    void wireSiteList();
    void LoadCategories();
    void AddCategoryTab(const std::string& Code, const std::string& Label);
    void removeUnusedCategoryTabs();
    void SortCategoryTabs();
    TCategoryTabSheet* categoryTab(int index) const;
    TCategoryTabSheet* currentCategoryTab() const;
    void createTray();
    void createNavigator();
    void hookApplicationEvents();
    void reopenVault();
    void noticeVaultChangeSoon();

    QString vaultUnavailable_;
    QString programFolder_;
    // Checks the day's copy now if it still waits, and puts it in place; a failure is told.
    void finishDailyCopy();
    // Installed copy: where the data lives instead of the program folder.
    QString dataFolder_;
    TDataModules& modules_;
    // What the vault commands do, without the windows: the login and its tries, the
    // password change, backup, restore and the automatic copies.
    VaultSession session_;
    bool fixedBorder_ = false;
    // The login panel's controls, under the links while the site list is open.
    QWidget* loginControls_ = nullptr;
    int loginClientHeight_ = 55;
    TNameValuePairs FCategoriesNvp;
    // Tabs made so far in this run: numbers their component names.
    int categoryTabsMade_ = 0;
    // The tabs are being rebuilt: a change of the current tab is not the user's.
    bool rebuildingTabs_ = false;
    // The window is being hidden or shown by its own code: its state changes are not the
    // user's minimise or restore.
    bool changingVisibility_ = false;

    // Category tabs' rows: while the site lists are refreshed, the tabs take their sites
    // from the all-sites rows read once, instead of each querying the whole file.
    TSitesByCategory FSitesByCategory;
};

// "Ver " + the file version + " abs32".
QString versionCaption();

// The intro text when there is no database yet: the longest the login panel shows.
inline constexpr const char* kFirstStartIntro =
    "Enter a password and click on Create Database. This password will be your master "
    "password to unlock all the passwords you store in Korvane. Don't forget it!";

} // namespace korvane
